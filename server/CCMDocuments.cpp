#include "server/CCMDocuments.h"

#include "platform/text/DateTime.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/InspectionModule.h"
#include "server/SqlValues.h"

#include <QGuiApplication>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace svr {

const char* const kCCMDocumentNoCase = "查無此檢修申報案件,或案件不屬於目前登入的使用者";
const char* const kCCMDocumentNotAccepted = "案件尚未受理,沒有受理單";

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The case's fields that its documents print, with how their stored values read.
enum class Kind { Text, Date, Stamp, Number };
struct PrintedField {
  const char* name;
  Kind kind;
};
constexpr PrintedField kFields[] = {
    {"MID", Kind::Text},          {"MNAME", Kind::Text},     {"MBIRTHDAY", Kind::Date},
    {"MBORN", Kind::Text},        {"MCADDR", Kind::Text},    {"MHADDR", Kind::Text},
    {"MTEL", Kind::Text},         {"MEMAIL", Kind::Text},    {"MISMAIL", Kind::Text},
    {"MMOBIL", Kind::Text},       {"MCIDKIND", Kind::Text},  {"MSEX", Kind::Text},
    {"SBMNAME", Kind::Text},      {"SBMADDR", Kind::Text},   {"BUFLOOR", Kind::Number},
    {"BDFLOOR", Kind::Number},    {"CCMFLOOR", Kind::Text},  {"USELIC", Kind::Text},
    {"AREA", Kind::Number},       {"USENAME", Kind::Text},   {"USEREAL", Kind::Text},
    {"IDNO", Kind::Text},         {"SKIND", Kind::Text},     {"IYEAR", Kind::Number},
    {"ISEQ", Kind::Text},         {"BDATE", Kind::Date},     {"EDATE", Kind::Date},
    {"STATUS", Kind::Text},       {"FMETHOD", Kind::Text},   {"IBRESULT", Kind::Text},
    {"USERNAME", Kind::Text},     {"CDATE", Kind::Stamp},    {"ADATE", Kind::Stamp},
    {"USERMAN", Kind::Text},      {"USERTEL", Kind::Text},      {"USERCCMID", Kind::Text},
};

QString printed(const QVariant& stored, Kind kind) {
  if (stored.isNull()) return QString();
  switch (kind) {
    case Kind::Date:
    case Kind::Stamp: {
      const std::optional<double> v = StoredToDateTime(stored);
      if (!v) return QString();
      return FormatDateTime(kind == Kind::Date ? QStringLiteral("yyyy/mm/dd") : QStringLiteral("yyyy/mm/dd hh:nn"), *v);
    }
    case Kind::Number: {
      const std::optional<QString> v = CanonicalDecimal(stored.toString());
      return v ? *v : stored.toString();
    }
    case Kind::Text:
      break;
  }
  return stored.toString();
}

// The threads that render documents. Fonts are kept per thread, tens of megabytes each once a
// document has used them, so documents are rendered here and not on whichever worker took the
// request: the fonts are loaded kCCMRenderersAtOnce times at most, and at most that many
// documents are being laid out at once. A request waits for its document.
class Renderers {
 public:
  static Renderers& Instance() {
    // Never destroyed: the threads are stopped, before the application object goes, by the
    // routine the application runs at its end (fonts must not outlive it).
    static Renderers* const renderers = [] {
      auto* r = new Renderers;
      qAddPostRoutine([] { Instance().Stop(); });
      return r;
    }();
    return *renderers;
  }

  // Runs aJob on a renderer thread and gives its result, or raises what it raised.
  QByteArray Render(std::function<QByteArray()> aJob) {
    std::packaged_task<QByteArray()> task(std::move(aJob));
    std::future<QByteArray> result = task.get_future();
    {
      std::lock_guard<std::mutex> g(lock_);
      if (stopping_) throw ServerError{QStringLiteral("EServerError"), U("伺服器停止中,無法產生文件")};
      queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    return result.get();
  }

 private:
  Renderers() {
    for (int i = 0; i < kCCMRenderersAtOnce; ++i) threads_.emplace_back([this] { Serve(); });
  }

  void Serve() {
    for (;;) {
      std::packaged_task<QByteArray()> task;
      {
        std::unique_lock<std::mutex> g(lock_);
        ready_.wait(g, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stopping_ = true;
      queue_.clear();  // their requests get a broken promise: the server is going
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<QByteArray()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

void addDocument(Dispatcher& d, Database& db, const char* operation, TCCMDocumentKind kind) {
  d.add(QStringLiteral("CGService"), U(operation), true, [&db, kind](CallContext& ctx) {
    const QString id = ctx.argString(QStringLiteral("CCMID")).trimmed();
    const std::optional<CCMDocumentCase> c = LoadCCMDocumentCase(db, ctx.user->userId, id);
    if (!c) throw ServerError{QStringLiteral("EServerError"), U(kCCMDocumentNoCase)};
    if (kind == TCCMDocumentKind::Receipt && c->status != ccm::Accepted())
      throw ServerError{QStringLiteral("EServerError"), U(kCCMDocumentNotAccepted)};
    // Fonts need a GUI application (on the screen-less platform): OrlimMSvr makes one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      throw ServerError{QStringLiteral("EServerError"), U("伺服器無法產生文件")};
    const TCCMPrintCase print = c->print;
    const QByteArray pdf = Renderers::Instance().Render([print, kind] { return CCMDocumentPdf(print, kind); });
    ctx.result(QStringLiteral("Result"), ro::Value::binary(pdf));
  });
}

}  // namespace

std::optional<CCMDocumentCase> LoadCCMDocumentCase(Database& db, const QString& aUserId,
                                                   const QString& aCCMID) {
  if (aCCMID.isEmpty()) return std::nullopt;
  CCMDocumentCase c;
  c.print.CCMID = aCCMID;
  std::lock_guard<std::mutex> g(db.lock());
  QStringList columns;
  for (const PrintedField& f : kFields) columns << QStringLiteral("M.") + QString::fromLatin1(f.name);
  Statement q(db.handle(), QStringLiteral("SELECT M.IBSTATUS, S.S103NAME, M.S103, P.IBCOMPNAME, %1 FROM CCM M "
                                          "LEFT JOIN S103 S ON S.S103 = M.S103 "
                                          "LEFT JOIN CCMCOMP P ON P.IBCOMPID = M.IBCOMPID "
                                          "WHERE M.CCMID = ? AND M.IBUSERID = ?")
                               .arg(columns.join(QLatin1Char(','))));
  q.bind(1, aCCMID);
  q.bind(2, aUserId);
  if (!q.step()) return std::nullopt;
  c.status = q.text(0);
  // the squad by its name, or by its number when the list has no such squad
  c.print.Fields.insert(QStringLiteral("S103"), q.value(1).isNull() ? q.text(2) : q.text(1));
  c.print.Fields.insert(QStringLiteral("IBCOMPNAME"), q.text(3));
  int column = 4;
  for (const PrintedField& f : kFields)
    c.print.Fields.insert(QString::fromLatin1(f.name), printed(q.value(column++), f.kind));

  // the pages in the book's order, as the page data set delivers them
  Statement p(db.handle(), QStringLiteral("SELECT M.CCMCODEID, C.CCMNAME, M.CCMPAGENOTE, M.CCMDATA FROM CCMPAGE M "
                                          "LEFT JOIN CCMCODE C ON C.CCMCODEID = M.CCMCODEID WHERE M.CCMID = ? "
                                          "ORDER BY CAST(C.CCMDISP AS INTEGER), CAST(C.CCMSUBDISP AS INTEGER), M.rowid"));
  p.bind(1, aCCMID);
  while (p.step()) {
    TCCMPrintPage page;
    page.Kind = static_cast<int>(p.integer(0));
    page.Name = p.text(1);
    page.Note = p.text(2).trimmed();
    page.Data = p.text(3);
    c.print.Pages.push_back(std::move(page));
  }
  return c;
}

void RegisterCCMDocuments(Dispatcher& d, Database& db) {
  addDocument(d, db, "PrintCCM", TCCMDocumentKind::Declaration);
  addDocument(d, db, "PreViewCCM", TCCMDocumentKind::Preview);
  addDocument(d, db, "PrintAcceptCCM", TCCMDocumentKind::Receipt);
}

}  // namespace svr
