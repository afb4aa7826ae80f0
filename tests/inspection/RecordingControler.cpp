#include "tests/inspection/RecordingControler.h"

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
    : TEBookControler(aText),
      FMode(aMode),
      FMetrics(aMetrics ? aMetrics : &TEBookFixedMetrics::Instance()) {
  EBookApplyOffsets(aMode, *this);
}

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
  c.Index = static_cast<int>(FCalls.size());
  c.X = X;
  c.Y = Y;
  c.FontSize = GetFont().Size;
  FCalls.push_back(c);
}

void TEBookRecordingControler::Record(TEBookCallKind aKind, TEBookElement aElement,
                                      int nWidth, int nHeight, const QString& aText,
                                      bool aFlag) {
  TEBookCall c;
  c.Kind = aKind;
  c.Index = static_cast<int>(FCalls.size());
  c.Seq = EBookIsEditor(aKind) ? Seq() : 0;
  c.X = X;
  c.Y = Y;
  c.Width = nWidth;
  c.Height = nHeight;
  c.Text = aText;
  c.Flag = aFlag;
  c.FontSize = GetFont().Size;
  if (c.Seq > 0) c.Value = ReadValue(c.Seq);
  const TEBookPlacement p =
      EBookPlace(FMode, aElement, *this, nWidth, nHeight, aText, aFlag, *FMetrics);
  c.Rect = p.Rect;
  c.Caption = p.Caption;
  c.Advance = p.Advance;
  X += p.Advance;
  FCalls.push_back(c);
}

void TEBookRecordingControler::NewPage() {
  ++FPages;
  RecordPlain(TEBookCallKind::NewPage);
  TEBookControler::NewPage();
}

void TEBookRecordingControler::BeginLoad() {
  TEBookControler::BeginLoad();
  RecordPlain(TEBookCallKind::BeginLoad);
  NewPage();
}

void TEBookRecordingControler::EndLoad() {
  TEBookControler::EndLoad();
  RecordPlain(TEBookCallKind::EndLoad);
}

void TEBookRecordingControler::DoLabelText(const QString& aCaption, int nWidth,
                                           TAlignment aAlignment, TTextLayout aTextLayout) {
  TEBookControler::DoLabelText(aCaption, nWidth, aAlignment, aTextLayout);
  Record(TEBookCallKind::LabelText, TEBookElement::LabelText, nWidth, 0, aCaption, false);
}

void TEBookRecordingControler::DoBorder(int nWidth, int nHeight, bool MoveTo) {
  TEBookControler::DoBorder(nWidth, nHeight, MoveTo);
  Record(TEBookCallKind::Border, TEBookElement::Border, nWidth, nHeight, QString(), MoveTo);
}

void TEBookRecordingControler::DoBorderLabel(int nWidth, int nHeight, const QString& aCaption,
                                             bool aStretchMode) {
  TEBookControler::DoBorderLabel(nWidth, nHeight, aCaption, aStretchMode);
  Record(TEBookCallKind::BorderLabel, TEBookElement::BorderLabel, nWidth, nHeight, aCaption,
         aStretchMode);
}

void TEBookRecordingControler::DoFullEditText(int nWidth, int nHeight) {
  TEBookControler::DoFullEditText(nWidth, nHeight);
  Record(TEBookCallKind::FullEditText, TEBookElement::FullEditText, nWidth, nHeight, QString(),
         false);
}

void TEBookRecordingControler::DoEditText(int nWidth, int nHeight) {
  TEBookControler::DoEditText(nWidth, nHeight);
  Record(TEBookCallKind::EditText, TEBookElement::EditText, nWidth, nHeight, QString(), false);
}

void TEBookRecordingControler::DoCheckBox(const QString& aCaption, int nHeight) {
  TEBookControler::DoCheckBox(aCaption, nHeight);
  Record(TEBookCallKind::CheckBox, TEBookElement::CheckBox, 0, nHeight, aCaption, false);
}

void TEBookRecordingControler::DoComboBox(int nWidth, int nHeight, const QString& aValues) {
  TEBookControler::DoComboBox(nWidth, nHeight, aValues);
  Record(TEBookCallKind::ComboBox, TEBookElement::ComboBox, nWidth, nHeight, aValues, false);
}

void TEBookRecordingControler::DoStringComboBox(int nWidth, int nHeight, const QString& st) {
  TEBookControler::DoStringComboBox(nWidth, nHeight, st);
  Record(TEBookCallKind::StringComboBox, TEBookElement::StringComboBox, nWidth, nHeight, st,
         false);
}

void TEBookRecordingControler::DoMemo(int nWidth, int nHeight, bool aStretchMode) {
  TEBookControler::DoMemo(nWidth, nHeight, aStretchMode);
  Record(TEBookCallKind::Memo, TEBookElement::Memo, nWidth, nHeight, QString(), aStretchMode);
}

void TEBookRecordingControler::DoButtonEdit(int nWidth, int nHeight) {
  TEBookControler::DoButtonEdit(nWidth, nHeight);
  Record(TEBookCallKind::ButtonEdit, TEBookElement::ButtonEdit, nWidth, nHeight, QString(),
         false);
}
