/*
 * Lays out form-book pages on a cursor. Each element operation converts its height from rows to
 * pixels, hands the element to a virtual Do... operation, and wraps the cursor once X has reached
 * nMaxWidth. Controllers advance X in their Do... overrides; the base versions only count editors
 * in FSeq and call AfterAddControl. The script interpreter splits running text into captions,
 * fields and check boxes and feeds them to the same element operations under a pushed margin.
 * Value lines are "number=value" text in FDataValue, read and written by editor number and sorted
 * with compareValueLines.
 */
#include "inspection/uEBook.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void listIndexError(int index) {
  // The index in the message is the one the failing pop would have read: -1 for an empty stack, or
  // the list size for the queue.
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int popBack(std::vector<int>& v) {
  // An unbalanced Pop or StackPopXY throws std::out_of_range here rather than reading past the
  // saved values.
  if (v.empty()) listIndexError(-1);
  const int value = v.back();
  v.pop_back();
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction

TEBookControler::TEBookControler(const QString& aText) : FDataValue(ebook::textLines(aText)) {}

TEBookControler::~TEBookControler() = default;

void TEBookControler::LoadEBook(std::unique_ptr<TEBook> aEBook) {
  // A null description throws before BeginLoad, so the controller's load hooks are never entered
  // for it.
  if (!aEBook) throw std::invalid_argument("LoadEBook: no page description");
  aEBook->SetControler(this);
  // An exception from CreateControls skips EndLoad and propagates to the caller.
  BeginLoad();
  aEBook->CreateControls();
  EndLoad();
}  // aEBook is freed here, also when the layout threw

// ---------------------------------------------------------------------------------------
// Virtual operations: the base behaviour

void TEBookControler::AfterAddControl() {}
void TEBookControler::BeginLoad() {}
void TEBookControler::EndLoad() {}

void TEBookControler::DoLabelText(const QString&, int, TAlignment, TTextLayout) {
  AfterAddControl();
}
void TEBookControler::DoBorder(int, int, bool) { AfterAddControl(); }
void TEBookControler::DoBorderLabel(int, int, const QString&, bool) { AfterAddControl(); }

void TEBookControler::DoFullEditText(int, int) {
  // The counter is raised before AfterAddControl, so an override that calls the base first already
  // finds its editor's number in Seq().
  ++FSeq;
  AfterAddControl();
}
void TEBookControler::DoEditText(int, int) {
  ++FSeq;
  AfterAddControl();
}
void TEBookControler::DoCheckBox(const QString&, int) {
  ++FSeq;
  AfterAddControl();
}
void TEBookControler::DoComboBox(int, int, const QString&) {
  ++FSeq;
  AfterAddControl();
}
void TEBookControler::DoStringComboBox(int, int, const QString&) {
  ++FSeq;
  AfterAddControl();
}
void TEBookControler::DoMemo(int, int, bool) {
  ++FSeq;
  AfterAddControl();
}
void TEBookControler::DoButtonEdit(int, int) {
  ++FSeq;
  AfterAddControl();
}

void TEBookControler::NewPage() {
  // Only the cursor returns to the origin. The margin FStartX and the saved margin and position
  // lists carry over to the new page.
  X = 0;
  Y = 0;
}

// ---------------------------------------------------------------------------------------
// Elements

int TEBookControler::RowsToPixels(int n) const {
  // One row is nCellHeight - yOffSet pixels. With 25 and 0, three rows give 75 px, and 0 rows
  // gives 25 px, the same as one row.
  const int pitch = nCellHeight - yOffSet;
  return n == 0 ? pitch : n * pitch;
}

void TEBookControler::CheckLineEnd(int h) {
  // The wrap depends on where the Do... override left X. With nMaxWidth 740, an element ending at
  // X = 740 wraps to the margin, while one ending at 739 does not.
  if (X >= nMaxWidth) FeedLine(h);
}

void TEBookControler::FeedLine(int h) {
  // 0 stands for one row pitch, the same rule RowsToPixels applies.
  if (h == 0) h = nCellHeight - yOffSet;
  Y += h;
  // X returns to the current margin, not to 0, so pushed margins indent every following line.
  X = FStartX;
}

void TEBookControler::LabelText(const QString& aCaption, int nWidth, TAlignment aAlignment,
                                TTextLayout aTextLayout) {
  // A caption has no row height. The wrap check still feeds a full nCellHeight, not the row pitch.
  FElementRows = 0;
  DoLabelText(aCaption, nWidth, aAlignment, aTextLayout);
  CheckLineEnd(nCellHeight);
}

void TEBookControler::Border(int nWidth, int nHeight, bool MoveTo) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoBorder(nWidth, h, MoveTo);
  // Without MoveTo no wrap check follows the box.
  if (MoveTo) CheckLineEnd(h);
}

// The width is whatever is left of the row. At X = 200 with nMaxWidth 740 the box is 540 px wide.
void TEBookControler::BorderToEnd(int nHeight) { Border(nMaxWidth - X, nHeight, false); }

void TEBookControler::BorderLabel(int nWidth, int nHeight, const QString& aCaption,
                                  bool aStretchMode) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoBorderLabel(nWidth, h, aCaption, aStretchMode);
  CheckLineEnd(h);
}

void TEBookControler::FullEditText(int nWidth, int nHeight) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoFullEditText(nWidth, h);
  CheckLineEnd(h);
}

void TEBookControler::EditText(int nWidth, int nHeight) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoEditText(nWidth, h);
  CheckLineEnd(h);
}

void TEBookControler::CheckBox(const QString& aCaption, int nHeight) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoCheckBox(aCaption, h);
  CheckLineEnd(h);
}

void TEBookControler::ComboBox(int nWidth, int nHeight, const QString& aValues) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoComboBox(nWidth, h, aValues);
  CheckLineEnd(h);
}

void TEBookControler::StringComboBox(int nWidth, int nHeight, const QString& st) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoStringComboBox(nWidth, h, st);
  CheckLineEnd(h);
}

void TEBookControler::Memo(int nWidth, int nHeight, bool aStretchMode) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoMemo(nWidth, h, aStretchMode);
  CheckLineEnd(h);
}

void TEBookControler::ButtonEdit(int nWidth, int nHeight) {
  FElementRows = nHeight;
  const int h = RowsToPixels(nHeight);
  DoButtonEdit(nWidth, h);
  CheckLineEnd(h);
}

// ---------------------------------------------------------------------------------------
// Cursor

void TEBookControler::LineFeed(int nHeight) {
  // Unlike FeedLine, 0 rows here moves Y by nothing.
  Y += nHeight * (nCellHeight - yOffSet);
  X = FStartX;
}

void TEBookControler::OffSet(int nX, int nY) {
  X += nX;
  // nX is in pixels and nY is in rows; negative values move left or up.
  Y += nY * (nCellHeight - yOffSet);
}

void TEBookControler::NewPos(int nX, int nY) {
  X = nX;
  // Goes through RowsToPixels, so nY = 0 lands one row down: NewPos(10, 0) gives Y = 25 with the
  // default cell height and yOffSet.
  Y = RowsToPixels(nY);
}

void TEBookControler::Push() {
  // The old margin is saved, and the current X becomes the margin that line feeds return to until
  // the matching Pop.
  FLineFeedList.push_back(FStartX);
  FStartX = X;
}

void TEBookControler::Pop() {
  const int v = popBack(FLineFeedList);
  FStartX = v;
  // Both the margin and X return to the saved margin, so the cursor also moves back to the left
  // edge.
  X = v;
}

void TEBookControler::PushXY() {
  FXYList.push_back(X);
  FXYList.push_back(Y);
}

void TEBookControler::PopXY() {
  // The queue hands out its oldest pair first. Two PushXY calls followed by one PopXY therefore
  // restore the first position saved.
  if (FXYList.size() < 2) listIndexError(static_cast<int>(FXYList.size()));
  X = FXYList.front();
  FXYList.pop_front();
  Y = FXYList.front();
  FXYList.pop_front();
}

void TEBookControler::StackPushXY() {
  FXYStack.push_back(X);
  FXYStack.push_back(Y);
}

void TEBookControler::StackPopXY() {
  if (FXYStack.size() < 2) listIndexError(static_cast<int>(FXYStack.size()) - 1);
  // X was pushed before Y, so Y comes off the stack first.
  Y = popBack(FXYStack);
  X = popBack(FXYStack);
}

// Returns to a default-constructed TEBookFont, dropping any name, size or style a page description
// set.
void TEBookControler::RestoreFont() { FFont = TEBookFont(); }

// ---------------------------------------------------------------------------------------
// Script language

void TEBookControler::Script(int nWidth, int nHeight, const QString& aScript) {
  Q_UNUSED(nHeight);
  // The script's height comes only from the rows it feeds.
  RunScript(nWidth, aScript, false);
}

void TEBookControler::Script2(int nWidth, int nHeight, const QString& aScript) {
  Q_UNUSED(nHeight);
  RunScript(nWidth, aScript, true);
}

void TEBookControler::BorderScript(int nWidth, int nHeight, const QString& aScript) {
  RunBorderScript(nWidth, nHeight, aScript, false);
}

void TEBookControler::BorderScript2(int nWidth, int nHeight, const QString& aScript) {
  RunBorderScript(nWidth, nHeight, aScript, true);
}

void TEBookControler::RunBorderScript(int nWidth, int nHeight, const QString& aScript,
                                      bool aSecondDialect) {
  PushXY();                       // before the box
  Border(nWidth, nHeight, true);  // the cursor moves past the box, wrapping if it ends the row
  PushXY();                       // after the box
  PopXY();                        // back to the box's top left corner
  // Shifting X and the margin by one pixel keeps the script inside the box's left line. The area
  // is one pixel narrower, and both are shifted back afterwards.
  X += 1;
  FStartX += 1;
  RunScript(nWidth - 1, aScript, aSecondDialect);
  X -= 1;
  FStartX -= 1;
  PopXY();  // after the box
}

void TEBookControler::RunScript(int nWidth, const QString& aScript, bool aSecondDialect) {
  // An empty script emits nothing and leaves the margin untouched.
  if (aScript.isEmpty()) return;
  // The run keeps the X it started at so that a "$" field can reach the right edge of the script's
  // area.
  ScriptRun run{aScript, nWidth, X, ScriptState::None, 0};
  // Line feeds inside the script return to the script's own left edge; the Pop at the end restores
  // the caller's margin.
  Push();
  const QChar field = aSecondDialect ? QChar(u'_') : QChar(u' ');
  for (int i = 0; i < aScript.size(); ++i) {
    const QChar c = aScript.at(i);
    if (c == u'\n') {
      // The line feed takes effect when the next token is flushed. Two consecutive line-feed
      // characters therefore give two line feeds.
      FlushScriptToken(run, i, ScriptState::LineFeed);
    } else if (c == u'$') {
      FlushScriptToken(run, i, ScriptState::FieldToEnd);
    } else if (c == field) {
      // A run of field characters stays one token, and its width is 10 px per character: "___"
      // becomes EditText(30, 1).
      if (run.state != ScriptState::FieldRun) FlushScriptToken(run, i, ScriptState::FieldRun);
    } else if (c == u'□' || (!aSecondDialect && c == u'#')) {
      // In Script a second "#" or "□" closes the caption and emits it. In Script2 a "□" only
      // starts one, which runs until the next special character.
      if (!aSecondDialect && run.state == ScriptState::CheckBox)
        FlushScriptToken(run, i, ScriptState::None);  // closes and emits the check box
      else
        FlushScriptToken(run, i, ScriptState::CheckBox);
    } else if (c == u'<') {
      FlushScriptToken(run, i, ScriptState::None);
      // The margin moves to the current X, so what follows up to ">" is indented there.
      Push();
    } else if (c == u'>') {
      FlushScriptToken(run, i, ScriptState::None);
      Pop();
    } else if (run.state == ScriptState::None || run.state == ScriptState::LineFeed ||
               run.state == ScriptState::FieldRun) {
      // Plain characters begin a caption only after nothing, a line feed or a field.
      FlushScriptToken(run, i, ScriptState::Text);
    }
    // any other character joins the pending text, check box or field-to-the-end token
  }
  // Emits whatever token is still pending when the text ends.
  FlushScriptToken(run, static_cast<int>(aScript.size()), ScriptState::None);
  Pop();
}

void TEBookControler::FlushScriptToken(ScriptRun& run, int here, ScriptState next) {
  const int length = here - run.start;
  switch (run.state) {
    case ScriptState::None:
      break;
    case ScriptState::LineFeed:
      FeedLine(0);
      break;
    case ScriptState::Text:
      // A caption is given width 0.
      LabelText(run.text.mid(run.start, length), 0, taLeftJustify, tlCenter);
      break;
    case ScriptState::FieldRun:
      EditText(10 * length, 1);
      break;
    case ScriptState::CheckBox:
      // The first character of the token is the opening marker, so it is skipped. For "#Yes#" the
      // token spans "#Yes", and the caption is "Yes".
      CheckBox(run.text.mid(run.start + 1, length - 1), 1);
      break;
    case ScriptState::FieldToEnd:
      // The field runs to the right edge of the script's area, less 4 px. With x0 = 100, width 300
      // and X = 250, the width is 146.
      EditText(run.width + run.x0 - X - 4, 1);
      break;
  }
  // The character that caused the flush starts the next token, which is how a marker ends up at
  // the front of its own token.
  run.start = here;
  run.state = next;
}

// ---------------------------------------------------------------------------------------
// Value lines

int TEBookControler::IndexOfName(const QString& name) const {
  for (int i = 0; i < FDataValue.size(); ++i) {
    const QString& line = FDataValue.at(i);
    const auto eq = line.indexOf(u'=');
    // The name must be exactly the text before the first "=": name "1" does not match "10=x", and
    // lines without "=" never match.
    if (eq == name.size() && line.startsWith(name)) return i;
  }
  return -1;
}

QString TEBookControler::ReadValue(int seq) const {
  const QString name = QString::number(seq);
  const int i = IndexOfName(name);
  // Only the first line for a number is read; later duplicates stay hidden behind it.
  return i < 0 ? QString() : FDataValue.at(i).mid(name.size() + 1);
}

void TEBookControler::WriteValue(int seq, const QString& text) {
  // The value is normalised before it is stored, so ReadValue gives back one trimmed line.
  const QString value = ebook::trimValue(ebook::singleLine(text));
  const QString name = QString::number(seq);
  int i = IndexOfName(name);
  // An empty value writes nothing. i still points at the first line for the number, so the loop
  // below deletes every line for it; when there is none, i is -1 and the loop is skipped.
  if (!value.isEmpty()) {
    const QString line = name + u'=' + value;
    if (i < 0) {
      FDataValue.append(line);
      return;
    }
    FDataValue[i] = line;
    // After the first line is replaced, the scan continues past it, so only the later duplicates
    // are removed.
    ++i;
  }
  // A stored text may hold the same number twice; no copy may outlive the editor's value,
  // or it would come back once the first one is gone.
  while (i >= 0 && i < FDataValue.size()) {
    const QString& l = FDataValue.at(i);
    if (l.indexOf(u'=') == name.size() && l.startsWith(name))
      FDataValue.removeAt(i);
    else
      ++i;
  }
}

void TEBookControler::ReplaceData(const QString& aText) { FDataValue = ebook::textLines(aText); }

QString TEBookControler::SortedData() {
  // The comparator is total: two lines compare equal only when their text is identical.
  std::stable_sort(FDataValue.begin(), FDataValue.end(), [](const QString& a, const QString& b) {
    return ebook::compareValueLines(a, b) < 0;
  });
  QString out;
  for (const QString& line : FDataValue) {
    out += line;
    out += QStringLiteral("\r\n");
  }
  return out;
}

QString TEBookControler::SortedDataAsRead() {
  // The line read now for each number that has several.
  QHash<QString, int> lines;
  for (const QString& line : FDataValue)
    if (const auto eq = line.indexOf(u'='); eq >= 0) ++lines[line.left(eq)];
  QList<QPair<QString, QString>> read;  // the first line of the number is the one read
  for (const QString& line : FDataValue) {
    const auto eq = line.indexOf(u'=');
    // Only numbers with at least two lines count. Removing the entry after its first line means
    // only that first line, the one ReadValue returns, is recorded.
    if (eq < 0 || lines.value(line.left(eq)) < 2) continue;
    lines.remove(line.left(eq));
    read.append({line.left(eq), line});
  }
  SortedData();
  // Lines of one number stand together once sorted (they share the text up to "="): the one
  // read goes to the front of them.
  for (const auto& [name, line] : read) {
    const int first = IndexOfName(name);
    // For example, "5=b" followed by "5=a" reads "b". Sorting gives "5=a", "5=b", and the move
    // puts "5=b" first again.
    const int at = static_cast<int>(FDataValue.indexOf(line, first));
    if (first >= 0 && at > first) FDataValue.move(at, first);
  }
  QString out;
  for (const QString& line : FDataValue) {
    out += line;
    out += QStringLiteral("\r\n");
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Text helpers

namespace ebook {

// For example, "a\r\nb\n" gives ["a", "b"], "a\n\nb" gives ["a", "", "b"], and an empty text gives
// no lines.
QStringList textLines(const QString& text) {
  QStringList lines;
  const auto n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype start = i;
    while (i < n && text.at(i) != u'\r' && text.at(i) != u'\n') ++i;
    lines.append(text.mid(start, i - start));
    if (i < n && text.at(i) == u'\r') ++i;
    if (i < n && text.at(i) == u'\n') ++i;
  }
  return lines;
}

QString trimValue(const QString& text) {
  qsizetype b = 0;
  qsizetype e = text.size();
  while (b < e && text.at(b).unicode() <= 0x20) ++b;
  while (e > b && text.at(e - 1).unicode() <= 0x20) --e;
  return text.mid(b, e - b);
}

QString singleLine(const QString& text) {
  // Text without line breaks is returned as it stands.
  if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r') {
      out += u' ';
      // A CR LF pair becomes a single blank, not two.
      if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    } else if (c == u'\n') {
      out += u' ';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Primary weight of a character: symbols and controls, then digits, then letters without
// case, then everything else by code point.
inline int weight(QChar c) {
  const char16_t u = c.unicode();
  // Digits follow every ASCII symbol. "=" (0x3D) keeps its own code, so "1=x" sorts before "10=y".
  if (u >= u'0' && u <= u'9') return 0x10000 + u;
  // Upper-case letters get the weight of their lower-case form, so letter case only matters in the
  // tie-break below.
  if (u >= u'A' && u <= u'Z') return 0x20000 + (u - u'A' + u'a');
  if (u >= u'a' && u <= u'z') return 0x20000 + u;
  if (u < 0x80) return u;
  // Characters outside ASCII come after all ASCII letters, in code point order.
  return 0x30000 + u;
}

}  // namespace

int compareValueLines(const QString& a, const QString& b) {
  const auto n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int wa = weight(a.at(i));
    const int wb = weight(b.at(i));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  // When one line is a prefix of the other, the shorter one comes first.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // This is reached only when the texts differ only in the case of their letters: "A=1" sorts
  // before "a=1" by UTF-16 code.
  return QString::compare(a, b, Qt::CaseSensitive) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace ebook
