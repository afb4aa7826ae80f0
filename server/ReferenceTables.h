#pragma once
// The reference lists every declaration module reads: the fire-brigade squads, the training
// institutions of fire-prevention managers, and the postal lists of counties, districts,
// roads and villages (served by the postal module "IPostRM"). Their tables and rows belong to
// the reference part of the schema (server/ReferenceTables.cpp).
#include "server/Provider.h"

#include <memory>

namespace svr {

class Database;

// "pS103": the squads (S103, S103NAME, TEL, ADDR), the same in every declaration module.
std::shared_ptr<Provider> SquadsProvider();
// "pFireTrainOffice": the training institutions (FIRETRAINOFFICE).
std::shared_ptr<Provider> TrainingOfficesProvider();

// The name of a squad (S103NAME) by its number, or null when the list has no such squad.
// Call with the database locked.
QVariant SquadName(Database& db, const QString& squad);

}  // namespace svr
