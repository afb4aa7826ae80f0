/*
 * Records each call a page layout makes on the placing controller as a TEBookCall, so tests can
 * read back the cells, editors and pages a layout produced and dump them as text. MakeControl
 * copies a placed element's geometry, text, value and placement into a call. RecordPlain marks
 * page and load boundaries with only the cursor and font. BeginLoad lets the base begin, records
 * itself, then opens the first page through NewPage, which counts the page before the base moves
 * on.
 */
#include "tests/inspection/RecordingControler.h"

// Names used by ToString; a kind outside the switch gives the empty text.
QString EBookCallKindName(TEBookCallKind aKind) {
  switch (aKind) {
    case TEBookCallKind::NewPage: return QStringLiteral("NewPage");
    case TEBookCallKind::BeginLoad: return QStringLiteral("BeginLoad");
    case TEBookCallKind::EndLoad: return QStringLiteral("EndLoad");
    case TEBookCallKind::LabelText: return QStringLiteral("LabelText");
    case TEBookCallKind::Border: return QStringLiteral("Border");
    case TEBookCallKind::BorderLabel: return QStringLiteral("BorderLabel");
    case TEBookCallKind::FullEditText: return QStringLiteral("FullEditText");
    case TEBookCallKind::EditText: return QStringLiteral("EditText");
    case TEBookCallKind::CheckBox: return QStringLiteral("CheckBox");
    case TEBookCallKind::ComboBox: return QStringLiteral("ComboBox");
    case TEBookCallKind::StringComboBox: return QStringLiteral("StringComboBox");
    case TEBookCallKind::Memo: return QStringLiteral("Memo");
    case TEBookCallKind::ButtonEdit: return QStringLiteral("ButtonEdit");
  }
  return QString();
}

// The kinds that hold a value: every kind except labels, borders, bordered captions and the page
// and load markers.
bool EBookIsEditor(TEBookCallKind aKind) {
  switch (aKind) {
    case TEBookCallKind::FullEditText:
    case TEBookCallKind::EditText:
    case TEBookCallKind::CheckBox:
    case TEBookCallKind::ComboBox:
    case TEBookCallKind::StringComboBox:
    case TEBookCallKind::Memo:
    case TEBookCallKind::ButtonEdit:
      return true;
    default:
      return false;
  }
}

// Markers print only their name. Other calls add " #Seq" when Seq is above zero, then position,
// size, placement rect and advance, then quoted text and "=value" when each is non-empty.
QString TEBookCall::ToString() const {
  QString s = EBookCallKindName(Kind);
  if (Kind == TEBookCallKind::NewPage || Kind == TEBookCallKind::BeginLoad ||
      Kind == TEBookCallKind::EndLoad)
    return s;
  if (Seq > 0) s += QStringLiteral(" #%1").arg(Seq);
  s += QStringLiteral(" @%1,%2 %3x%4 [%5,%6 %7x%8] +%9")
           .arg(X)
           .arg(Y)
           .arg(Width)
           .arg(Height)
           .arg(Rect.Left)
           .arg(Rect.Top)
           .arg(Rect.Width)
           .arg(Rect.Height)
           .arg(Advance);
  if (!Text.isEmpty()) s += QStringLiteral(" \"%1\"").arg(Text);
  if (!Value.isEmpty()) s += QStringLiteral(" =%1").arg(Value);
  return s;
}

TEBookRecordingControler::TEBookRecordingControler(const QString& aText,
                                                   TEBookPlaceMode aMode,
                                                   const TEBookTextMetrics* aMetrics)
    : TEBookPlacingControler(aText, aMode), FMetrics(aMetrics) {}

const TEBookTextMetrics& TEBookRecordingControler::Metrics() const {
  // A metrics table given at construction replaces the base's; the caller keeps it alive for as
  // long as the controller.
  return FMetrics ? *FMetrics : TEBookPlacingControler::Metrics();
}

// Calls with a Seq above zero, in recording order.
std::vector<TEBookCall> TEBookRecordingControler::Editors() const {
  std::vector<TEBookCall> out;
  for (const TEBookCall& c : FCalls)
    if (c.Seq > 0) out.push_back(c);
  return out;
}

QString TEBookRecordingControler::Dump() const {
  QStringList lines;
  for (const TEBookCall& c : FCalls) lines.append(c.ToString());
  return lines.join(u'\n');
}

void TEBookRecordingControler::RecordPlain(TEBookCallKind aKind) {
  TEBookCall c;
  c.Kind = aKind;
  // Index is the call's position in FCalls, so it matches its line in Dump.
  c.Index = static_cast<int>(FCalls.size());
  c.X = X;
  c.Y = Y;
  c.FontSize = GetFont().Size;
  FCalls.push_back(c);
}

void TEBookRecordingControler::MakeControl(const TEBookElementCall& aCall) {
  // Indexed by the element's enum value, so this order must follow the order of the Element
  // values, and a new element needs its kind added here.
  static const TEBookCallKind kinds[] = {
      TEBookCallKind::LabelText,    TEBookCallKind::Border,   TEBookCallKind::BorderLabel,
      TEBookCallKind::FullEditText, TEBookCallKind::EditText, TEBookCallKind::CheckBox,
      TEBookCallKind::ComboBox,     TEBookCallKind::StringComboBox, TEBookCallKind::Memo,
      TEBookCallKind::ButtonEdit,
  };
  TEBookCall c;
  c.Kind = kinds[static_cast<int>(aCall.Element)];
  c.Index = static_cast<int>(FCalls.size());
  c.Seq = aCall.Seq;
  c.X = aCall.X;
  c.Y = aCall.Y;
  c.Width = aCall.Width;
  c.Height = aCall.Height;
  c.Rows = aCall.Rows;
  c.Text = aCall.Text;
  c.Flag = aCall.Flag;
  c.Alignment = aCall.Alignment;
  c.TextLayout = aCall.TextLayout;
  c.FontSize = GetFont().Size;
  c.Value = aCall.Value;
  c.Rect = aCall.Place.Rect;
  c.Caption = aCall.Place.Caption;
  c.Advance = aCall.Place.Advance;
  FCalls.push_back(c);
}

void TEBookRecordingControler::NewPage() {
  ++FPages;
  // The marker takes the cursor as it stands before the base starts the new page.
  RecordPlain(TEBookCallKind::NewPage);
  TEBookPlacingControler::NewPage();
}

void TEBookRecordingControler::BeginLoad() {
  TEBookPlacingControler::BeginLoad();
  RecordPlain(TEBookCallKind::BeginLoad);
  // Every recorded load therefore begins BeginLoad, NewPage.
  NewPage();
}

void TEBookRecordingControler::EndLoad() {
  TEBookPlacingControler::EndLoad();
  RecordPlain(TEBookCallKind::EndLoad);
}
