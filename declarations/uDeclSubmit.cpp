/*
 * Checks a case before submission, confirms it with the user and marks the list row as submitted.
 * The checks read the case's detail data sets and collect one message per problem. ConfirmSubmit
 * either shows those messages or asks the question, and only then does StampSubmitted write the
 * status, time and cleared result and send them to the server. On a refusal or an exception,
 * StampSubmitted puts the row's earlier values back.
 */
#include "declarations/uDeclSubmit.h"

#include "declarations/uCGMRM_CDS.h"
#include "declarations/uCHMRM_CDS.h"
#include "declarations/uDeclStatus.h"
#include "lib/uDateUtil.h"
#include "lib/uDialog.h"

#include <memory>

namespace {

// The message joins "未輸入" and the field's display label, so it follows whatever label the field
// carries.
QString Missing(const data::TField* aField) { return QStringLiteral("未輸入") + aField->DisplayLabel(); }

// An unset date reads as 0 too.
bool DateEmpty(const data::TField* aField) { return aField->AsDateTime() == 0; }

// "附件:" + name + "上傳失敗,請刪除後重新上傳" for every attachment whose size is 0 or less,
// in list order; the cursor comes back to the row it was on.
void CheckAttachmentSizes(TServerGenCDS* aAtts, data::TField* aName, data::TField* aSize, QStringList& aOut) {
  // An empty list needs no walk, and the caller adds its own "未有任何上傳附件" message for that case.
  if (aAtts->IsEmpty()) return;
  const data::TBookmark here = aAtts->Bookmark();
  // Controls stay disabled while the cursor walks the rows and are enabled again only after the
  // bookmark has moved it back.
  aAtts->DisableControls();
  for (aAtts->First(); !aAtts->Eof(); aAtts->Next())
    if (aSize->AsInteger() <= 0)
      aOut << QStringLiteral("附件:") + aName->AsString() + QStringLiteral("上傳失敗,請刪除後重新上傳");
  aAtts->SetBookmark(here);
  aAtts->EnableControls();
}

// The data sets of one list-path step, freed when it ends.
struct DestroyCDS {
  void operator()(TServerGenCDS* c) const { ui::destroy(c); }
};
template <class T>
using StepCDS = std::unique_ptr<T, DestroyCDS>;

}  // namespace

QStringList CGMSubmitChecks(TCGMCDS* aCase, TCGMManCDS* aMan, TCGMFire2CDS* aDrill, TCGMAttsCDS* aAtts) {
  QStringList out;
  const int kind = aCase->CGMKIND->AsInteger();
  // Name, address and the drill's half-year are taken as they stand: blanks pass.
  if (aCase->S203->AsString().isEmpty()) out << QStringLiteral("未輸入申請分隊");
  if (aCase->CGMNAME->AsString().isEmpty()) out << QStringLiteral("未輸入場所名稱");
  if (aCase->CGMADDR->AsString().isEmpty()) out << QStringLiteral("未輸入場所地址");
  // The manager is required for an appointment only, not for a re-training.
  if (kind & cgmManager) {
    if (DateEmpty(aMan->UDATE)) out << Missing(aMan->UDATE);
    if (aMan->UID->AsString().trimmed().isEmpty()) out << Missing(aMan->UID);
    if (aMan->UNAME->AsString().trimmed().isEmpty()) out << Missing(aMan->UNAME);
  }
  if ((kind & (cgmPlan | cgmConstruction)) && DateEmpty(aCase->FDATE)) out << Missing(aCase->FDATE);
  // The drill is required for the results report only, not for the advance report.
  if (kind & cgmDrill) {
    // A year of 2000 or less counts as missing, and this includes the 0 that an unset year reads
    // as.
    if (aDrill->TYEAR->AsInteger() <= 2000) out << Missing(aDrill->TYEAR);
    if (aDrill->TSEQ->AsString().isEmpty()) out << Missing(aDrill->TSEQ);
    if (DateEmpty(aDrill->TDATE)) out << Missing(aDrill->TDATE);
  }
  // An empty list and a failed upload are reported separately, so both messages can appear.
  if (aAtts->IsEmpty()) out << QStringLiteral("未有任何上傳附件");
  CheckAttachmentSizes(aAtts, aAtts->CGMATTSNAME, aAtts->CGMFILESIZE, out);
  return out;
}

QStringList CHMSubmitChecks(TCHMCDS* aCase, TCHMManCDS* aMan, TCHMAttsCDS* aAtts) {
  QStringList out;
  const int kind = aCase->CHMKIND->AsInteger();
  // The squad's name, not its code: a squad chosen but not yet named by the server is missing.
  if (aCase->S203NAME->AsString().isEmpty()) out << QStringLiteral("未輸入申請分隊");
  if (aCase->CHMNAME->AsString().trimmed().isEmpty()) out << QStringLiteral("未輸入場所名稱");
  if (aCase->CHMADDR->AsString().trimmed().isEmpty()) out << QStringLiteral("未輸入場所地址");
  // The supervisor is required for an appointment and for a re-training.
  if (kind & (chmSupervisor | chmRetraining)) {
    if (DateEmpty(aMan->UDATE)) out << Missing(aMan->UDATE);
    if (aMan->UID->AsString().trimmed().isEmpty()) out << Missing(aMan->UID);
    if (aMan->UNAME->AsString().trimmed().isEmpty()) out << Missing(aMan->UNAME);
  }
  if ((kind & (chmPlan | chmConstruction)) && DateEmpty(aCase->FDATE)) out << Missing(aCase->FDATE);
  // One year message serves all three year-bearing kinds, even when several of them are set.
  if ((kind & (chmDrill | chmDrillAdvance | chmSelfCheck)) && aCase->LYEAR->AsString().isEmpty())
    out << QStringLiteral("未輸入申請年度");
  if (kind & (chmDrill | chmDrillAdvance)) {
    if (aCase->LSEQ->AsString().isEmpty()) out << Missing(aCase->LSEQ);
    if (DateEmpty(aCase->TDATE)) out << Missing(aCase->TDATE);
  }
  if (kind & chmSelfCheck) {
    if (aCase->LMONTH->AsString().isEmpty()) out << Missing(aCase->LMONTH);
    if (DateEmpty(aCase->SDATE)) out << Missing(aCase->SDATE);
  }
  if (aAtts->IsEmpty()) out << QStringLiteral("未有任何上傳附件");
  CheckAttachmentSizes(aAtts, aAtts->CHMATTSNAME, aAtts->CHMFILESIZE, out);
  return out;
}

bool StampSubmitted(TServerGenCDS* aCDS, data::TField* aKey, data::TStringField* aStatus,
                    data::TSQLTimeStampField* aDate, data::TField* aResult) {
  // The old values are taken before the edit so that takeBack can restore them after a refusal or
  // an exception.
  const QString key = aKey->AsString();
  const QVariant status = aStatus->Value(), date = aDate->Value();
  const QVariant result = aResult ? aResult->Value() : QVariant();
  auto takeBack = [&] {
    // The row is found again by its key instead of relying on the cursor; if the row is no longer
    // there, nothing is restored.
    if (!aCDS->Locate(aKey->FieldName(), key)) return;
    aCDS->Edit();
    aStatus->SetValue(status);
    aDate->SetValue(date);
    if (aResult) aResult->SetValue(result);
    aCDS->Post();
  };
  aCDS->Edit();
  aStatus->SetAsString(decl::kStatusApplied);
  aDate->SetAsSQLTimeStamp(LocalSQLTimeStamp(false));
  if (aResult) aResult->Clear();
  aCDS->Post();
  int refused = 0;
  try {
    // The result counts the refused changes; any count above zero is treated as a refusal.
    refused = aCDS->ApplyUpdates(0);
  } catch (...) {
    takeBack();
    // The exception is rethrown after the restore, so the caller sees the failure while the list
    // still shows the old status.
    throw;
  }
  if (refused > 0) takeBack();
  return refused == 0;
}

bool ConfirmSubmit(const QStringList& aProblems) {
  if (!aProblems.isEmpty()) {
    // The problems are listed one per line, followed by kSubmitFixLine, and no question is asked.
    ShowMessageMemo((aProblems + QStringList{kSubmitFixLine}).join(QLatin1Char('\n')));
    return false;
  }
  return AskConfirm(kSubmitQuestion, true, QStringLiteral("請確認"));
}

bool CGMSubmitFromList(TCGMRMDataSnapConnection* aCon, TCGMListCDS* aList) {
  QStringList problems;
  {
    StepCDS<TCGMCDSEx> cds(ui::create<TCGMCDSEx>(aCon));
    cds->ParamCGMID->SetAsString(aList->CGMID->AsString());
    auto* man = ui::create<TCGMManCDS>(cds.get(), cds->qCGMMan);
    auto* drill = ui::create<TCGMFire2CDS>(cds.get(), cds->qCGMFire2);
    auto* atts = ui::create<TCGMAttsCDS>(cds.get(), cds->qCGMAtts);
    cds->Open();
    problems = CGMSubmitChecks(cds.get(), man, drill, atts);
  }
  if (!ConfirmSubmit(problems)) return false;
  // The stamp goes onto the list row, not the detail data set that the checks read.
  return StampSubmitted(aList, aList->CGMID, aList->CGMSTATUS, aList->CGADATE, aList->CGMRESULT);
}

bool CHMSubmitFromList(TCHMRMDataSnapConnection* aCon, TCHMListCDS* aList) {
  QStringList problems;
  {
    StepCDS<TCHMCDSEx> cds(ui::create<TCHMCDSEx>(aCon));
    cds->ParamCHMID->SetAsString(aList->CHMID->AsString());
    auto* man = ui::create<TCHMManCDS>(cds.get(), cds->qCHMMan);
    auto* atts = ui::create<TCHMAttsCDS>(cds.get(), cds->qCHMAtts);
    cds->Open();
    problems = CHMSubmitChecks(cds.get(), man, atts);
  }
  if (!ConfirmSubmit(problems)) return false;
  return StampSubmitted(aList, aList->CHMID, aList->CHMSTATUS, aList->CHADATE, aList->CHMRESULT);
}
