#pragma once
// The parts of OrlimMSvr, each in a source file of its own: the tables it keeps (a schema part
// with its migrations and demo rows), what it serves, its admin steps and its start-up work.
// ServerParts() lists them in the order their migrations run: a part may refer to the tables
// of the parts before it.
#include "server/Schema.h"

#include <QList>

#include <functional>

namespace svr {

class AdminSteps;
class Database;
class Dispatcher;

struct ServerPart {
  SchemaPart schema;
  // Registers the part's services and data modules on the declaration endpoint.
  std::function<void(Dispatcher&, Database&)> serve;
  // Adds the part's steps to the admin command.
  std::function<void(AdminSteps&)> admin;
  // Runs once when the server starts, after the schema is current (housekeeping).
  std::function<void(Database&)> start;
};

const QList<ServerPart>& ServerParts();
// The schema parts of ServerParts(), in order.
Schema ServerSchema();

// The parts, one function each (their own source files).
ServerPart CorePart();       // server/CoreTables.cpp: users
ServerPart ReferencePart();  // server/ReferenceTables.cpp: squads, training institutions, postal lists
ServerPart InspectionPart(); // server/InspectionModule.cpp: inspection cases, module ICCMRM
ServerPart CGMPart();        // server/ICGMRM.cpp: fire-prevention management declarations
ServerPart CHMPart();        // server/ICHMRM.cpp: hazardous-materials supervision declarations

}  // namespace svr
