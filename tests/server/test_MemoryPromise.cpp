// The server keeps its resident memory under --memory-mb whatever it does (server/MemoryPlan.h):
// under the smallest budget it keeps and under 256 MiB, documents of every shape as large as it
// prints them, two at once, and eight clients saving, reading, listing and uploading beside
// documents being printed and connections holding what a request head may, leave its peak
// (VmHWM) within the budget. (bench/server/bench_CCMDocuments.cpp, BM_MemoryPromise, runs the
// clients for a minute.)
#include "tests/server/MemoryLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace largecases;

namespace {

const int kBudgets[] = {SmallBudgetMiB(), 256};

// A server under the budget. Documents have time enough to render on a busy machine: these tests
// judge memory, not speed.
QStringList ServerArgs(int budgetMiB) {
  return {U("--memory-mb"), QString::number(budgetMiB), U("--render-seconds"), U("600")};
}

std::string BudgetName(int mib) { return std::to_string(mib) + "MiB"; }

class MemoryPromiseShape : public ::testing::TestWithParam<std::tuple<int, size_t>> {};
class MemoryPromiseClients : public ::testing::TestWithParam<int> {};

}  // namespace

// A document of the shape as large as the server prints it, asked for twice at once: one
// renders, the other renders beside it or is answered busy; two about half as large render at
// once. Each test a server of its own, so that they run side by side.
TEST_P(MemoryPromiseShape, DocumentsAsLargeAsItPrintsStayWithinTheBudget) {
  const auto [budgetMiB, shape] = GetParam();
  ServerProcess server({}, ServerArgs(budgetMiB));
  memoryload::Documents documents(server, budgetMiB, {shape});
  ASSERT_EQ(documents.problems(), "");
  const memoryload::ShapeCases& s = documents.cases().front();
  int printed = 0;
  for (const std::string& a : documents.printAtOnce(s.atTheLimit)) {
    printed += a == "pdf";
    EXPECT_TRUE(a == "pdf" || a == memoryload::kBusy) << a;
  }
  if (printed == 0) {
    EXPECT_EQ(documents.print(s.atTheLimit), "pdf") << "alone";
  }
  for (const std::string& a : documents.printAtOnce(s.half)) EXPECT_EQ(a, "pdf") << "half as large, two at once";
  std::printf("peak %.0f MiB of %d\n", server.peakResidentMiB(), budgetMiB);
  EXPECT_LT(server.peakResidentMiB(), budgetMiB);
}

INSTANTIATE_TEST_SUITE_P(Budgets, MemoryPromiseShape,
                         ::testing::Combine(::testing::ValuesIn(kBudgets),
                                            ::testing::Range(size_t(0), std::size(memoryload::kShapes))),
                         [](const ::testing::TestParamInfo<std::tuple<int, size_t>>& info) {
                           return BudgetName(std::get<0>(info.param)) + "_" + memoryload::kShapes[std::get<1>(info.param)].name;
                         });

// Eight clients, two printers of documents of every shape about half as large as the server
// prints them, and connections holding what a request head may, all at once.
TEST_P(MemoryPromiseClients, EightClientsBesideDocumentsAndHeldConnectionsStayWithinTheBudget) {
  const int budgetMiB = GetParam();
  ServerProcess server({}, ServerArgs(budgetMiB));
  memoryload::Documents documents(server, budgetMiB, {}, false);
  ASSERT_EQ(documents.problems(), "");
  memoryload::Counts counts;
  memoryload::RunClients(server, documents, 8, std::chrono::seconds(10), counts);
  EXPECT_GT(counts.stored, 0) << "no save or upload was stored beside the documents";
  EXPECT_GT(counts.read, 0) << "no read came beside the documents";
  EXPECT_GT(counts.printed, 0) << "no document came beside the clients";
  EXPECT_EQ(counts.failed, 0) << counts.firstFailure;
  std::printf("peak %.0f MiB of %d (stored %d, read %d, printed %d, refused %d)\n", server.peakResidentMiB(), budgetMiB,
              counts.stored.load(), counts.read.load(), counts.printed.load(), counts.refused.load());
  EXPECT_LT(server.peakResidentMiB(), budgetMiB);
}

INSTANTIATE_TEST_SUITE_P(Budgets, MemoryPromiseClients, ::testing::ValuesIn(kBudgets),
                         [](const ::testing::TestParamInfo<int>& info) { return BudgetName(info.param); });
