#pragma once
// The data module "ITestRM" and its tables, served only when OrlimMSvr runs with
// --test-modules: the providers that the tests and benchmarks of the provider engine use.
#include "server/Database.h"
#include "server/Dispatcher.h"

namespace svr {

// Creates the tables when missing and registers the module.
void RegisterTestModule(Dispatcher& d, Database& db);

}  // namespace svr
