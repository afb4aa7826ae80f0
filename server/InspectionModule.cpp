// The remote data module "ICCMRM": the providers of the inspection data sets, with the
// status guard and the values the server keeps for itself (filing date, acceptance, officer,
// archive mark, page order from the catalogue, file sizes from the stored files).
#include "server/InspectionModule.h"

#include "server/AttachmentFiles.h"
#include "server/DataModule.h"
#include "server/Database.h"
#include "server/ReferenceTables.h"

namespace svr {

namespace {

using data::TFieldType;

QString U(const char* s) { return QString::fromUtf8(s); }

// Written by the client and compared against the stored row when it changes a row.
constexpr uint16_t kDefault = data::pfInUpdate | data::pfInWhere;
constexpr uint16_t kRequired = kDefault | data::pfRequired;
// Read back and compared when a row is changed, but written only by the server.
constexpr uint16_t kServers = data::pfInWhere;

// `size` is the field's length; the flags default to written-and-compared.
ProviderField& text(Provider& p, const char* name, int size, uint16_t flags = kDefault) {
  return p.field(U(name), TFieldType::ftString, size, flags);
}
// Precision and scale are set on the field; for example AREA(10, 3) holds up to ten digits, three
// of them after the point.
ProviderField& decimal(Provider& p, const char* name, int precision, int scale = 0, uint16_t flags = kDefault) {
  ProviderField& f = p.field(U(name), TFieldType::ftFMTBcd, scale, flags);
  f.precision = precision;
  f.scale = scale;
  return f;
}
ProviderField& stamp(Provider& p, const char* name, uint16_t flags = kDefault) {
  return p.field(U(name), TFieldType::ftSQLTimeStamp, 0, flags);
}
ProviderField& memo(Provider& p, const char* name, uint16_t flags = kDefault) {
  return p.field(U(name), TFieldType::ftMemo, 0, flags);
}
// A file's bytes: written, never compared (a change of a file is not checked against the
// stored one, which is then not even read).
ProviderField& blob(Provider& p, const char* name, qint64 maxBytes) {
  ProviderField& f = p.field(U(name), TFieldType::ftBlob, 0, data::pfInUpdate);
  f.maxBytes = maxBytes;
  return f;
}
// A field read from a join: shown, never written, located or filtered on.
ProviderField& looked(Provider& p, const char* name, TFieldType type, int size, const char* expr) {
  // Flags of 0 and a cleared column make the field come from `expr` (a join alias such as
  // C.CCMDISP) rather than from the provider's own table.
  ProviderField& f = p.field(U(name), type, size, 0);
  f.column.clear();
  f.expr = U(expr);
  return f;
}

std::shared_ptr<Provider> provider(const char* name, const char* table) {
  auto p = std::make_shared<Provider>();
  p->name = U(name);
  p->table = U(table);
  return p;
}

// Shared code lists: read-only, in a fixed order.
std::shared_ptr<Provider> sharedList(const char* name, const char* table, const char* orderBy) {
  auto p = provider(name, table);
  p->shared = true;
  p->readOnly = true;
  p->orderBy = U(orderBy);
  return p;
}

// A null reads as an empty string, so the holder checks compare nulls like empty text.
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The holder rule of filing: the user is the case's management-rights holder, whose user
// identifier is the last four characters of the holder's ID number followed by the name.
std::optional<QString> holderFiles(RowChange& c) {
  const QString id = textOf(c.value(U("MID")));
  // For example, MID ending in "6789" with MNAME "NAME" matches only the user whose identifier is
  // "6789NAME".
  if (id.right(4) + textOf(c.value(U("MNAME"))) == c.user.userId) return std::nullopt;
  return U("使用者必需是管理權人才可申報");
}

std::optional<QString> holderCancels(RowChange& c) {
  // Cancelling compares only the holder's name with the user's name, not the ID digits.
  if (textOf(c.value(U("MNAME"))) == c.user.userName) return std::nullopt;
  return U("使用者必需是管理權人才可取消掛件");
}

// Files and the attachment rows that name them belong to one user (server/AttachmentFiles.h).
const AttachmentFiles& inspectionFiles() {
  // Built once. Both file tables are listed, so ownership checks cover archived bytes as well as
  // live ones.
  static const AttachmentFiles a = [] {
    AttachmentFiles a;
    a.cases = U("CCM");
    a.caseKey = U("CCMID");
    a.caseOwner = U("IBUSERID");
    a.attachments = U("CCMATTS");
    a.attachmentKey = U("CCMATTSID");
    a.files = QStringList{U("CCMFILES"), U("_CCMFILES")};
    a.fileKey = U("CCMGUID");
    a.fileOwner = U("OWNERID");
    a.guard = CCMStatusGuard();
    a.noun = U("檔案");
    return a;
  }();
  return a;
}

// --- providers ------------------------------------------------------------------------------

std::shared_ptr<Provider> pagesProvider() {
  auto p = provider("pCCMPage", "CCMPAGE");
  // The left join keeps pages whose code is missing from the catalogue. Their null display numbers
  // sort first, and rowid keeps the insertion order among equals.
  p->joins = U("LEFT JOIN CCMCODE C ON C.CCMCODEID = M.CCMCODEID");
  p->orderBy = U("CAST(C.CCMDISP AS INTEGER), CAST(C.CCMSUBDISP AS INTEGER), M.rowid");
  text(*p, "CCMID", 38, kRequired);
  decimal(*p, "CCMCODEID", 2, 0, kRequired);
  memo(*p, "CCMDATA");
  p->key(U("CCMPAGEGUID"), TFieldType::ftString, 38);
  text(*p, "CCMPAGENOTE", 30);
  // the page's place in the book is the catalogue's
  looked(*p, "CCMDISP", TFieldType::ftFMTBcd, 0, "C.CCMDISP").precision = 3;
  looked(*p, "CCMSUBDISP", TFieldType::ftFMTBcd, 0, "C.CCMSUBDISP").precision = 1;
  p->rules << CCMStatusGuard().NestedRule();
  return p;
}

std::shared_ptr<Provider> attachmentsProvider() {
  auto p = provider("pCCMATTS", "CCMATTS");
  // Joining both file tables lets the size come from whichever one holds the bytes after
  // archiving.
  p->joins = U("LEFT JOIN CCMFILES F ON F.CCMGUID = M.CCMATTSID LEFT JOIN _CCMFILES H ON H.CCMGUID = M.CCMATTSID");
  p->orderBy = U("CAST(M.CCMSEQ AS INTEGER), M.rowid");
  p->key(U("CCMATTSID"), TFieldType::ftString, 38);
  text(*p, "CCMID", 38);
  decimal(*p, "CCMSEQ", 4);
  text(*p, "CCMATTSKIND", 2);
  text(*p, "FILENAME", 40);
  text(*p, "EXT", 10);
  // the size of the stored file, whatever the client wrote
  looked(*p, "XSIZE", TFieldType::ftFMTBcd, 0, "COALESCE(length(F.CCMFILE), length(H.CCMFILE))").precision = 10;
  // With flags 0, the client's YSIZE is neither written nor compared.
  decimal(*p, "YSIZE", 10, 0, 0);
  // A change must pass the case-status check and then the file-ownership check.
  p->rules << CCMStatusGuard().NestedRule() << inspectionFiles().AttachmentRule();
  return p;
}

std::shared_ptr<Provider> caseProvider() {
  auto p = provider("pCCM", "CCM");
  p->ownerColumn = U("IBUSERID");
  p->param(U("CCMID"), U("CCMID"));
  text(*p, "USERCCMID", 10);
  p->key(U("CCMID"), TFieldType::ftString, 38);
  text(*p, "MID", 13);
  text(*p, "MNAME", 40);
  stamp(*p, "MBIRTHDAY");
  text(*p, "MBORN", 10);
  text(*p, "MCADDR", 60);
  text(*p, "MHADDR", 60);
  text(*p, "MTEL", 20);
  text(*p, "MEMAIL", 30);
  text(*p, "MISMAIL", 1);
  text(*p, "MMOBIL", 12);
  text(*p, "SBMNAME", 60);
  text(*p, "SBMADDR", 100);
  decimal(*p, "BUFLOOR", 3);
  decimal(*p, "BDFLOOR", 3);
  text(*p, "CCMFLOOR", 30);
  text(*p, "USELIC", 25);
  decimal(*p, "AREA", 10, 3);
  text(*p, "USENAME", 60);
  text(*p, "USEREAL", 60);
  text(*p, "IDNO", 30);
  text(*p, "SKIND", 10);
  decimal(*p, "IYEAR", 4);
  text(*p, "ISEQ", 6);
  stamp(*p, "BDATE");
  stamp(*p, "EDATE");
  text(*p, "STATUS", 6);
  memo(*p, "FMETHOD");
  text(*p, "S103", 3);
  text(*p, "IBSTATUS", 6);
  text(*p, "IBUSERID", kCCMUserIdBytes);
  // The kServers fields come back in the comparison but are set only by the status guard's stamps
  // and the admin steps. USERNAME, with flags 0, is not even compared.
  memo(*p, "IBRESULT", kServers);
  text(*p, "M1ED", 1, kServers);
  text(*p, "M2ED", 1, kServers);
  text(*p, "USERID", 10, kServers);
  text(*p, "USERNAME", 8, 0);
  stamp(*p, "CDATE", kServers);
  stamp(*p, "ADATE", kServers);
  text(*p, "USERMAN", 8);
  text(*p, "USERTEL", 18);
  decimal(*p, "ISHISTORY", 1, 0, kServers);
  text(*p, "MCIDKIND", 8);
  text(*p, "MSEX", 2);
  memo(*p, "USERMEMO");
  decimal(*p, "ISSIM3", 1);
  // Pages and attachments are fetched as details of the case through CCMID.
  p->detail(U("qCCMPage"), pagesProvider(), {{U("CCMID"), U("CCMID")}});
  p->detail(U("qCCMATTS"), attachmentsProvider(), {{U("CCMID"), U("CCMID")}});
  p->rules << CCMStatusGuard().CaseRule();
  return p;
}

std::shared_ptr<Provider> listProvider() {
  auto p = provider("pCCMList", "CCM");
  p->ownerColumn = U("IBUSERID");
  p->whereText = true;
  p->joins = U("LEFT JOIN S103 S ON S.S103 = M.S103 "
               "LEFT JOIN USERS UB ON UB.USERID = M.IBUSERID "
               "LEFT JOIN USERS US ON US.USERID = M.IBSUBUSERID "
               "LEFT JOIN CCMCOMP C ON C.IBCOMPID = M.IBCOMPID");
  // cases being edited first, then the latest filed
  p->orderBy = U("M.CDATE IS NOT NULL, M.CDATE DESC, M.USERCCMID, M.CCMID");
  text(*p, "USERCCMID", 10);
  p->key(U("CCMID"), TFieldType::ftString, 38);
  text(*p, "IBSTATUS", 6);
  decimal(*p, "IYEAR", 4);
  text(*p, "ISEQ", 6);
  text(*p, "MNAME", 40);
  text(*p, "SBMNAME", 60);
  text(*p, "SBMADDR", 100);
  looked(*p, "S103NAME", TFieldType::ftString, 10, "S.S103NAME");
  text(*p, "STATUS", 6);
  memo(*p, "FMETHOD");
  decimal(*p, "BUFLOOR", 3);
  decimal(*p, "BDFLOOR", 3);
  text(*p, "CCMFLOOR", 30);
  stamp(*p, "CDATE", kServers);
  stamp(*p, "ADATE", kServers);
  memo(*p, "IBRESULT", kServers);
  text(*p, "IBSUBUSERID", 10, kServers);
  looked(*p, "IBSUBUSERNAME", TFieldType::ftString, 8, "US.USERNAME");
  text(*p, "IBUSERID", kCCMUserIdBytes);
  looked(*p, "IBUSERNAME", TFieldType::ftString, 8, "UB.USERNAME");
  text(*p, "IBCOMPID", 8, kServers);
  looked(*p, "IBCOMPNAME", TFieldType::ftString, 40, "C.IBCOMPNAME");
  text(*p, "USERNAME", 8, 0);
  text(*p, "USERID", 10, kServers);
  text(*p, "M1ED", 1, kServers);
  text(*p, "M2ED", 1, kServers);
  // The list deletes cases; it changes no status (filing goes through the case).
  StatusGuard guard = CCMStatusGuard();
  guard.transitions.clear();
  p->rules << guard.CaseRule();
  return p;
}

std::shared_ptr<Provider> filesProvider(const char* name, const char* table, bool archive) {
  auto p = provider(name, table);
  p->ownerColumn = U("OWNERID");
  // The archive is read-only and has no file rule; only the live table's changes are checked for
  // ownership.
  p->readOnly = archive;
  p->param(U("CCMGUID"), U("CCMGUID"));
  p->key(U("CCMGUID"), TFieldType::ftString, 38);
  blob(*p, "CCMFILE", kCCMMaxFileBytes);
  blob(*p, "CCMM1SIG", kCCMMaxSignatureBytes);
  blob(*p, "CCMM2SIG", kCCMMaxSignatureBytes);
  blob(*p, "CCMM3SIG", kCCMMaxSignatureBytes);
  if (!archive) p->rules << inspectionFiles().FileRule();
  return p;
}

std::shared_ptr<Provider> historyProvider() {
  auto p = provider("pCCMHistory", "CCMHISTORY");
  // History rows are visible only through cases whose IBUSERID is bound to the placeholder.
  p->scope = U("M.CCMID IN (SELECT CCMID FROM CCM WHERE IBUSERID = ?)");
  p->param(U("CCMID"), U("CCMID"));
  p->orderBy = U("M.BACKDATE");
  p->key(U("CCMID"), TFieldType::ftString, 38);
  // CCMID and BACKDATE together key a row, so one case can hold many returns.
  p->key(U("BACKDATE"), TFieldType::ftSQLTimeStamp);
  stamp(*p, "SENDDATE", kRequired);
  text(*p, "BACKUSER", 8);
  memo(*p, "BACKMEMO");
  // Returns are the bureau's; a user only records the cancelling of a filing.
  p->rules << [](RowChange& c) -> std::optional<QString> {
    // Only inserts whose memo is exactly 取消掛件 pass; return records come from the "admin ccm
    // return" step.
    if (c.kind != data::TUpdateKind::ukInsert) return U("退件記錄不能修改或刪除");
    if (textOf(c.value(U("BACKMEMO"))) != U("取消掛件")) return U("使用者只能記錄取消掛件");
    return std::nullopt;
  };
  return p;
}

std::shared_ptr<Provider> catalogueProvider(bool full) {
  // The short list carries only code and name. The full one adds display order, version, date and
  // memo, and both share the same ordering.
  auto p = sharedList(full ? "pCCMCode" : "pCCMCodeEx", "CCMCODE",
                      "CAST(M.CCMDISP AS INTEGER), CAST(M.CCMSUBDISP AS INTEGER), CAST(M.CCMCODEID AS INTEGER)");
  decimal(*p, "CCMCODEID", 2, 0, kRequired);
  text(*p, "CCMNAME", 40);
  if (!full) return p;
  decimal(*p, "CCMDISP", 3);
  decimal(*p, "CCMSUBDISP", 1);
  decimal(*p, "CCMVER", 3, 2);
  stamp(*p, "CCMDATE");
  memo(*p, "CCMMEMO");
  return p;
}

std::shared_ptr<Provider> attachmentKindsProvider() {
  auto p = sharedList("pCCMAttsKind", "CCMATTSKIND", "M.SEQ");
  text(*p, "CCMATTSKIND", 2, kRequired);
  text(*p, "CCMATTSKINDNAME", 10);
  return p;
}

std::shared_ptr<Provider> commonPagesProvider() {
  auto p = provider("pCCMCodeUser", "CCMCODEUSER");
  p->ownerColumn = U("USERID");
  p->param(U("CCMCODEID"), U("CCMCODEID"), TFieldType::ftFMTBcd);
  p->orderBy = U("M.PAGENAME, M.PAGEGUID");
  p->key(U("PAGEGUID"), TFieldType::ftString, 38);
  decimal(*p, "CCMCODEID", 2);
  text(*p, "USERID", kCCMUserIdBytes);
  text(*p, "PAGENAME", 60);
  stamp(*p, "UDATE", 0);
  p->rules << [](RowChange& c) -> std::optional<QString> {
    // UDATE is stamped by the server on inserts and updates, whatever the client sent.
    if (c.kind != data::TUpdateKind::ukDelete) c.set(U("UDATE"), ServerNow());
    return std::nullopt;
  };
  return p;
}

std::shared_ptr<Provider> commonPageValuesProvider() {
  auto p = provider("pCCMCodePage", "CCMCODEUSER");
  p->ownerColumn = U("USERID");
  p->param(U("PAGEGUID"), U("PAGEGUID"));
  p->key(U("PAGEGUID"), TFieldType::ftString, 38);
  memo(*p, "PAGEDATA");
  return p;
}

}  // namespace

// Cases are editable while 編輯中 or 已退件, and USERCCMID may change in any status. Filing from either
// editable status goes to 申報中, stamps CDATE now and clears IBRESULT, which drops a previous return
// reason. Cancelling from 申報中 or 待簽章 returns the case to 編輯中 and clears CDATE.
const StatusGuard& CCMStatusGuard() {
  static const StatusGuard guard = [] {
    StatusGuard g;
    g.field = U("IBSTATUS");
    g.editable = {ccm::Editing(), ccm::Returned()};
    g.initial = ccm::Editing();
    g.anyStatusFields = {U("USERCCMID")};
    StatusTransition filing;
    filing.from = {ccm::Editing(), ccm::Returned()};
    filing.to = ccm::Filed();
    filing.check = holderFiles;
    filing.stamp = [](RowChange& c) {
      c.set(U("CDATE"), ServerNow());
      c.set(U("IBRESULT"), QVariant());
    };
    StatusTransition cancelling;
    cancelling.from = {ccm::Filed(), ccm::AwaitingSignature()};
    cancelling.to = ccm::Editing();
    cancelling.with = {U("CDATE")};
    cancelling.check = holderCancels;
    cancelling.stamp = [](RowChange& c) { c.set(U("CDATE"), QVariant()); };
    g.transitions = {filing, cancelling};
    return g;
  }();
  return guard;
}

void RegisterInspectionModule(Dispatcher& d, Database& db) {
  auto m = std::make_shared<DataModule>(QStringLiteral("ICCMRM"));
  const std::shared_ptr<Provider> cases = caseProvider();
  const std::shared_ptr<Provider> list = listProvider();
  list->wholeRead = cases;  // a case the list changes is read whole by the case provider
  m->add(cases);
  m->add(SquadsProvider());
  m->add(list);
  m->add(filesProvider("pCCMFiles", "CCMFILES", false));
  m->add(catalogueProvider(false));
  m->add(attachmentKindsProvider());
  // The archived bytes are served under their own read-only provider name, beside the live files.
  m->add(filesProvider("p_CCMFiles", "_CCMFILES", true));
  m->add(historyProvider());
  m->add(catalogueProvider(true));
  m->add(commonPagesProvider());
  m->add(commonPageValuesProvider());
  RegisterDataModule(d, db, m);
}

// Bundles the schema, the module, the admin steps and the start-up housekeeping into one server
// part.
ServerPart InspectionPart() {
  ServerPart p;
  p.schema = InspectionSchema();
  p.serve = RegisterInspectionModule;
  p.admin = AddInspectionAdminSteps;
  p.start = InspectionStart;
  return p;
}

}  // namespace svr
