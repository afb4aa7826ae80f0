// Grid loading and .xls saving over 10,000 records of 20 fields, and python3-xlwt writing
// the same cells (its own writing time, measured inside the interpreter) for comparison.
//
// BM_SaveBesideXlwt runs both in processes of their own, one after the other, each making its
// cells first (ours: the grid over its records) and then timing its save. Counters: save_ms
// and xlwt_ms (the saves), ratio (save over xlwt), peak_MB and xlwt_peak_MB (each process's
// peak resident memory), save_MB and xlwt_save_MB (what each save added to its process's
// resident memory at its peak), memory_ratio (peak over xlwt's peak). python3-xlwt is the
// Debian package python3-xlwt, run by /usr/bin/python3.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "bench/server/ProcessMemory.h"
#include "bench/support/RunBenchmarks.h"
#include "platform/os/RuntimeFolder.h"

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

// The same, measured as BM_SaveBesideXlwt reads it: save seconds, peak and save growth in MiB.
const char* kXlwtProcess = R"PY(
import sys, time, xlwt
def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024.0
rows, cols, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def text(r, c):
    if c % 4 == 0: return "案件%d-%d" % (r, c)
    if c % 4 == 1: return str(r * 7 + c)
    if c % 4 == 2: return "臺北市中正區%d號" % (r % 500)
    return "2024/%02d/%02d" % (1 + r % 12, 1 + r % 28)
cells = [[text(r, c) for c in range(cols)] for r in range(rows)]
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status("VmRSS")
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
seconds = time.perf_counter() - start
peak = status("VmHWM")
print(seconds, peak, peak - before)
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

// One process's figures: save seconds, peak MiB, save growth MiB.
struct SaveRun {
  double seconds = 0, peak = 0, growth = 0;
  bool ok = false;
};

SaveRun runSave(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  SaveRun r;
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return r;
  const QStringList v = QString::fromUtf8(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
  if (v.size() != 3) return r;
  r.seconds = v[0].toDouble();
  r.peak = v[1].toDouble();
  r.growth = v[2].toDouble();
  r.ok = true;
  return r;
}

void BM_SaveBesideXlwt(benchmark::State& state) {
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  double save = 0, xlwt = 0, peak = 0, xpeak = 0, growth = 0, xgrowth = 0;
  for (auto _ : state) {
    const SaveRun ours = runSave(self, {QStringLiteral("--save-once"), dir.filePath(QStringLiteral("grid.xls"))});
    const SaveRun theirs = runSave(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QString::fromUtf8(kXlwtProcess), QString::number(kRows),
                                    QString::number(kFields), dir.filePath(QStringLiteral("xlwt.xls"))});
    if (!ours.ok || !theirs.ok) {
      state.SkipWithError(ours.ok ? "python3-xlwt did not run" : "the save did not run");
      return;
    }
    save += ours.seconds;
    xlwt += theirs.seconds;
    peak = std::max(peak, ours.peak);
    xpeak = std::max(xpeak, theirs.peak);
    growth = std::max(growth, ours.growth);
    xgrowth = std::max(xgrowth, theirs.growth);
  }
  const double n = double(state.iterations());
  state.counters["save_ms"] = 1000 * save / n;
  state.counters["xlwt_ms"] = 1000 * xlwt / n;
  state.counters["ratio"] = save / xlwt;
  state.counters["peak_MB"] = peak;
  state.counters["xlwt_peak_MB"] = xpeak;
  state.counters["memory_ratio"] = peak / xpeak;
  state.counters["save_MB"] = growth;
  state.counters["xlwt_save_MB"] = xgrowth;
}
BENCHMARK(BM_SaveBesideXlwt)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The process BM_SaveBesideXlwt starts: the grid over its records, then one timed save.
int saveOnce(const QString& path) {
  Fixture& f = fixture();
  widgets::GridView v;
  f.load(v);
  benchmem::resetPeak(QCoreApplication::applicationPid());
  const double before = benchmem::rssMiB(QCoreApplication::applicationPid());
  const auto t0 = std::chrono::steady_clock::now();
  widgets::exportGridToXls(&v, path);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double peak = benchmem::peakMiB(QCoreApplication::applicationPid());
  std::printf("%.6f %.3f %.3f\n", seconds, peak, peak - before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  os::setUpRuntimeFolder();  // Qt then says nothing of a missing one
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--save-once") == 0) return saveOnce(QString::fromLocal8Bit(argv[2]));
  return benchrun::runBenchmarks(argc, argv);
}
