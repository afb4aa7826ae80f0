/*
 * Lays out one inspection page kind through a controller whose MakeControl override turns each
 * editor call into a text line. BookDumpLines fetches the kind's class, creates a page from it and
 * loads that page into a DumpControler, then returns the lines it collected. The lines come out in
 * the order the calls arrive.
 */
#include "tools/BookDump.h"

#include "inspection/uCCMBook.h"
#include "inspection/uEBookPlace.h"

namespace {

QString OperationName(TEBookElement aElement) {
  switch (aElement) {
    case TEBookElement::FullEditText: return QStringLiteral("FullEditText");
    case TEBookElement::EditText: return QStringLiteral("EditText");
    case TEBookElement::CheckBox: return QStringLiteral("CheckBox");
    case TEBookElement::ComboBox: return QStringLiteral("ComboBox");
    case TEBookElement::StringComboBox: return QStringLiteral("StringComboBox");
    case TEBookElement::Memo: return QStringLiteral("Memo");
    case TEBookElement::ButtonEdit: return QStringLiteral("ButtonEdit");
    // Any element other than the seven named operations gives an empty name, so that field of the
    // line is blank.
    default: return QString();
  }
}

class DumpControler : public TEBookPlacingControler {
 public:
  explicit DumpControler(int aKind) : TEBookPlacingControler(QString(), TEBookPlaceMode::Edit), FKind(aKind) {}
  QStringList Lines;

 protected:
  void MakeControl(const TEBookElementCall& aCall) override {
    // Calls numbered zero or below are left out of the dump.
    if (aCall.Seq <= 0) return;
    Lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(FKind)
                     .arg(aCall.Seq)
                     .arg(OperationName(aCall.Element))
                     .arg(aCall.Width)
                     .arg(aCall.Rows));
  }

 private:
  int FKind;
};

}  // namespace

QStringList BookDumpLines(int aKind) {
  const TCCMBookClass& cls = GetCCMBookClass(aKind);
  DumpControler c(aKind);
  c.LoadEBook(cls.Create(nullptr, nullptr, nullptr));
  return c.Lines;
}
