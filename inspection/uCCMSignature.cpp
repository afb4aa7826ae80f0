/*
 * Files a case by loading it afresh on its own connection, checking it, storing the
 * server-rendered declaration as an attachment, and marking it filed. AfterConstruction must run
 * first, since it creates the data sets every other method uses. Callers then use DoCheckValid
 * (status, completeness problems, confirmation) before Execute. The file data set is linked to the
 * attachment data set's current row, so the attachment cursor decides which file row is open.
 * FileDeclaration applies the file first and the case only once the file has been stored.
 */
#include "inspection/uCCMSignature.h"

#include <cmath>

#include "inspection/uCCMStatus.h"
#include "inspection/uEBook.h"
#include "lib/uDialog.h"
#include "lib/uGUID.h"
#include "platform/text/Exception.h"
#include "shell/uMain.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

const QString kCCMFilingStatusChanged = U("單況已改變,無法申報掛件");
const QString kCCMDeclarationMissing = U("檢修申報申請書未產生,請重新簽章");
const QString kCCMDeclarationUploadFailed = U("檢修申報書上傳失敗,請重新申報簽章");
const QString kCCMFilingQuestion =
    U("是否已使用申報書預覽功能開啟檔案") + QLatin1Char('\n') + U("查看申報書內容並確認內容無錯誤 ?");
const QString kCCMFilingQuestionCaption = U("申報前確認事項");
const QString kCCMDeclarationKind = U("00");
const QString kCCMDeclarationFileName = U("檢修申報申請書");
const QString kCCMDeclarationExt = U("pdf");

TCCMSignature::TCCMSignature(const QString& aCCMID) : QObject(nullptr), FCCMID(aCCMID) {}

void TCCMSignature::AfterConstruction() {
  // Without a main window there is no message or channel to connect through, so loading fails with
  // an exception.
  if (!MainForm) throw Exception(U("尚未登入,無法申報掛件"));
  MainForm->SignedInUser();
  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdCCM = ui::create<TCCMCDS>(oCon);
  cdCCMPage = ui::create<TCCMPageCDSEx>(static_cast<TBaseGenCDS*>(cdCCM), cdCCM->qCCMPage);
  cdCCMAtts = ui::create<TCCMATTSCDS>(static_cast<TBaseGenCDS*>(cdCCM), cdCCM->qCCMATTS);
  cdCCMFiles = ui::create<TCCMFilesCDS>(oCon);
  // Links CCMATTSID to CCMGUID, so the file rows shown are those of the attachment row that is
  // current.
  cdCCMFiles->LinkToMaster(cdCCMAtts->NewDataSource(), {cdCCMAtts->CCMATTSID}, {cdCCMFiles->CCMGUID}, 0);
  cdCCM->ParamCCMID->SetAsString(FCCMID);
  cdCCM->Open();
}

void TCCMSignature::CheckStatus() const {
  // A case no longer there reads as an empty status.
  if (!decl::StatusIs(cdCCM->IBSTATUS, ccm::kStatusEditing) && !decl::StatusIs(cdCCM->IBSTATUS, ccm::kStatusReturned))
    throw Exception(kCCMFilingStatusChanged);
}

QStringList TCCMSignature::Problems(const QString& aUserID) const {
  QStringList out;
  // A field counts as missing when its text is empty.
  auto missing = [&out](const data::TField* f, const char* line) {
    if (f->AsString().isEmpty()) out << U(line);
  };
  missing(cdCCM->MNAME, "未輸入管理權人");
  missing(cdCCM->MCADDR, "未輸入管理權人通訊地址");
  missing(cdCCM->MHADDR, "未輸入管理權人戶籍地址");
  missing(cdCCM->USELIC, "未輸入使用執照字號");
  // the whole square metres: 0.5 is no area
  if (std::trunc(cdCCM->AREA->IsNull() ? 0.0 : cdCCM->AREA->AsFloat()) == 0) out << U("未輸入樓地板面積");
  missing(cdCCM->USENAME, "未輸入使用執照用途");
  missing(cdCCM->USEREAL, "未輸入實際用途");
  missing(cdCCM->SBMNAME, "未輸入場所名稱");
  missing(cdCCM->SBMADDR, "未輸入場所地址");
  // A null year, or any year of 2000 or less, is reported as not a correct Western year.
  if ((cdCCM->IYEAR->IsNull() ? 0.0 : cdCCM->IYEAR->AsFloat()) <= 2000)
    out << U("未輸入正確申報年度(請使用西元年)");
  missing(cdCCM->ISEQ, "未輸入申報期別");
  if (cdCCM->BDATE->IsNull()) out << U("未輸入檢修日期-起");
  if (cdCCM->EDATE->IsNull()) out << U("未輸入檢修日期-迄");
  missing(cdCCM->STATUS, "未輸入檢修結果");
  missing(cdCCM->S103, "未輸入申報分隊");
  // the holder's user identifier: the last four characters of the ID number and the name
  if (cdCCM->MID->AsString().right(4) + cdCCM->MNAME->AsString() != aUserID)
    out << U("使用者必需是管理權人才可申報");

  if (cdCCMPage->IsEmpty()) {
    out << U("未有任何消防設備概要表");
  } else {
    // Each page whose trimmed value data is empty is reported, named by its page name and note.
    // The cursor is rewound afterwards.
    for (cdCCMPage->First(); !cdCCMPage->Eof(); cdCCMPage->Next())
      if (ebook::trimValue(cdCCMPage->CCMDATA->AsString()).isEmpty())
        out << U("消防設備概要表:") + cdCCMPage->CCMPAGENAME->AsString() +
                   cdCCMPage->CCMPAGENOTE->AsString().trimmed() + U("有內容未輸入");
    cdCCMPage->First();
  }

  if (cdCCMAtts->IsEmpty()) out << U("未有任何附件上傳");
  bool plan = false;
  QStringList unset;
  for (cdCCMAtts->First(); !cdCCMAtts->Eof(); cdCCMAtts->Next()) {
    const QString kind = cdCCMAtts->CCMATTSKIND->AsString();
    // An attachment of kind "31" counts as the floor plan. With no attachments at all, both the
    // no-attachment and no-plan messages appear.
    plan = plan || kind == QLatin1String("31");
    if (kind.trimmed().isEmpty()) unset << U("附件") + cdCCMAtts->FILENAME->AsString() + U("未設定附件類別");
  }
  cdCCMAtts->First();
  if (!plan) out << U("未有平面圖附件，請注意是否未請設定附件類別");
  // Attachments without a kind are collected during the loop and listed last, after the plan
  // check.
  out << unset;
  return out;
}

bool TCCMSignature::DoCheckValid() {
  CheckStatus();
  const QStringList problems = Problems(MainForm->SignedInUser().UserID());
  if (!problems.isEmpty()) {
    ShowMessageMemo(problems.join(QLatin1Char('\n')));
    return false;
  }
  return AskConfirm(kCCMFilingQuestion, false, kCCMFilingQuestionCaption);
}

bool TCCMSignature::Execute() {
  // Errors reach the caller as exceptions, so false is never returned.
  FileDeclaration();
  return true;
}

void TCCMSignature::FileDeclaration() {
  // The document is attached before the status changes, so a failed render throws before the case
  // is edited.
  AttachDeclarationPdf();
  cdCCM->Edit();
  // IBRESULT is cleared as the status is set to filed.
  cdCCM->IBRESULT->Clear();
  cdCCM->IBSTATUS->SetAsString(ccm::kStatusFiled);
  cdCCM->Post();
  // The document first: a case filed without it would be a declaration the bureau cannot read.
  if (cdCCMFiles->ApplyUpdates(0) > 0) {
    // When the file upload reports errors, the case's changes are not applied, so the server keeps
    // the old status.
    ShowMessageMemo(kCCMDeclarationUploadFailed);
    return;
  }
  // the new attachment row travels in the case's change log
  cdCCM->ApplyUpdates(0);
}

void TCCMSignature::AttachDeclarationPdf() {
  // The server renders the declaration; an empty result means no document was produced.
  const QByteArray pdf = CGLibrary::CoCGService::Create(MainForm->ROMessage.get(), MainForm->ROChannel.get())
                             ->PrintCCM(cdCCM->CCMID->AsString());
  if (pdf.isEmpty()) throw Exception(kCCMDeclarationMissing);
  bool found = false;
  // Looks for the sequence-0 row and leaves the cursor on it. Otherwise the cursor ends at Eof and
  // a new row is appended, so the linked file data set follows that row either way.
  for (cdCCMAtts->First(); !found && !cdCCMAtts->Eof();) {
    if (!cdCCMAtts->CCMSEQ->IsNull() && cdCCMAtts->CCMSEQ->AsInteger() == 0)
      found = true;
    else
      cdCCMAtts->Next();
  }
  if (!found) {
    cdCCMAtts->Append();
    cdCCMAtts->CCMATTSID->SetAsString(NewGUIDString());
    cdCCMAtts->CCMID->SetAsString(cdCCM->CCMID->AsString());
    cdCCMAtts->CCMSEQ->SetAsInteger(0);
    cdCCMAtts->CCMATTSKIND->SetAsString(kCCMDeclarationKind);
    cdCCMAtts->FILENAME->SetAsString(kCCMDeclarationFileName);
    cdCCMAtts->EXT->SetAsString(kCCMDeclarationExt);
    cdCCMAtts->Post();
  }
  // the file row follows the document's attachment row
  cdCCMFiles->Open();
  // An existing file row is overwritten, so refiling replaces the earlier document rather than
  // adding a second one.
  if (cdCCMFiles->IsEmpty())
    cdCCMFiles->Append();
  else
    cdCCMFiles->Edit();
  cdCCMFiles->CCMFILE->SetAsBytes(pdf);
  cdCCMFiles->Post();
}
