/*
 * Describes a family's data module for clients and wires it into the server. DeclGuard builds one
 * status guard, and every writable provider shares it: the case list, the case with its manager,
 * extra and attachment details, and the blob table. A read-only provider covers archived blobs
 * when the family keeps them, and other read-only providers serve receipts and reference lists.
 * DeclPart ties the family's migrations, this module, the admin steps, the demo cases and the
 * start-up blob purge to one ServerPart. FileColumnLast and PurgeOrphanBlobs maintain the blob
 * table that the attachment rules rely on.
 */
#include "server/DeclCases.h"

#include "server/AttachmentFiles.h"
#include "server/DataModule.h"
#include "server/Database.h"
#include "server/ReferenceTables.h"

namespace svr {

using data::TFieldType;
using data::TUpdateKind;

namespace {

// A field written on update and also compared when locating the row to change.
constexpr uint16_t kDefault = data::pfInUpdate | data::pfInWhere;
// Written only by the bureau's steps: compared when a row is located, never written by a user.
constexpr uint16_t kServerOnly = data::pfInWhere;

// Null reads as the empty string, so rules treat a null value and an empty value the same way.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A field read from elsewhere: never written, located or filtered on.
ProviderField& computed(Provider& p, const QString& name, TFieldType type, int size, const QString& expr) {
  ProviderField& f = p.field(name, type, size, 0);
  f.column.clear();
  f.expr = expr;
  return f;
}

ProviderField& decimal(Provider& p, const QString& name, int digits, uint16_t flags = kDefault) {
  ProviderField& f = p.field(name, TFieldType::ftFMTBcd, 0, flags);
  f.precision = digits;
  return f;
}

ProviderField& stamp(Provider& p, const QString& name, uint16_t flags = kDefault) {
  return p.field(name, TFieldType::ftSQLTimeStamp, 0, flags);
}

// The fields the list and the case share, up to the case's name, address and holder.
void caseHead(const DeclFamily& f, Provider& p) {
  // A key of 38 characters holds a braced GUID: 32 hex digits, 4 hyphens and 2 braces.
  p.key(f.key(), TFieldType::ftString, 38);
  p.field(f.status(), TFieldType::ftString, 6);
  decimal(p, f.n("MKIND"), f.kindDigits);
  stamp(p, f.n("ADATE"), kServerOnly);  // stamped when the case is submitted
  p.field(f.n("MNAME"), TFieldType::ftString, 60);
  p.field(f.n("MADDR"), TFieldType::ftString, 60);
  p.field(f.n("MMAN"), TFieldType::ftString, 8);
}

// The return reason is the bureau's text: a user may only clear it, as submitting does.
RowRule resultRule(const QString& field) {
  return [field](RowChange& c) -> std::optional<QString> {
    if (c.kind == TUpdateKind::ukDelete || !c.changes(field) || text(c.value(field)).isEmpty()) return std::nullopt;
    return QStringLiteral("退件理由由消防局填寫,申請人只能清除");
  };
}

// A squad chosen without its name gets the name from the squad list.
RowRule squadNameRule() {
  return [](RowChange& c) -> std::optional<QString> {
    if (c.kind == TUpdateKind::ukDelete || !c.changes(QStringLiteral("S203")) ||
        c.changes(QStringLiteral("S203NAME")))
      return std::nullopt;
    const QString squad = text(c.value(QStringLiteral("S203")));
    c.set(QStringLiteral("S203NAME"), squad.isEmpty() ? QVariant() : SquadName(c.db, squad));
    return std::nullopt;
  };
}

// Blobs and the attachment rows that name them belong to one user (server/AttachmentFiles.h).
AttachmentFiles declFiles(const DeclFamily& f, const StatusGuard& guard) {
  AttachmentFiles a;
  a.cases = f.caseTable();
  a.caseKey = f.key();
  a.caseOwner = QStringLiteral("CGUSERID");
  a.attachments = f.n("MATTS");
  a.attachmentKey = f.n("MATTSGUID");
  a.files = QStringList{f.n("MFILES")};
  if (f.archivedFiles) a.files << QStringLiteral("H_") + f.n("MFILES");
  a.fileKey = f.n("MATTSGUID");
  a.fileOwner = QStringLiteral("CGUSERID");
  a.guard = guard;
  a.noun = QStringLiteral("附件");
  return a;
}

// A correlated subquery giving the blob's length for the attachment row M. When archiving has
// moved the blob, the live lookup returns null, and COALESCE takes the history table's length
// instead.
QString blobSizeExpr(const DeclFamily& f) {
  QString e = QStringLiteral("(SELECT length(F.%1) FROM %2 F WHERE F.%3 = M.%3)")
                  .arg(f.n("MFILE"), f.n("MFILES"), f.n("MATTSGUID"));
  if (f.archivedFiles)
    e = QStringLiteral("COALESCE(%1, (SELECT length(H.%2) FROM H_%3 H WHERE H.%4 = M.%4))")
            .arg(e, f.n("MFILE"), f.n("MFILES"), f.n("MATTSGUID"));
  return e;
}

// The list has no squad and no details. It sorts newest first and uses the key to break ties
// between equal creation times.
std::shared_ptr<Provider> listProvider(const DeclFamily& f, const StatusGuard& guard) {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("p%1List").arg(f.n("M"));
  p->table = f.caseTable();
  p->ownerColumn = QStringLiteral("CGUSERID");
  p->whereText = true;
  p->orderBy = QStringLiteral("M.CREATED DESC, M.%1").arg(f.key());
  caseHead(f, *p);
  stamp(*p, f.n("RDATE"), kServerOnly);
  // The memo and the return reason are written on update but never compared when locating a row.
  p->field(f.n("MMEMO"), TFieldType::ftMemo, 0, data::pfInUpdate);
  p->field(QStringLiteral("CGUSERID"), TFieldType::ftString, 31);
  p->field(f.n("MRESULT"), TFieldType::ftMemo, 0, data::pfInUpdate);
  // The guard's case rule runs first; resultRule then limits what a user may do to MRESULT.
  p->rules = {guard.CaseRule(), resultRule(f.n("MRESULT"))};
  return p;
}

// A detail provider with no owner column of its own; its only rule is the guard's nested rule.
std::shared_ptr<Provider> nested(const QString& name, const QString& table, const StatusGuard& guard) {
  auto p = std::make_shared<Provider>();
  p->name = name;
  p->table = table;
  p->rules = {guard.NestedRule()};
  return p;
}

std::shared_ptr<Provider> managerProvider(const DeclFamily& f, const StatusGuard& guard) {
  auto p = nested(QStringLiteral("p%1Man").arg(f.n("M")), f.n("MMAN"), guard);
  p->key(f.key(), TFieldType::ftString, 38);
  stamp(*p, QStringLiteral("UDATE"));
  p->field(QStringLiteral("UID"), TFieldType::ftString, 10);
  p->field(QStringLiteral("UNAME"), TFieldType::ftString, 8);
  p->field(QStringLiteral("UJOBS"), TFieldType::ftString, 10);
  stamp(*p, QStringLiteral("PASSDATE"));
  if (f.managerExtras) f.managerExtras(*p);
  return p;
}

std::shared_ptr<Provider> attachmentProvider(const DeclFamily& f, const StatusGuard& guard) {
  auto p = nested(QStringLiteral("p%1Atts").arg(f.n("M")), f.n("MATTS"), guard);
  // ROWID order returns the attachments in the order they were inserted.
  p->orderBy = QStringLiteral("M.ROWID");
  p->key(f.n("MATTSGUID"), TFieldType::ftString, 38);
  p->field(f.key(), TFieldType::ftString, 38);
  p->field(f.n("MATTSNAME"), TFieldType::ftString, 60);
  // MFILESIZE and YSIZE use the same expression, so both always show the same size.
  computed(*p, f.n("MFILESIZE"), TFieldType::ftInteger, 0, blobSizeExpr(f));
  if (f.ySize) computed(*p, QStringLiteral("YSIZE"), TFieldType::ftInteger, 0, blobSizeExpr(f));
  p->rules << declFiles(f, guard).AttachmentRule();
  return p;
}

std::shared_ptr<Provider> caseProvider(const DeclFamily& f, const StatusGuard& guard) {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("p%1").arg(f.n("M"));
  p->table = f.caseTable();
  p->ownerColumn = QStringLiteral("CGUSERID");
  p->param(f.key(), f.key());
  caseHead(f, *p);
  p->field(QStringLiteral("S203"), TFieldType::ftString, 3);
  if (f.squadNameStored)
    p->field(QStringLiteral("S203NAME"), TFieldType::ftString, 10);
  else
    computed(*p, QStringLiteral("S203NAME"), TFieldType::ftString, 10,
             QStringLiteral("(SELECT S.S103NAME FROM S103 S WHERE S.S103 = M.S203)"));
  stamp(*p, f.n("RDATE"), kServerOnly);
  p->field(f.n("MMEMO"), TFieldType::ftMemo, 0, data::pfInUpdate);
  p->field(QStringLiteral("CGUSERID"), TFieldType::ftString, 31);
  stamp(*p, QStringLiteral("FDATE"));
  if (f.caseExtras) f.caseExtras(*p);
  // Each detail is linked to the case by the case key. The manager is placed first, then the
  // family's extra details, then the attachments.
  const QList<QPair<QString, QString>> link = {{f.key(), f.key()}};
  p->detail(QStringLiteral("q%1Man").arg(f.n("M")), managerProvider(f, guard), link);
  if (f.nestedExtras) f.nestedExtras(*p, guard);
  p->detail(QStringLiteral("q%1Atts").arg(f.n("M")), attachmentProvider(f, guard), link);
  p->rules = {guard.CaseRule()};
  // The squad-name rule runs after the guard, so it only fills the name on changes the guard has
  // let through.
  if (f.squadNameStored) p->rules << squadNameRule();
  return p;
}

// A read-only provider gets no file rule; the writable one checks each blob through the attachment
// rules.
std::shared_ptr<Provider> filesProvider(const DeclFamily& f, const StatusGuard& guard, const QString& name,
                                        const QString& table, bool readOnly) {
  auto p = std::make_shared<Provider>();
  p->name = name;
  p->table = table;
  p->ownerColumn = QStringLiteral("CGUSERID");
  p->readOnly = readOnly;
  p->param(f.n("MATTSGUID"), f.n("MATTSGUID"));
  p->key(f.n("MATTSGUID"), TFieldType::ftString, 38);
  // The upload limit comes from the family's maxFileBytes.
  p->field(f.n("MFILE"), TFieldType::ftBlob, 0, data::pfInUpdate).maxBytes = f.maxFileBytes;
  if (!readOnly) p->rules = {declFiles(f, guard).FileRule()};
  return p;
}

std::shared_ptr<Provider> receiptProvider(const DeclFamily& f) {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("p%1").arg(f.n("R"));
  p->table = f.n("R");
  p->readOnly = true;
  // Keeps only receipts whose case row has the CGUSERID bound to this placeholder.
  p->scope = QStringLiteral("M.%1 IN (SELECT C.%1 FROM %2 C WHERE C.CGUSERID = ?)").arg(f.key(), f.caseTable());
  p->param(f.key(), f.key());
  // The receipt number has seven digits and must be present.
  decimal(*p, f.n("RNO"), 7, kDefault | data::pfRequired);
  p->field(QStringLiteral("USERNAME"), TFieldType::ftString, 8);
  stamp(*p, f.n("ADATE"));
  stamp(*p, f.n("RDATE"));
  p->field(QStringLiteral("S203NAME"), TFieldType::ftString, 10);
  return p;
}

}  // namespace

// Bit i of the mask selects kinds[i]. With kinds A, B, C, a mask of 5 (bits 0 and 2) gives "A、C".
// Bits beyond the list are ignored, and 0 gives an empty string.
QString DeclFamily::kindNames(int kind) const {
  QStringList names;
  for (int i = 0; i < kinds.size(); ++i)
    if (kind & (1 << i)) names << kinds[i];
  return names.join(QStringLiteral("、"));
}

// Users edit only cases that are being edited or were returned, new cases start as editing, and
// the one transition given here moves such a case to applied.
StatusGuard DeclGuard(const DeclFamily& f) {
  using namespace declstatus;
  StatusGuard g;
  g.field = f.status();
  g.editable = {kEditing, kReturned};
  g.initial = kEditing;
  StatusTransition submitting;
  submitting.from = {kEditing, kReturned};
  submitting.to = kApplied;
  // Captures the column name by value, so the stamp does not depend on the family object.
  submitting.stamp = [applied = f.n("ADATE")](RowChange& c) { c.set(applied, ServerNow()); };
  g.transitions = {submitting};
  return g;
}

std::shared_ptr<const DataModule> DeclModule(const DeclFamily& f) {
  const StatusGuard guard = DeclGuard(f);
  auto m = std::make_shared<DataModule>(f.module);
  const std::shared_ptr<Provider> cases = caseProvider(f, guard);
  const std::shared_ptr<Provider> list = listProvider(f, guard);
  list->wholeRead = cases;  // a case the list changes is read whole by the case provider
  m->add(list);
  m->add(cases);
  m->add(filesProvider(f, guard, QStringLiteral("p%1Files").arg(f.n("M")), f.n("MFILES"), false));
  if (f.archivedFiles)
    m->add(filesProvider(f, guard, QStringLiteral("pH_%1Files").arg(f.n("M")), QStringLiteral("H_") + f.n("MFILES"), true));
  m->add(receiptProvider(f));
  m->add(SquadsProvider());
  if (f.trainingOffices) m->add(TrainingOfficesProvider());
  return m;
}

// The lambdas capture the family by reference, so the family must outlive the ServerPart.
ServerPart DeclPart(const DeclFamily& f, QList<Migration> migrations) {
  ServerPart p;
  p.schema.name = f.module;
  p.schema.migrations = std::move(migrations);
  p.schema.demo = [&f](Database& db) { AddDeclDemoCases(f, db); };
  p.serve = [&f](Dispatcher& d, Database& db) { RegisterDataModule(d, db, DeclModule(f)); };
  p.admin = [&f](AdminSteps& steps) { AddDeclAdminSteps(f, steps); };
  p.start = [&f](Database& db) { PurgeOrphanBlobs(f, db); };
  return p;
}

// Rebuilds the table with the blob as the last column, after CREATED, copies every row across, and
// takes over the old table's name.
Migration FileColumnLast(const DeclFamily& f) {
  // The triggers that name the table keep naming it by its name (the older way of renaming,
  // which leaves them as they are): the rebuilt table takes that name.
  return {QStringLiteral(R"SQL(
PRAGMA legacy_alter_table=ON;
CREATE TABLE %1_REBUILT (
  %2 TEXT PRIMARY KEY,
  CGUSERID  TEXT NOT NULL,
  CREATED   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  %3 BLOB
);
INSERT INTO %1_REBUILT (%2, CGUSERID, CREATED, %3) SELECT %2, CGUSERID, CREATED, %3 FROM %1;
DROP TABLE %1;
ALTER TABLE %1_REBUILT RENAME TO %1;
PRAGMA legacy_alter_table=OFF;
)SQL")
              .arg(f.n("MFILES"), f.n("MATTSGUID"), f.n("MFILE")),
          {}};
}

// CREATED and the cutoff use the same fixed-width text format, so a plain text comparison orders
// them by time. Only the live blob table is purged; history blobs are left alone.
void PurgeOrphanBlobs(const DeclFamily& f, Database& db) {
  const QString dayAgo = QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-1 day')");
  db.exec(QStringLiteral("DELETE FROM ") + f.n("MFILES") + QStringLiteral(" WHERE CREATED < ") + dayAgo +
          QStringLiteral(" AND %1 NOT IN (SELECT %1 FROM %2)").arg(f.n("MATTSGUID"), f.n("MATTS")));
}

}  // namespace svr
