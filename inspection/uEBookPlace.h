#pragma once
// Where the editing and the viewing controller put each element, and how far the cursor
// moves past it. Pure geometry: the widget controllers, the recording controller of the
// test kit and the server's page renderer all place elements through these rules, so a
// page looks the same everywhere and its editors are numbered the same way.
//
// Rules shared by both controllers (w = the element's width, h = its height in pixels as
// the engine hands it down, X and Y = the cursor):
//  - left correction: when a control's Left is greater than 0 it moves xOffSet pixels
//    left and grows xOffSet pixels wider, so that it shares the border of the cell before;
//  - bordered cells are h + 1 pixels high, so a row's bottom border lies on the next row's
//    top border.
#include "inspection/uEBook.h"

#include <QString>
#include <QStringList>

enum class TEBookElement {
  LabelText,
  Border,
  BorderLabel,
  FullEditText,
  EditText,
  CheckBox,
  ComboBox,
  StringComboBox,
  Memo,
  ButtonEdit,
};

enum class TEBookPlaceMode { Edit, View };

struct TEBookRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TEBookRect& o) const {
    return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height;
  }
  bool operator!=(const TEBookRect& o) const { return !(*this == o); }
};

struct TEBookPlacement {
  TEBookRect Rect;     // the control; for the viewer's check box, the glyph label
  TEBookRect Caption;  // the viewer's check box only: the caption label beside the glyph
  int Advance = 0;     // how far X moves past the element
};

// Measures captions. The widget controllers measure with the toolkit's font metrics; the
// fixed metrics below serve where no font is at hand.
class TEBookTextMetrics {
 public:
  virtual ~TEBookTextMetrics() = default;
  virtual int TextWidth(const QString& text, const TEBookFont& font) const = 0;
  virtual int TextHeight(const TEBookFont& font) const = 0;
};

// Character-cell metrics at 96 DPI: a character is as wide as half the font's pixel size
// per code page 950 byte (16 pixels for a Chinese character and 8 for a Latin one at 12
// points), and a line is as high as the pixel size.
class TEBookFixedMetrics : public TEBookTextMetrics {
 public:
  static int PixelSize(const TEBookFont& font);  // points to pixels at 96 DPI, rounded
  int TextWidth(const QString& text, const TEBookFont& font) const override;
  int TextHeight(const TEBookFont& font) const override;
  static const TEBookFixedMetrics& Instance();
};

// The placement of one element at the controller's cursor, with its current font and
// offsets. nWidth is the element's width in pixels (0 for a caption as wide as its text),
// h its height in pixels; aCaption is the caption of a label or a check box; MoveTo matters
// for Border only.
TEBookPlacement EBookPlace(TEBookPlaceMode aMode, TEBookElement aElement,
                           const TEBookControler& aControler, int nWidth, int h,
                           const QString& aCaption, bool MoveTo,
                           const TEBookTextMetrics& aMetrics);

// Offsets a controller sets when it is created: the edited page's row pitch is 3 pixels
// smaller than the nominal row, the viewed page's is not.
void EBookApplyOffsets(TEBookPlaceMode aMode, TEBookControler& aControler);

// Caption of a sheet: "第" + (sheets before it + 1) + "頁".
QString EBookSheetCaption(int nSheetsBefore);
// Tabs are shown and the frame gets a border only once a page has a second sheet.
inline bool EBookShowTabs(int nSheets) { return nSheets > 1; }

// Items of a combo from its comma-text item list; the drop-down shows all of them.
QStringList EBookComboItems(const QString& aValues);
// A memo up to 100 pixels wide centres its text; a wider one has a vertical scroll bar.
inline bool EBookMemoCentred(int nWidth) { return nWidth <= 100; }
// The value a memo stores (its lines as comma text) and the lines a stored value gives back.
QString EBookMemoValue(const QStringList& aLines);
QStringList EBookMemoLines(const QString& aValue);
// Lines of a memo's plain text (CR LF, LF or CR end a line; a final break adds no line).
QStringList EBookMemoTextLines(const QString& aText);
// A check box is ticked exactly when its stored value is "Y".
inline bool EBookIsTicked(const QString& aValue) { return aValue == ebook::checkedValue(); }
inline QString EBookCheckValue(bool aTicked) {
  return aTicked ? ebook::checkedValue() : QString();
}

// The viewer's check-box glyph: a ticked box ("R" in "Wingdings 2") or an empty box ("o"
// in "Wingdings"); Symbol is the same box as a Unicode character for fonts without those
// glyphs.
struct TEBookCheckGlyph {
  QString Glyph;
  QString FontName;
  QString Symbol;
};
TEBookCheckGlyph EBookCheckGlyph(const QString& aValue);

// One element as a placing controller hands it to its control factory.
struct TEBookElementCall {
  TEBookElement Element = TEBookElement::LabelText;
  int Seq = 0;         // the editor's number; 0 for captions and borders
  int X = 0;           // the cursor when the element arrived
  int Y = 0;
  int Width = 0;       // nWidth as handed down, in pixels (0 for a check box)
  int Height = 0;      // in pixels (0 for a caption without border)
  int Rows = 0;        // the height in rows the element was called with
  QString Text;        // caption, or the item list of a combo as comma text
  bool Flag = false;   // MoveTo of a border; stretch mode of a bordered caption or a memo
  TAlignment Alignment = taLeftJustify;  // of a caption without border
  TTextLayout TextLayout = tlTop;
  QString Value;       // an editor's stored value (ReadValue (Seq)) when it is made
  TEBookPlacement Place;
};

// The base of every controller that places elements by the rules above: the editing and
// the viewing controller (widgets), the recording controller of the test kit and a page
// printer. For each element it lets the engine number it, computes the placement at the
// cursor with the controller's mode and metrics, hands everything to MakeControl, and then
// advances X. Subclasses make their controls in MakeControl and may override NewPage,
// BeginLoad and EndLoad (calling the base NewPage last, which puts the cursor at 0, 0).
class TEBookPlacingControler : public TEBookControler {
 public:
  // Sets the offsets of the mode (EBookApplyOffsets).
  TEBookPlacingControler(const QString& aText, TEBookPlaceMode aMode);
  TEBookPlaceMode Mode() const { return FMode; }

 protected:
  // Captions are measured with these; the default is TEBookFixedMetrics.
  virtual const TEBookTextMetrics& Metrics() const;
  // Makes the control of one element; the cursor still stands where the element begins.
  virtual void MakeControl(const TEBookElementCall& aCall) = 0;

  void DoLabelText(const QString& aCaption, int nWidth, TAlignment aAlignment,
                   TTextLayout aTextLayout) override;
  void DoBorder(int nWidth, int nHeight, bool MoveTo) override;
  void DoBorderLabel(int nWidth, int nHeight, const QString& aCaption,
                     bool aStretchMode) override;
  void DoFullEditText(int nWidth, int nHeight) override;
  void DoEditText(int nWidth, int nHeight) override;
  void DoCheckBox(const QString& aCaption, int nHeight) override;
  void DoComboBox(int nWidth, int nHeight, const QString& aValues) override;
  void DoStringComboBox(int nWidth, int nHeight, const QString& st) override;
  void DoMemo(int nWidth, int nHeight, bool aStretchMode) override;
  void DoButtonEdit(int nWidth, int nHeight) override;

 private:
  void Place(TEBookElement aElement, bool aEditor, int nWidth, int nHeight,
             const QString& aText, bool aFlag, TAlignment aAlignment = taLeftJustify,
             TTextLayout aTextLayout = tlTop);

  TEBookPlaceMode FMode;
};

// Colours as 0xRRGGBB.
constexpr unsigned EBookCaptionColor = 0xA6CAF0;  // shading of bordered captions
constexpr unsigned EBookSheetColor = 0xFFFBF0;    // background of a sheet's scroll box
