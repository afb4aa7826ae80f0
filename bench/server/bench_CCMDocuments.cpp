// The declaration of an inspection case with all 61 pages filled, rendered by a local
// OrlimMSvr (CGService.PrintCCM) and fetched by a signed-in client.
//
// BM_PrintCCM: every editor of every page holds a value (judgments "○", texts of a few
// words, ticked check boxes, two-line remarks); the case's header fields are filled. Counters:
// seconds per document (goal: under 2), pdf_MB (goal: under 5), the printed pages of the
// document, pages_per_s, and the server's resident memory: once started and signed in
// (server_started_MB), after the first document (server_warm_MB: fonts and caches), and its
// peak while the timed documents are rendered (server_peak_MB).
//
// BM_RenderCCM: the same document rendered in this process without the server, the request
// and the database: the renderer's own share.
//
// BM_MemoryPromise/N: a server under --memory-mb N (the smallest budget it keeps, and 256)
// prints documents of every shape as large as it prints them, two at once, then for a minute
// eight clients save, read, list and upload beside two clients printing documents and
// connections that hold what a request head may (tests/server/MemoryLoad.h). Counters:
// peak_MB (goal: under N), documents_peak_MB (the documents alone), and what the clients got:
// stored, read, printed, refused (busy, or past one request or one read), failed (goal: 0).
//
// BM_RenderLargestCase: the largest documents the server prints, in the shapes slowest to
// render, and the case of 3.6 million characters it once could not print in time (below).
#include "bench/support/RunBenchmarks.h"
#include "inspection/uCCMBook.h"
#include "inspection/uCCMKinds.h"
#include "inspection/uCCMReport.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/ui/Fonts.h"
#include "shell/CGLibrary_Intf.h"
#include "bench/server/ProcessMemory.h"
#include "server/CCMDocuments.h"
#include "tests/inspection/RecordingControler.h"
#include "tests/server/MemoryLoad.h"
#include "tests/server/SmallBudget.h"
#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <iterator>

namespace {

using clock_type = std::chrono::steady_clock;

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kUser = U("6789王大明");
const QString kCase = U("{B0000000-0000-4000-0061-000000000061}");

// Every editor of a page kind filled as an inspector fills a page; a kind without its
// description yet takes the catalogue's count of text values.
QString filledPage(int kind) {
  QStringList lines;
  if (!HasCCMPageDescription(kind)) {
    for (int seq = 1; seq <= CCMPageKind(kind).EditorCount; ++seq) lines << U("%1=正常%2").arg(seq).arg(seq);
  } else {
    TEBookRecordingControler c(QString(), TEBookPlaceMode::View);
    c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    for (const TEBookCall& e : c.Editors()) {
      QString v;
      switch (e.Kind) {
        case TEBookCallKind::CheckBox: v = U("Y"); break;
        case TEBookCallKind::ComboBox: v = U("○"); break;
        case TEBookCallKind::Memo: v = U("\"第一行 說明\",第二行說明"); break;
        default: v = e.Width >= 150 ? U("外觀良好無異狀%1").arg(e.Seq) : U("%1號").arg(e.Seq);
      }
      lines << U("%1=%2").arg(e.Seq).arg(v);
    }
  }
  return lines.join(U("\r\n")) + U("\r\n");
}

TCCMPrintCase filledCase() {
  TCCMPrintCase c;
  c.CCMID = kCase;
  for (const char* f : {"MID", "MNAME", "MCADDR", "MHADDR", "SBMNAME", "SBMADDR", "USELIC", "USENAME", "USEREAL",
                        "CCMFLOOR", "FMETHOD", "USERMAN", "USERTEL", "MTEL", "MMOBIL", "MEMAIL"})
    c.Fields.insert(QString::fromLatin1(f), U("澄岳市中正區中山路一段100號"));
  for (int k = 1; k <= CCMPageKindCount; ++k)
    c.Pages.push_back({k, CCMPageTitle(k), U("%1樓-區域").arg(k), filledPage(k)});
  return c;
}

void bindText(sqlite3_stmt* st, int i, const QString& s) {
  const QByteArray b = s.toUtf8();
  sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void store(const ServerProcess& server, const TCCMPrintCase& c) {
  sqlite3* db = nullptr;
  sqlite3_open(QDir(server.dataDir()).filePath(QStringLiteral("orlim.db")).toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, MID, MNAME, MCADDR, MHADDR, SBMNAME, SBMADDR, USELIC, "
                     "USENAME, USEREAL, CCMFLOOR, FMETHOD, USERMAN, USERTEL, MTEL, MMOBIL, MEMAIL, AREA, IYEAR, ISEQ, "
                     "BDATE, EDATE, S103) VALUES (?,?,'編輯中',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'4521.5','2024','上半年',"
                     "'2024-03-01 00:00:00.000','2024-03-03 00:00:00.000','101')",
                     -1, &st, nullptr);
  bindText(st, 1, c.CCMID);
  bindText(st, 2, kUser);
  int i = 3;
  for (const char* f : {"MID", "MNAME", "MCADDR", "MHADDR", "SBMNAME", "SBMADDR", "USELIC", "USENAME", "USEREAL",
                        "CCMFLOOR", "FMETHOD", "USERMAN", "USERTEL", "MTEL", "MMOBIL", "MEMAIL"})
    bindText(st, i++, c.Field(QString::fromLatin1(f)));
  sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA, CCMPAGENOTE) VALUES (?,?,?,?,?)",
                     -1, &st, nullptr);
  for (const TCCMPrintPage& p : c.Pages) {
    bindText(st, 1, U("{B0000000-0000-4000-0062-%1}").arg(p.Kind, 12, 10, QLatin1Char('0')));
    bindText(st, 2, c.CCMID);
    bindText(st, 3, QString::number(p.Kind));
    bindText(st, 4, p.Data);
    bindText(st, 5, p.Note);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

int pdfPages(const QByteArray& pdf) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  return int(QString::fromLatin1(pdf).count(page));
}

void BM_PrintCCM(benchmark::State& state) {
  ServerProcess server;
  store(server, filledCase());
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = server.declarationUrl();
  const auto service = CGLibrary::CoCGService::Create(&message, &channel);
  service->Login(kUser, kUser.mid(4));
  const double started = benchmem::rssMiB(server.processId());
  QByteArray pdf = service->PrintCCM(kCase);  // fonts and caches warm
  const int pages = pdfPages(pdf);
  const double warm = benchmem::rssMiB(server.processId());
  benchmem::resetPeak(server.processId());
  clock_type::duration total{};
  for (auto _ : state) {
    const auto t0 = clock_type::now();
    pdf = service->PrintCCM(kCase);
    total += clock_type::now() - t0;
    if (pdfPages(pdf) != pages) state.SkipWithError("a different document");
  }
  const double seconds = std::chrono::duration<double>(total).count() / double(state.iterations());
  state.counters["seconds"] = seconds;
  state.counters["pdf_MB"] = double(pdf.size()) / 1048576.0;
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = pages / seconds;
  state.counters["server_started_MB"] = started;
  state.counters["server_warm_MB"] = warm;
  state.counters["server_peak_MB"] = benchmem::peakMiB(server.processId());
}
BENCHMARK(BM_PrintCCM)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_RenderCCM(benchmark::State& state) {
  const TCCMPrintCase c = filledCase();
  int pages = 0;
  for (auto _ : state) benchmark::DoNotOptimize(CCMDocumentPdf(c, TCCMDocumentKind::Declaration, &pages));
  state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderCCM)->Unit(benchmark::kMillisecond)->Iterations(5);

// The largest documents the server prints (CCMRenderLimits::size, the case's characters with
// 2,000 for each of its pages), in the shapes that render slowest for their size: each shape
// fills pages of one or more kinds with values of one length until the case is that large;
// and the case once reported, past that size, which the server now refuses.
struct Shape {
  const char* name;
  int firstKind;  // the pages' kinds: firstKind, firstKind + 1, ...
  int kinds;      // how many kinds the pages cycle through
  int value;      // characters of a value
  enum { Ideographs, Words, OneWord } script;
  int pageCharacters;  // characters of one page's values; 0: as an inspector fills it, -1: none
  int pages = 0;       // the case's pages; 0: as many as the largest document holds
};
const Shape kShapes[] = {
    {"reported: 20 pages of 180,000 ideographs in values of 2,000 (3.6 million, refused)", 1, 20, 2000,
     Shape::Ideographs, 180000, 20},
    {"180,000 ideographs a page in values of 2,000", 1, 20, 2000, Shape::Ideographs, 180000},
    {"values of 400 ideographs in the largest page kind", 26, 1, 400, Shape::Ideographs, 180000},
    {"values of 600 letters in words of 7", 26, 1, 600, Shape::Words, 180000},
    {"values of 600 letters without a blank", 26, 1, 600, Shape::OneWord, 180000},
    {"one value of 180,000 letters without a blank a page", 1, 20, 180000, Shape::OneWord, 180000},
    {"pages as an inspector fills them", 1, 61, 0, Shape::Ideographs, 0},
    {"empty pages", 1, 61, 0, Shape::Ideographs, -1},
};

QString shapeValue(const Shape& s, int length) {
  QString v(length, s.script == Shape::Ideographs ? QChar(u'中') : QChar(u'a'));
  if (s.script == Shape::Words)
    for (int i = 7; i < length; i += 8) v[i] = QLatin1Char(' ');
  return v;
}

// A case of the shape: its pages, or as large as the server prints.
TCCMPrintCase shapedCase(const Shape& s) {
  TCCMPrintCase c = filledCase();
  c.Pages.clear();
  QString data;
  if (s.pageCharacters > 0) {
    QStringList lines;
    for (int k = 1; k * s.value <= s.pageCharacters; ++k) lines << U("%1=").arg(k) + shapeValue(s, s.value);
    data = lines.join(U("\r\n")) + U("\r\n");
  }
  const int64_t size = svr::CCMRenderLimits().size;
  for (int n = 0;; ++n) {
    const int kind = (s.firstKind - 1 + n % s.kinds) % CCMPageKindCount + 1;
    TCCMPrintPage page{kind, CCMPageTitle(kind), U("%1樓-區域").arg(n + 1),
                       s.pageCharacters == 0 ? filledPage(kind) : data};
    c.Pages.push_back(page);
    if (s.pages > 0) {
      if (int(c.Pages.size()) == s.pages) break;
      continue;
    }
    if (svr::CCMPrintSize(c) > size) {
      // the last page holds what is left
      c.Pages.pop_back();
      const int64_t left = size - svr::CCMPrintSize(c) - svr::CCMRenderLimits().pageCharacters;
      if (left <= 0) break;
      page.Data = page.Data.left(left - page.Name.size() - page.Note.size());
      c.Pages.push_back(page);
      break;
    }
  }
  return c;
}

// BM_RenderLargestCase/N: shape N rendered in this process. Counters: seconds (goal: under
// 10, a third of the render limit, for a case the server prints), the case's size and pages,
// the printed pages, pdf_MB.
void BM_RenderLargestCase(benchmark::State& state) {
  const Shape& s = kShapes[state.range(0)];
  const TCCMPrintCase c = shapedCase(s);
  int pages = 0;
  QByteArray pdf;
  clock_type::duration total{};
  for (auto _ : state) {
    const auto t0 = clock_type::now();
    pdf = CCMDocumentPdf(c, TCCMDocumentKind::Declaration, &pages);
    total += clock_type::now() - t0;
  }
  state.SetLabel(s.name);
  state.counters["seconds"] = std::chrono::duration<double>(total).count() / double(state.iterations());
  state.counters["size"] = double(svr::CCMPrintSize(c));
  state.counters["case_pages"] = double(c.Pages.size());
  state.counters["pages"] = pages;
  state.counters["pdf_MB"] = double(pdf.size()) / 1048576.0;
}
BENCHMARK(BM_RenderLargestCase)->DenseRange(0, int(std::size(kShapes)) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

void BM_MemoryPromise(benchmark::State& state) {
  const int budgetMiB = int(state.range(0));
  for (auto _ : state) {
    ServerProcess server({}, {QStringLiteral("--memory-mb"), QString::number(budgetMiB), QStringLiteral("--render-seconds"),
                              QStringLiteral("600")});
    memoryload::Documents documents(server, budgetMiB);
    if (!documents.problems().empty()) {
      state.SkipWithError(documents.problems().c_str());
      return;
    }
    for (const memoryload::ShapeCases& c : documents.cases()) {
      documents.printAtOnce(c.atTheLimit);
      documents.printAtOnce(c.half);
    }
    state.counters["documents_peak_MB"] = server.peakResidentMiB();
    memoryload::Counts counts;
    memoryload::RunClients(server, documents, 8, std::chrono::minutes(1), counts);
    state.counters["peak_MB"] = server.peakResidentMiB();
    state.counters["stored"] = counts.stored.load();
    state.counters["read"] = counts.read.load();
    state.counters["printed"] = counts.printed.load();
    state.counters["refused"] = counts.refused.load();
    state.counters["failed"] = counts.failed.load();
    if (!counts.firstFailure.empty()) state.SetLabel(counts.firstFailure);
  }
}
BENCHMARK(BM_MemoryPromise)->Arg(SmallBudgetMiB())->Arg(256)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Taipei", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  os::setUpRuntimeFolder();  // Qt then says nothing of a missing one
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  return benchrun::runBenchmarks(argc, argv);
}
