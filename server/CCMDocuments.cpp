#include "server/CCMDocuments.h"

#include "platform/text/DateTime.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/InspectionModule.h"
#include "server/SqlValues.h"

#include <QGuiApplication>

#include <QHash>

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace svr {

const char* const kCCMDocumentNoCase = "查無此檢修申報案件,或案件不屬於目前登入的使用者";
const char* const kCCMDocumentNotAccepted = "案件尚未受理,沒有受理單";
const char* const kCCMRenderQueueFull = "文件產生中的案件過多,請稍後再試";
const char* const kCCMRenderUserBusy = "您的文件正在產生中,請等候完成後再列印其他文件";
const char* const kCCMRenderTooLarge = "案件內容過多,伺服器無法產生文件,請減少頁面內容後再試";
const char* const kCCMRenderTimedOut = "文件產生超過時間限制,請稍後再試";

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

// The limits of every server of this process.
std::mutex limitsLock;
CCMRenderLimits currentLimits;

CCMRenderLimits Limits() {
  std::lock_guard<std::mutex> g(limitsLock);
  return currentLimits;
}

// The memory a document of these characters, pages and glyphs is counted with
// (CCMRenderMemory).
int64_t renderMemory(const CCMRenderLimits& l, int64_t characters, int64_t pages, int64_t glyphs) {
  return l.baseBytes + l.bytesPerCharacter * characters + l.bytesPerPage * pages + l.bytesPerGlyph * glyphs;
}

// One document to render, and the reply it finishes.
struct RenderJob {
  TCCMPrintCase print;
  TCCMDocumentKind kind;
  QString user;
  MemoryBudget* budget;  // where its memory is counted (null: nowhere)
  int64_t memory;        // what it takes while it is rendered
  std::chrono::steady_clock::time_point deadline;
  std::shared_ptr<PendingReply> reply;
  // Set when the render is given up: its time passed (timedOut), or its server stops.
  std::shared_ptr<report::StopFlag> stop = std::make_shared<report::StopFlag>(false);
  bool timedOut = false;  // under the lock
};

// The threads that render documents: at most kCCMRenderersAtOnce documents are laid out at
// once, each on a thread of its own that takes its fonts with it when it ends (Run). A request
// hands its reply over and its worker goes on; the render thread finishes the reply. A timer
// thread answers documents whose time has passed while they wait, and gives up those being
// rendered: their render thread stops at the next page, cell, band or printed page, or the
// next lines of a long text inside one of them, gives their memory back and then answers them,
// so that a request answered that its time passed finds the memory back when it asks again.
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

  // Queues the document of ctx's request and defers its reply; raises a ServerError when it
  // cannot be queued (nothing is deferred then).
  void Submit(CallContext& ctx, RenderJob aJob) {
    const CCMRenderLimits limits = Limits();
    {
      std::lock_guard<std::mutex> g(lock_);
      if (stopping_) throw ServerError{QStringLiteral("EServerBusy"), U("伺服器停止中,無法產生文件")};
      if (int(queue_.size()) >= limits.waiting)
        throw ServerError{QStringLiteral("EServerBusy"), U(kCCMRenderQueueFull)};
      if (users_.value(aJob.user) >= limits.perUser)
        throw ServerError{QStringLiteral("EServerBusy"), U(kCCMRenderUserBusy)};
      // Documents are answered only through a deferred reply (the HTTP server's dispatchers).
      aJob.reply = ctx.defer();
      if (!aJob.reply) throw ServerError{QStringLiteral("EServerError"), U("伺服器無法產生文件")};
      aJob.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
      users_[aJob.user] += 1;
      queue_.push_back(std::make_shared<RenderJob>(std::move(aJob)));
    }
    ready_.notify_one();
    timer_.notify_one();
  }

  void Forget(const MemoryBudget* aBudget) {
    std::vector<std::shared_ptr<RenderJob>> dropped;
    std::unique_lock<std::mutex> g(lock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if ((*it)->budget == aBudget) {
        dropped.push_back(*it);
        Done(**it);
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& j : running_)
      if (j->budget == aBudget) j->stop->store(true);
    idle_.wait(g, [&] {
      for (const auto& j : running_)
        if (j->budget == aBudget) return false;
      return true;
    });
    g.unlock();
    for (const auto& j : dropped) j->reply->refuse(QStringLiteral("EServerBusy"), U("伺服器忙碌中,請稍後再試"));
  }

 private:
  Renderers() {
    for (int i = 0; i < kCCMRenderersAtOnce; ++i) threads_.emplace_back([this] { Serve(); });
    timerThread_ = std::thread([this] { Time(); });
  }

  // Under lock_: the job leaves its user's share.
  void Done(const RenderJob& j) {
    auto it = users_.find(j.user);
    if (it != users_.end() && --it.value() <= 0) users_.erase(it);
  }

  void Serve() {
    for (;;) {
      std::shared_ptr<RenderJob> job;
      {
        std::unique_lock<std::mutex> g(lock_);
        ready_.wait(g, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = queue_.front();
        queue_.pop_front();
        running_.push_back(job);
      }
      Run(*job);
      {
        std::lock_guard<std::mutex> g(lock_);
        Done(*job);
        running_.erase(std::find(running_.begin(), running_.end(), job));
      }
      idle_.notify_all();
    }
  }

  // What became of a render.
  enum class Outcome { Printed, Stopped, Failed };

  void Run(RenderJob& j) {
    if (j.reply->answered()) return;  // its time passed while it waited
    if (j.budget && !j.budget->take(j.memory)) {
      j.reply->refuse(QStringLiteral("EServerBusy"), U("伺服器忙碌中,請稍後再試"));
      return;
    }
    // The document is laid out and drawn on a thread of its own. What a thread builds to
    // draw text stays with it (its own FreeType faces, which map the font files, and its font
    // and glyph caches: tens of megabytes once many glyphs were drawn) and goes when the thread
    // ends; what the document's allocations leave in the heap goes back to the system
    // (malloc_trim). Only then is its memory given back to the budget and its request
    // answered, so that what the budget gives the next one is free indeed.
    QByteArray pdf;
    Outcome outcome = Outcome::Failed;
    try {
      std::thread render([&] {
        // Named, so that a document being rendered shows as such among the server's threads
        // (top -H, /proc/PID/task/TID/comm).
        pthread_setname_np(pthread_self(), "ccm-render");
        try {
          pdf = CCMDocumentPdf(j.print, j.kind, nullptr, j.stop.get());
          outcome = Outcome::Printed;
        } catch (const report::Stopped&) {
          outcome = Outcome::Stopped;  // given up: what the render built is gone
        } catch (const std::exception&) {
          outcome = Outcome::Failed;
        }
      });
      render.join();
    } catch (const std::system_error&) {
      outcome = Outcome::Failed;  // no thread to render on
    }
    j.print = TCCMPrintCase();
    malloc_trim(0);
    // The PDF is what is left, and the reply counts it: the document's own memory would
    // otherwise keep its reply out of the share large replies may hold.
    if (j.budget) j.budget->give(j.memory);
    switch (outcome) {
      case Outcome::Printed:
        j.reply->respond(ro::Value::binary(std::move(pdf)));
        break;
      case Outcome::Stopped: {
        bool timedOut = false;
        {
          std::lock_guard<std::mutex> g(lock_);
          timedOut = j.timedOut;
        }
        j.reply->refuse(QStringLiteral("EServerBusy"), U(timedOut ? kCCMRenderTimedOut : "伺服器忙碌中,請稍後再試"));
        break;
      }
      case Outcome::Failed:
        j.reply->refuse(QStringLiteral("EServerError"), U("伺服器無法產生文件"));
        break;
    }
  }

  // Answers documents whose time passed while they wait, and gives up those being rendered
  // (their render thread answers them once it has stopped).
  void Time() {
    std::unique_lock<std::mutex> g(lock_);
    while (!stopping_) {
      auto next = std::chrono::steady_clock::time_point::max();
      const auto now = std::chrono::steady_clock::now();
      std::vector<std::shared_ptr<RenderJob>> late;
      for (auto it = queue_.begin(); it != queue_.end();) {
        if ((*it)->deadline <= now) {
          late.push_back(*it);
          Done(**it);
          it = queue_.erase(it);
          continue;
        }
        next = std::min(next, (*it)->deadline);
        ++it;
      }
      for (const auto& j : running_) {
        if (j->reply->answered() || j->timedOut) continue;
        if (j->deadline <= now) {
          j->timedOut = true;
          j->stop->store(true);
        } else {
          next = std::min(next, j->deadline);
        }
      }
      if (!late.empty()) {
        g.unlock();
        for (const auto& j : late) j->reply->refuse(QStringLiteral("EServerBusy"), U(kCCMRenderTimedOut));
        g.lock();
        continue;
      }
      if (next == std::chrono::steady_clock::time_point::max()) timer_.wait(g);
      else timer_.wait_until(g, next);
    }
  }

  void Stop() {
    std::deque<std::shared_ptr<RenderJob>> left;
    {
      std::lock_guard<std::mutex> g(lock_);
      stopping_ = true;
      left.swap(queue_);
      for (const auto& j : running_) j->stop->store(true);
    }
    for (const auto& j : left) j->reply->refuse(QStringLiteral("EServerBusy"), U("伺服器忙碌中,請稍後再試"));
    ready_.notify_all();
    timer_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    if (timerThread_.joinable()) timerThread_.join();
  }

  std::mutex lock_;
  std::condition_variable ready_, timer_, idle_;
  std::deque<std::shared_ptr<RenderJob>> queue_;
  std::vector<std::shared_ptr<RenderJob>> running_;
  QHash<QString, int> users_;  // documents of each user waiting or being rendered
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::thread timerThread_;
};

void addDocument(Dispatcher& d, Database& db, const char* operation, TCCMDocumentKind kind) {
  d.add(QStringLiteral("CGService"), U(operation), true, [&db, kind](CallContext& ctx) {
    const QString id = ctx.argString(QStringLiteral("CCMID")).trimmed();
    const int64_t ceiling = ctx.memory() ? ctx.memory()->ceiling() : INT64_MAX;
    std::optional<CCMDocumentCase> c = LoadCCMDocumentCase(db, ctx.user->userId, id, ceiling);
    if (!c) throw ServerError{QStringLiteral("EServerError"), U(kCCMDocumentNoCase)};
    if (kind == TCCMDocumentKind::Receipt && c->status != ccm::Accepted())
      throw ServerError{QStringLiteral("EServerError"), U(kCCMDocumentNotAccepted)};
    if (c->tooLarge) throw ServerError{QStringLiteral("EServerError"), U(kCCMRenderTooLarge)};
    // Fonts need a GUI application (on the screen-less platform): OrlimMSvr makes one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      throw ServerError{QStringLiteral("EServerError"), U("伺服器無法產生文件")};
    RenderJob job;
    job.memory = CCMRenderMemory(c->print);
    job.print = std::move(c->print);
    job.kind = kind;
    job.user = ctx.user->userId;
    job.budget = ctx.memory() ? ctx.memory()->shared() : nullptr;
    // What the request decoded is a key: its memory goes back before the render takes the
    // document's, which a document as large as one request may be needs whole.
    ctx.releaseRequest();
    Renderers::Instance().Submit(ctx, std::move(job));
  });
}

}  // namespace

std::optional<CCMDocumentCase> LoadCCMDocumentCase(Database& db, const QString& aUserId, const QString& aCCMID,
                                                   int64_t aCeiling) {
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

  // The pages in the book's order, as the page data set delivers them: their rowids sorted first
  // (the sorter then holds no page's values), each page's values sized before they are read.
  // A character takes at least a third of its bytes as stored (UTF-8), so a case whose pages
  // alone make a document larger than it may be is known before any page is read.
  const CCMRenderLimits limits = Limits();
  Statement order(db.handle(), QStringLiteral("SELECT M.rowid, typeof(M.CCMDATA) FROM CCMPAGE M "
                                              "LEFT JOIN CCMCODE C ON C.CCMCODEID = M.CCMCODEID WHERE M.CCMID = ? "
                                              "ORDER BY CAST(C.CCMDISP AS INTEGER), CAST(C.CCMSUBDISP AS INTEGER), M.rowid"));
  order.bind(1, aCCMID);
  QList<qint64> pages;
  int64_t atLeast = 0;  // characters of the pages' values, at least
  ValueSizes sizes(db.handle());
  while (order.step()) {
    pages << order.integer(0);
    if (order.text(1) == QLatin1String("text")) atLeast += sizes.bytes(QStringLiteral("CCMPAGE"), QStringLiteral("CCMDATA"), pages.back()) / 3;
  }
  if (atLeast + limits.pageCharacters * pages.size() > limits.size ||
      (aCeiling != INT64_MAX && renderMemory(limits, atLeast, pages.size(), 0) > aCeiling)) {
    c.tooLarge = true;
    return c;
  }
  Statement p(db.handle(), QStringLiteral("SELECT M.CCMCODEID, C.CCMNAME, M.CCMPAGENOTE, M.CCMDATA FROM CCMPAGE M "
                                          "LEFT JOIN CCMCODE C ON C.CCMCODEID = M.CCMCODEID WHERE M.rowid = ?"));
  for (const qint64 rowid : pages) {
    p.reset();
    p.bind(1, rowid);
    if (!p.step()) continue;  // gone since it was listed: the lock is held, it cannot be
    TCCMPrintPage page;
    page.Kind = static_cast<int>(p.integer(0));
    page.Name = p.text(1);
    page.Note = p.text(2).trimmed();
    page.Data = p.text(3);
    c.print.Pages.push_back(std::move(page));
  }
  // Measured again as read: a letter takes one byte as stored, not three.
  c.tooLarge = !CCMPrintable(c.print, aCeiling);
  return c;
}

int64_t CCMPrintCharacters(const TCCMPrintCase& aCase) {
  qsizetype characters = aCase.CCMID.size();
  for (const QString& v : aCase.Fields) characters += v.size();
  for (const TCCMPrintPage& p : aCase.Pages) characters += p.Name.size() + p.Note.size() + p.Data.size();
  return characters;
}

int64_t CCMPrintSize(const TCCMPrintCase& aCase) {
  return CCMPrintCharacters(aCase) + Limits().pageCharacters * int64_t(aCase.Pages.size());
}

int64_t CCMPrintGlyphs(const TCCMPrintCase& aCase) {
  // Characters are UTF-16 code units here: a character outside the basic plane counts its two
  // halves, which is more than the one glyph it draws.
  auto seen = std::make_unique<std::bitset<0x10000>>();
  auto add = [&seen](const QString& s) {
    for (const QChar c : s)
      if (c.unicode() >= 0x80) seen->set(c.unicode());
  };
  add(aCase.CCMID);
  for (const QString& v : aCase.Fields) add(v);
  for (const TCCMPrintPage& p : aCase.Pages) {
    add(p.Name);
    add(p.Note);
    add(p.Data);
  }
  return int64_t(seen->count());
}

int64_t CCMRenderMemory(const TCCMPrintCase& aCase) {
  return renderMemory(Limits(), CCMPrintCharacters(aCase), aCase.Pages.size(), CCMPrintGlyphs(aCase));
}

bool CCMPrintable(const TCCMPrintCase& aCase, int64_t aCeiling) {
  return CCMPrintSize(aCase) <= Limits().size && (aCeiling == INT64_MAX || CCMRenderMemory(aCase) <= aCeiling);
}

void SetCCMRenderLimits(const CCMRenderLimits& aLimits) {
  std::lock_guard<std::mutex> g(limitsLock);
  currentLimits = aLimits;
}

void ForgetCCMRenders(const MemoryBudget* aBudget) { Renderers::Instance().Forget(aBudget); }

void RegisterCCMDocuments(Dispatcher& d, Database& db) {
  addDocument(d, db, "PrintCCM", TCCMDocumentKind::Declaration);
  addDocument(d, db, "PreViewCCM", TCCMDocumentKind::Preview);
  addDocument(d, db, "PrintAcceptCCM", TCCMDocumentKind::Receipt);
}

}  // namespace svr
