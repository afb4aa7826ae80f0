#pragma once
// The inspection book on screen: the editing controller turns every element of a page
// into a live editor bound to the page's value lines, the viewing controller turns it into
// a read-only label showing the stored value. Both put their controls, at the positions
// the placement rules give (uEBookPlace.h), on the scroll box of the last sheet of a
// borderless page control, TEBookFrame, which the page dialogs place in their layout.
//
// Every editor's number (its sequence number) is kept as the control's tag; captions and
// borders have the tag 0. The editing controller writes a value back the moment it
// changes (EditorChanged), so the value lines are always current.
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QString>

#include <map>
#include <memory>
#include <tuple>

#include "inspection/uEBook.h"
#include "inspection/uEBookPlace.h"
#include "lib/uLayOut.h"

class QWheelEvent;

// The single-line border of cells and editors, as 0xRRGGBB.
constexpr unsigned EBookBorderColor = 0x7F9DB9;

// ---------------------------------------------------------------------------------------
// The three editor presets shared by every page (made on first use, freed at exit).

// Text editors: the text vertically centred.
class TevEditRepositoryTextItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Labels: word wrap, the text centred both ways.
class TevEditRepositoryLabelItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  bool WordWrap = true;
  Qt::Alignment Alignment = Qt::AlignCenter;
};

TevEditRepositoryTextItem* EBookTextItem();
TevEditRepositoryLabelItem* EBookLabelItem();
// Check boxes: "Y" when ticked, the empty text when not; a missing value shows unticked.
TevEditRepositoryCheckBoxItem* EBookCheckBoxItem();

// The number a control carries (0 for none).
int EBookTag(const QObject* aControl);
void SetEBookTag(QObject* aControl, int aTag);

// The toolkit's font for a page font (at 96 DPI, through the screen fonts).
QFont EBookQFont(const TEBookFont& aFont);

// Measures captions with the toolkit's metrics of the page font.
class TEBookFontMetrics : public TEBookTextMetrics {
 public:
  int TextWidth(const QString& text, const TEBookFont& font) const override;
  int TextHeight(const TEBookFont& font) const override;
  const QFont& Font(const TEBookFont& font) const;
  const QFontMetrics& FontMetrics(const TEBookFont& font) const;

 private:
  struct Entry {
    QFont font;
    QFontMetrics metrics;
  };
  const Entry& Get(const TEBookFont& font) const;
  mutable std::map<std::tuple<QString, int, int>, std::unique_ptr<Entry>> FCache;
};

// ---------------------------------------------------------------------------------------
// Controls of the pages

// A label; bordered labels draw the single-line border inside their rectangle.
class TEBookLabel : public TevLabel {
  Q_OBJECT
 public:
  explicit TEBookLabel(QWidget* parent = nullptr);
  bool Bordered() const { return FBordered; }
  void SetBordered(bool on);
  // Fills its rectangle with aColor (not transparent).
  void SetColor(const QColor& aColor);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool FBordered = false;
};

// A single-line text editor with the single-line border. A line break the user pastes in
// becomes a blank at once, so the editor shows what is stored.
class TEBookTextEdit : public TevTextEdit {
  Q_OBJECT
 public:
  explicit TEBookTextEdit(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class TEBookButtonEdit : public TevButtonEdit {
  Q_OBJECT
 public:
  explicit TEBookButtonEdit(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

// A combo box whose edit field and button sit inside the single-line border. (It keeps the
// application's style: a style of its own per combo box took most of the time a page of
// judgments takes to make.)
class TEBookComboBox : public TevComboBox {
  Q_OBJECT
 public:
  explicit TEBookComboBox(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // The style's drawing of the box, its rectangle taken in by the border.
  QStyleOptionComboBox InsideOption() const;
  void PlaceEditField();
};

class TEBookMemo : public TevMemoEdit {
  Q_OBJECT
 public:
  explicit TEBookMemo(QWidget* parent = nullptr);
  // The memo's lines (a final line break adds no line; an empty memo has none).
  QStringList Lines() const;
  // Shows aLines one below the other.
  void SetLines(const QStringList& aLines);
};

class TEBookCheckBox : public TevCheckBox {
  Q_OBJECT
 public:
  explicit TEBookCheckBox(QWidget* parent = nullptr);
};

// ---------------------------------------------------------------------------------------
// Sheets and the page control

// A borderless scroll box whose canvas grows with the controls put on it; the controls
// keep their absolute positions.
class TEBookScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TEBookScrollBox(QWidget* parent = nullptr);
  // The canvas that holds the controls.
  QWidget* Canvas() const { return FCanvas; }
  // Puts aControl on the canvas at aRect (the canvas takes it over).
  void AddControl(QWidget* aControl, const TEBookRect& aRect);
  // The controls, in the order they were put on the canvas.
  QList<QWidget*> Controls() const;
  QWidget* LastControl() const { return FLast; }

 private:
  QWidget* FCanvas;
  QPointer<QWidget> FLast;
  QSize FExtent;
};

class TEBookSheet : public TevTabSheet {
  Q_OBJECT
 public:
  explicit TEBookSheet(QWidget* AOwner = nullptr);
  TEBookScrollBox* ScrollBox() const { return FScrollBox; }

  // One wheel step moves a whole page of the scroll box: up (left, with Shift) when
  // WheelDelta >= 0, down (right) when it is negative. Handled is set.
  void MouseWheelScroll(QObject* Sender, Qt::KeyboardModifiers Shift, int WheelDelta,
                        const QPoint& MousePos, bool& Handled);
  // Wheel steps over aControl scroll the page, unless aControl has the focus and takes
  // the wheel itself (a combo box changes its item, a memo scrolls its text).
  void WatchWheel(QWidget* aControl);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TEBookScrollBox* FScrollBox;
};

class TEBookFrame : public TevPageControl {
  Q_OBJECT
 public:
  // A page control without border, filling its parent (once it has one) unless a layout
  // control places it.
  static TEBookFrame* CreateMe(TEBookControler* aControler);

  TEBookControler* Controler() const { return FControler; }
  // The scroll box of the last sheet (null before the first sheet).
  TEBookScrollBox* ScrollBox() const;
  TEBookSheet* Sheet(int i) const;
  int SheetCount() const { return count(); }
  // Adds a sheet captioned "第n頁"; tabs and the frame's border show from the second on.
  TEBookSheet* AddSheet();

 protected:
  explicit TEBookFrame(TEBookControler* aControler);
  bool event(QEvent* e) override;

 private:
  void FillParent();
  TEBookControler* FControler;
};

// ---------------------------------------------------------------------------------------
// Controllers

// What the editing and the viewing controller share: the page control and its sheets,
// the caption metrics of the screen fonts, and where the controls go.
class TEBookWidgetControler : public TEBookPlacingControler {
 public:
  ~TEBookWidgetControler() override;

  TEBookFrame* EBookFrame() const { return FEBookFrame; }
  // Starts a new sheet and puts the cursor at 0, 0.
  void NewPage() override;

 protected:
  TEBookWidgetControler(const QString& aText, TEBookPlaceMode aMode);
  void BeginLoad() override;
  void EndLoad() override;
  const TEBookTextMetrics& Metrics() const override { return FMetrics; }

  // Gives a new control the current page font (a copy of it, as every control takes).
  void TakeFont(QWidget* aControl) const;
  // The current page font as the toolkit's font, and its metrics.
  const QFont& CurrentFont() const { return FMetrics.Font(GetFont()); }
  const QFontMetrics& FontMetrics() const { return FMetrics.FontMetrics(GetFont()); }
  // The canvas of the current sheet's scroll box: the parent of new controls.
  QWidget* Canvas() const;
  // Puts aControl on the current sheet at aRect; automatic sizing stays off. Only while
  // there is a canvas.
  void AddControl(QWidget* aControl, const TEBookRect& aRect);
  // Frees the page control with its sheets and controls, unless its owner freed it first.
  void DestroyFrame();
  TEBookSheet* CurrentSheet() const;

 private:
  QPointer<TEBookFrame> FEBookFrame;
  TEBookFontMetrics FMetrics;
  bool FHiddenForLoad = false;
};

class TEBookEdtControler : public TEBookWidgetControler {
 public:
  // aText: the page's stored values.
  explicit TEBookEdtControler(const QString& aText = QString());
  ~TEBookEdtControler() override;

  // Replaces all value lines by aText and shows them in every editor.
  void ReadLoad(const QString& aText);
  // The control made last on the current sheet (null when there is none).
  QWidget* GetLastControll() const;
  // Change handler of every editor: writes the editor's value to its value line.
  void EditorChanged(QObject* Sender);
  // The button of the button editor made last asks for a replacement date
  // (uCCMActionEdit.h).
  void AttachActionEdit() override;

 protected:
  void MakeControl(const TEBookElementCall& aCall) override;

 private:
  void Connect(QWidget* aEditor);
  // Shows a stored value in an editor without writing it back.
  void ShowValue(QWidget* aEditor, const QString& aValue);
  bool FShowing = false;
};

class TEBookVieControler : public TEBookWidgetControler {
 public:
  // aData: the page's stored values.
  explicit TEBookVieControler(const QString& aData = QString());

 protected:
  void MakeControl(const TEBookElementCall& aCall) override;

 private:
  TEBookLabel* NewLabel(const TEBookRect& aRect, const QString& aText, Qt::Alignment aAlign,
                        bool aBordered, bool aCopyFont);
  // The label of an editor's value: one line, as the editor shows it. A value wider than the
  // label is cut short with "…" and shows whole as the label's tip. aIndent in pixels.
  TEBookLabel* NewValueLabel(const TEBookRect& aRect, const QString& aValue, Qt::Alignment aAlign,
                             bool aBordered, int aIndent);
};
