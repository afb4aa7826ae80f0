#pragma once
// The form-book layout engine.
//
// An inspection page is laid out on a cursor (X, Y) that moves from left to right and
// wraps to the current left margin when an element ends at or beyond nMaxWidth. A page
// description (a TEBook) calls the element operations in page order; the engine converts
// heights from rows to pixels, keeps the cursor, the margins, the current font and the
// editor counter, and hands every element to a virtual Do... operation. A controller
// overrides those to make real controls (an editing or a viewing one), a recording of the
// calls (the test kit) or a printed page; controllers that follow the common placement
// rules derive from TEBookPlacingControler (uEBookPlace.h) and only make the controls.
//
// Controller contract: an override of a Do... operation calls the base operation first.
// The base operation of the seven editor elements adds one to the editor counter, so the
// override finds the new editor's number in Seq(). The override then makes its control
// and advances X past it (the engine itself never advances X for an element).
//
// The engine also holds the page's value lines: one "number=value" line per filled editor,
// keyed by the editor's number. Stored page values are sorted with one fixed comparator
// (SortedData) and every line ends in CR LF. This module builds with QtCore only.
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// The font of captions and editors, as the page descriptions see it. Controllers map it to
// the toolkit's font when they make a control.
struct TEBookFont {
  enum Style { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
  QString Name = QStringLiteral("標楷體");
  int Size = 12;  // points
  int Styles = 0;  // Style flags
  bool operator==(const TEBookFont& o) const {
    return Name == o.Name && Size == o.Size && Styles == o.Styles;
  }
  bool operator!=(const TEBookFont& o) const { return !(*this == o); }
};

class TEBookControler;

// A page description: lays its page out through the controller it is loaded by.
class TEBook {
 public:
  TEBook() = default;
  virtual ~TEBook() = default;
  TEBook(const TEBook&) = delete;
  TEBook& operator=(const TEBook&) = delete;

  TEBookControler* Controler() const { return FControler; }
  void SetControler(TEBookControler* aControler) { FControler = aControler; }

  virtual void CreateControls() = 0;

 protected:
  TEBookControler* FControler = nullptr;
};

class TEBookControler {
 public:
  // aText: the page's stored value text; every line of it becomes a value line.
  explicit TEBookControler(const QString& aText = QString());
  virtual ~TEBookControler();
  TEBookControler(const TEBookControler&) = delete;
  TEBookControler& operator=(const TEBookControler&) = delete;

  // Cursor and geometry, in pixels. Page descriptions set nMaxWidth; controllers set the
  // offsets when they are created.
  int X = 0;
  int Y = 0;
  int xOffSet = 0;  // a cell not at the left edge moves this far left and grows as much
  int yOffSet = 0;  // how much smaller the row pitch is than nCellHeight
  int nMaxWidth = 740;
  int nCellHeight = 25;

  TEBookFont& GetFont() { return FFont; }
  const TEBookFont& GetFont() const { return FFont; }
  bool IsReport() const { return FIsReport; }
  // The number of editors created so far: the number of the last editor.
  int Seq() const { return FSeq; }
  // The current left margin: every line feed returns X to it.
  int StartX() const { return FStartX; }
  // The height in rows the element being made was called with, before it became pixels
  // (0 for a caption without border). Valid inside the Do... operations.
  int ElementRows() const { return FElementRows; }

  // Lays a page description out and frees it, also when the layout throws.
  void LoadEBook(std::unique_ptr<TEBook> aEBook);

  // Elements. Widths and offsets in pixels, heights in rows (0 counts as one row).
  virtual void NewPage();
  void LabelText(const QString& aCaption, int nWidth, TAlignment aAlignment,
                 TTextLayout aTextLayout);
  void Border(int nWidth, int nHeight, bool MoveTo);
  void BorderToEnd(int nHeight);
  void BorderLabel(int nWidth, int nHeight, const QString& aCaption, bool aStretchMode);
  void FullEditText(int nWidth, int nHeight);
  void EditText(int nWidth, int nHeight);
  void CheckBox(const QString& aCaption, int nHeight);
  void ComboBox(int nWidth, int nHeight, const QString& aValues);
  void StringComboBox(int nWidth, int nHeight, const QString& st);
  void Memo(int nWidth, int nHeight, bool aStretchMode);
  void ButtonEdit(int nWidth, int nHeight);
  // Gives the button editor made last the replacement-date action of the inspection pages:
  // the editing controller on screen opens the date dialog from its button; any other
  // controller shows the editor as it is and does nothing here.
  virtual void AttachActionEdit() {}

  // A line of running text with fields and check boxes. Script: blanks are fields, "#" or
  // "□" bracket a check box caption. Script2: underscores are fields, "□" starts a check
  // box. "$" is a field up to the end of the area, "<" and ">" push and pop the margin, a
  // line-feed character starts the next row. nHeight of Script and Script2 has no effect.
  void Script(int nWidth, int nHeight, const QString& aScript);
  void Script2(int nWidth, int nHeight, const QString& aScript);
  // A box nWidth x nHeight, then the script inside it; the cursor ends after the box.
  void BorderScript(int nWidth, int nHeight, const QString& aScript);
  void BorderScript2(int nWidth, int nHeight, const QString& aScript);

  // Cursor operations.
  void LineFeed(int nHeight);      // Y += nHeight rows; X := margin
  void OffSet(int nX, int nY);     // X += nX; Y += nY rows
  void NewPos(int nX, int nY);     // X := nX; Y := RowsToPixels(nY)
  void Push();                     // save the margin; the margin becomes X
  void Pop();                      // margin and X := the saved margin
  void PushXY();                   // queue (first in, first out)
  void PopXY();
  void StackPushXY();              // stack (last in, first out)
  void StackPopXY();
  void RestoreFont();

  // Used by the controllers and the script interpreter.
  int RowsToPixels(int n) const;
  void CheckLineEnd(int h);  // h in pixels
  void FeedLine(int h);      // h in pixels; 0 means one row

  // Value lines.
  QString ReadValue(int seq) const;
  // Stores a value: line breaks become blanks, characters up to U+0020 are trimmed at both
  // ends, an empty result removes the line.
  void WriteValue(int seq, const QString& text);
  // Replaces all value lines by the lines of aText (reloading a page's values).
  void ReplaceData(const QString& aText);
  const QStringList& DataLines() const { return FDataValue; }
  // Sorts the value lines with the fixed comparator (they stay sorted) and gives them as
  // text, each line followed by CR LF.
  QString SortedData();
  // SortedData, except that where several lines hold one number, the line ReadValue reads
  // comes first of them afterwards too: sorting a stored text never changes what its editors
  // show. (A page written by this program never holds a number twice.)
  QString SortedDataAsRead();

 protected:
  virtual void AfterAddControl();
  virtual void BeginLoad();
  virtual void EndLoad();
  // h and nHeight below are in pixels.
  virtual void DoLabelText(const QString& aCaption, int nWidth, TAlignment aAlignment,
                           TTextLayout aTextLayout);
  virtual void DoBorder(int nWidth, int nHeight, bool MoveTo);
  virtual void DoBorderLabel(int nWidth, int nHeight, const QString& aCaption,
                             bool aStretchMode);
  virtual void DoFullEditText(int nWidth, int nHeight);
  virtual void DoEditText(int nWidth, int nHeight);
  virtual void DoCheckBox(const QString& aCaption, int nHeight);
  virtual void DoComboBox(int nWidth, int nHeight, const QString& aValues);
  virtual void DoStringComboBox(int nWidth, int nHeight, const QString& st);
  virtual void DoMemo(int nWidth, int nHeight, bool aStretchMode);
  virtual void DoButtonEdit(int nWidth, int nHeight);

  // Report mode: a controller that prints pages switches it on.
  void SetReport(bool aIsReport) { FIsReport = aIsReport; }

 private:
  enum class ScriptState { None, LineFeed, Text, FieldRun, CheckBox, FieldToEnd };
  struct ScriptRun {
    const QString& text;
    int width;  // the width of the script's area
    int x0;     // X where the script started
    ScriptState state;
    int start;  // where the pending token began
  };
  void RunScript(int nWidth, const QString& aScript, bool aSecondDialect);
  void RunBorderScript(int nWidth, int nHeight, const QString& aScript, bool aSecondDialect);
  void FlushScriptToken(ScriptRun& run, int here, ScriptState next);
  int IndexOfName(const QString& name) const;

  std::vector<int> FLineFeedList;  // saved margins
  std::deque<int> FXYList;         // saved positions, X then Y, first in first out
  std::vector<int> FXYStack;       // saved positions, X then Y, last in first out
  int FStartX = 0;
  TEBookFont FFont;
  QStringList FDataValue;
  bool FIsReport = false;
  int FSeq = 0;
  int FElementRows = 0;
};

// Text helpers of the value lines. Memo values and combo item lists are comma text, read
// and written by the string list (platform/text/StringList.h).
namespace ebook {

// The lines of a text: CR LF, LF and CR each end a line; a final line break adds no line.
QStringList textLines(const QString& text);
// Removes the characters U+0000 to U+0020 at both ends (an ideographic space is kept).
QString trimValue(const QString& text);
// Replaces each line break (CR LF, CR or LF) by one blank.
QString singleLine(const QString& text);
// The order of stored value lines: case-insensitive, symbols before digits before letters
// before other characters, a prefix before the longer text; never depends on the process
// locale ("1=", "10=", "100=", "11=", "2="). Ties fall back to the UTF-16 order, so the
// order is total. Returns <0, 0 or >0.
int compareValueLines(const QString& a, const QString& b);

// The value a check box stores when ticked.
inline QString checkedValue() { return QStringLiteral("Y"); }

}  // namespace ebook
