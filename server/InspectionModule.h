#pragma once
// The inspection declarations on the server: the case table and its pages, attachments, file
// contents and return history; the page catalogue and the code lists; the remote data module
// "ICCMRM" over them; the bureau's steps. Split over three source files:
//   InspectionTables.cpp  tables, catalogue and code lists, demo cases
//   InspectionModule.cpp  the providers and the status guard
//   InspectionAdmin.cpp   the admin steps
#include "server/Modules.h"
#include "server/StatusGuard.h"

#include <QString>

namespace svr {

class AdminSteps;
class Database;
class Dispatcher;

// Statuses of an inspection case (IBSTATUS).
namespace ccm {
inline QString Editing() { return QStringLiteral("編輯中"); }
inline QString AwaitingSignature() { return QStringLiteral("待簽章"); }
inline QString Filed() { return QStringLiteral("申報中"); }
inline QString Accepted() { return QStringLiteral("已受理"); }
inline QString Returned() { return QStringLiteral("已退件"); }
}  // namespace ccm

// The largest file the inspection editor uploads (its picker's limit: 8 MB), and the largest
// signature picture.
constexpr qint64 kCCMMaxFileBytes = 8 * 1048576;
constexpr qint64 kCCMMaxSignatureBytes = 1048576;

// IBUSERID and the other user identifier fields: room for four digits and a name of up to
// eight characters in code page 950 (a user identifier is the last four characters of the
// holder's ID number followed by the holder's name).
constexpr int kCCMUserIdBytes = 20;

// What a user may do to an inspection case by its status.
const StatusGuard& CCMStatusGuard();

// The tables' migrations, their demo rows and the start-up housekeeping.
SchemaPart InspectionSchema();
void InspectionStart(Database& db);
// The module "ICCMRM".
void RegisterInspectionModule(Dispatcher& d, Database& db);
// The steps of "admin ccm ...".
void AddInspectionAdminSteps(AdminSteps& steps);

}  // namespace svr
