#pragma once
// A test fixture whose tests share one real OrlimMSvr: started before the suite's first test,
// stopped after its last. A suite that needs more of the server's command line starts it
// itself: `static void SetUpTestSuite() { StartServer({U("--test-modules")}); }`.
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <QStringList>

class ServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static void StartServer(const QStringList& extraArgs = {}) { server = new ServerProcess({}, extraArgs); }

  static inline ServerProcess* server = nullptr;
};
