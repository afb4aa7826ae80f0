// Grid loading and .xls saving over 10,000 records of 20 fields, and python3-xlwt writing
// the same cells (its own writing time, measured inside the interpreter) for comparison.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

#include "platform/widgets/Grid.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/XlsWriter.h"
#include "tests/platform/widgets/MemGridData.h"

namespace {

constexpr int kRows = 10000;
constexpr int kFields = 20;

// Cell (r, c) as text: the same in C++ and in the Python script below.
QString cellText(int r, int c) {
  if (c % 4 == 0) return QStringLiteral("案件%1-%2").arg(r).arg(c);
  if (c % 4 == 1) return QString::number(r * 7 + c);
  if (c % 4 == 2) return QStringLiteral("臺北市中正區%1號").arg(r % 500);
  return QStringLiteral("2024/%1/%2").arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(1 + r % 28, 2, 10, QLatin1Char('0'));
}

struct Fixture {
  MemGridData data;
  widgets::GridDataSource source{nullptr, &data};
  Fixture() {
    for (int c = 0; c < kFields; ++c) data.add(QStringLiteral("F%1").arg(c), QStringLiteral("欄位%1").arg(c), 12);
    for (int r = 0; r < kRows; ++r) {
      QVariantList row;
      for (int c = 0; c < kFields; ++c) row << cellText(r, c);
      data.addRow(row);
    }
    data.open();
  }
  void load(widgets::GridView& v) {
    v.setCellAutoHeight(true);
    v.beginUpdate();
    for (int c = 0; c < kFields; ++c) {
      widgets::GridColumn* col = v.createColumn();
      col->setFieldName(QStringLiteral("F%1").arg(c));
      col->setWidth(102);
    }
    v.setDataSource(&source);
    v.endUpdate();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LoadGrid(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    widgets::GridView v;
    v.resize(1000, 600);
    f.load(v);
    benchmark::DoNotOptimize(v.recordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadGrid)->Unit(benchmark::kMillisecond);

void BM_SaveGridXls(benchmark::State& state) {
  Fixture& f = fixture();
  widgets::GridView v;
  f.load(v);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("grid.xls"));
  for (auto _ : state) widgets::exportGridToXls(&v, path);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SaveGridXls)->Unit(benchmark::kMillisecond);

const char* kXlwt = R"PY(
import sys, time, xlwt
rows, cols, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def text(r, c):
    if c % 4 == 0: return "案件%d-%d" % (r, c)
    if c % 4 == 1: return str(r * 7 + c)
    if c % 4 == 2: return "臺北市中正區%d號" % (r % 500)
    return "2024/%02d/%02d" % (1 + r % 12, 1 + r % 28)
cells = [[text(r, c) for c in range(cols)] for r in range(rows)]
start = time.perf_counter()
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
for c in range(cols):
    sheet.write(0, c, "欄位%d" % c)
for r in range(rows):
    row = cells[r]
    for c in range(cols):
        sheet.write(r + 1, c, row[c])
book.save(path)
print(time.perf_counter() - start)
)PY";

// python3-xlwt writing the same header and cells; the time is its own writing time.
void BM_XlwtSaveSameRows(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kXlwt),
                                                 QString::number(kRows), QString::number(kFields),
                                                 dir.filePath(QStringLiteral("xlwt.xls"))});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
      state.SkipWithError("python3-xlwt did not run");
      return;
    }
    state.SetIterationTime(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XlwtSaveSameRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
