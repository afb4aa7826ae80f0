// Reads on their own connections beside the writer, and the time budget of a statement.
#include "server/Database.h"
#include "server/Provider.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <thread>

using namespace svr;
using namespace std::chrono;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

qint64 count(Database& db) {
  ReadLease r = db.reader();
  Statement& st = r.prepared(U("SELECT COUNT(*) FROM T"));
  st.step();
  return st.integer(0);
}

// The CPU time the thread that makes it spends after a moment: what a statement still worked
// past its deadline, however long a busy machine kept the thread waiting for a processor. A
// watcher, started beforehand, reads the thread's CPU clock at the moment (a little later when
// the machine wakes it late, which only leaves less counted).
class CpuAfter {
 public:
  CpuAfter() {
    pthread_getcpuclockid(pthread_self(), &clock_);
    watcher_ = std::thread([this] {
      std::this_thread::sleep_until(moment_.get_future().get());
      at_ = now();
    });
  }
  ~CpuAfter() {
    if (!set_) from(steady_clock::now());
    if (watcher_.joinable()) watcher_.join();
  }
  CpuAfter(const CpuAfter&) = delete;
  CpuAfter& operator=(const CpuAfter&) = delete;
  // The moment, once.
  void from(steady_clock::time_point moment) {
    set_ = true;
    moment_.set_value(moment);
  }
  // What the thread spent from the moment until now (nothing when it comes before the moment).
  milliseconds spent() {
    const nanoseconds end = now();
    watcher_.join();
    return duration_cast<milliseconds>(std::max(end - at_, nanoseconds(0)));
  }

 private:
  nanoseconds now() const {
    timespec t{};
    clock_gettime(clock_, &t);
    return seconds(t.tv_sec) + nanoseconds(t.tv_nsec);
  }
  clockid_t clock_{};
  std::promise<steady_clock::time_point> moment_;
  bool set_ = false;
  nanoseconds at_{0};
  std::thread watcher_;
};

// Past its deadline a statement stops at SQLite's next progress check: a few thousand steps.
constexpr milliseconds kPastDeadline{100};
}  // namespace

TEST(Storage, ReadsGoOnWhileAWriteIsInProgress) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE T (ID INTEGER PRIMARY KEY, USERID TEXT, NAME TEXT); INSERT INTO T VALUES (1, 'U1', 'a')"));

  // The writer holds its lock and an open transaction with a row not yet committed.
  std::unique_lock<std::mutex> writing(db.lock());
  db.exec(U("BEGIN IMMEDIATE; INSERT INTO T VALUES (2, 'U1', 'b')"));
  auto read = std::async(std::launch::async, [&] { return count(db); });
  // (a minute: a read that waits for the writer waits until the end of the transaction below)
  ASSERT_EQ(read.wait_for(minutes(1)), std::future_status::ready) << "a read waited for the writer";
  EXPECT_EQ(read.get(), 1) << "what is committed, and only that";

  // A provider's records too.
  auto p = std::make_shared<Provider>();
  p->name = U("pT");
  p->table = U("T");
  p->ownerColumn = U("USERID");
  p->readOnly = true;
  p->param(U("ID"), U("ID"), data::TFieldType::ftInteger);
  p->key(U("ID"), data::TFieldType::ftInteger);
  p->field(U("NAME"), data::TFieldType::ftString, 10);
  auto fetched = std::async(std::launch::async, [&] {
    return FetchRecords(db, *p, {ro::IntegerParam(U("ID"), 1)}, SessionUser{U("U1"), U("")}).Rows.size();
  });
  ASSERT_EQ(fetched.wait_for(minutes(1)), std::future_status::ready);
  EXPECT_EQ(fetched.get(), 1u);

  db.exec(U("COMMIT"));
  writing.unlock();
  EXPECT_EQ(count(db), 2) << "a later read sees the write";
}

TEST(Storage, AConnectionGivenBackInTheMiddleOfItsRowsSeesLaterWrites) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE T (ID INTEGER PRIMARY KEY); INSERT INTO T VALUES (1), (2), (3)"));
  {
    ReadLease r = db.reader();
    Statement& st = r.prepared(U("SELECT ID FROM T ORDER BY ID"));
    ASSERT_TRUE(st.step());  // one row of three, then the lease ends
  }
  {
    std::lock_guard<std::mutex> g(db.lock());
    db.exec(U("INSERT INTO T VALUES (4)"));
  }
  // The same connection is lent again: a statement left open would keep its old snapshot.
  EXPECT_EQ(count(db), 4);
  ReadLease r = db.reader();
  Statement& st = r.prepared(U("SELECT ID FROM T ORDER BY ID"));
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.integer(0), 1) << "the kept statement starts from its first row";
}

TEST(Storage, AStatementPastItsBudgetIsInterruptedAndTheConnectionServesOn) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE T (ID INTEGER PRIMARY KEY)"));
  const QString endless = U("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N) SELECT COUNT(*) FROM N");
  {
    const StatementBudget budget(milliseconds(200));
    ReadLease r = db.reader();
    Statement& running = r.prepared(endless);
    CpuAfter after;
    // (its deadline is 200 ms from its first step, which comes right after t0)
    const auto t0 = steady_clock::now();
    after.from(t0 + milliseconds(200));
    EXPECT_THROW(running.step(), DbTimeout);
    EXPECT_GE(steady_clock::now() - t0, milliseconds(200)) << "interrupted before its budget";
    EXPECT_LT(after.spent().count(), kPastDeadline.count()) << "ms of CPU time after the deadline";
    EXPECT_EQ([&] {
      Statement& st = r.prepared(U("SELECT 7"));
      st.step();
      return st.integer(0);
    }(), 7) << "each statement has its own budget";
    // The writer's statements too.
    std::lock_guard<std::mutex> g(db.lock());
    Statement w(db.handle(), U("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N) INSERT INTO T SELECT I FROM N"));
    EXPECT_THROW(w.step(), DbTimeout);
  }
  EXPECT_EQ(count(db), 0) << "nothing half written";
}

TEST(Storage, StatementsRunBetweenTheRowsOfAnotherDoNotLengthenItsBudget) {
  QTemporaryDir dir;
  Database db(dir.path());
  const StatementBudget budget(milliseconds(200));
  ReadLease r = db.reader();
  Statement& rows = r.prepared(U("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N) SELECT I FROM N"));
  Statement& each = r.prepared(U("SELECT 1"));
  CpuAfter after;
  const auto t0 = steady_clock::now();
  ASSERT_TRUE(rows.step());
  // (its deadline is 200 ms from that first step)
  after.from(steady_clock::now() + milliseconds(200));
  bool interrupted = false;
  try {
    // (a minute guards against a statement never interrupted)
    while (rows.step() && steady_clock::now() - t0 < minutes(1)) {
      each.reset();
      each.step();
    }
  } catch (const DbTimeout&) {
    interrupted = true;
  }
  EXPECT_TRUE(interrupted);
  EXPECT_GE(steady_clock::now() - t0, milliseconds(200)) << "interrupted before its budget";
  EXPECT_LT(after.spent().count(), kPastDeadline.count()) << "ms of CPU time after the rows' deadline";
}

TEST(Storage, AsManyReadersAreLentAtOnceAsTheServerRunsRequests) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE T (ID INTEGER PRIMARY KEY)"));
  db.setReaders(12);
  std::vector<ReadLease> held;
  for (int i = 0; i < 11; ++i) held.push_back(db.reader());
  auto twelfth = std::async(std::launch::async, [&] { return count(db); });
  ASSERT_EQ(twelfth.wait_for(minutes(1)), std::future_status::ready) << "a free reader was not lent";
  EXPECT_EQ(twelfth.get(), 0);

  // With every one lent, the next waits until one is given back.
  held.push_back(db.reader());
  auto waiting = std::async(std::launch::async, [&] { return count(db); });
  EXPECT_EQ(waiting.wait_for(milliseconds(200)), std::future_status::timeout);
  held.pop_back();
  ASSERT_EQ(waiting.wait_for(minutes(1)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), 0);
}

namespace {

// SQLite's heap held all but full while it lives: the hard limit a few hundred bytes above what
// SQLite holds now, so that anything more it asks for fails; the limit it had comes back after.
class HeapAllButFull {
 public:
  HeapAllButFull() : before_(sqlite3_hard_heap_limit64(-1)) { sqlite3_hard_heap_limit64(sqlite3_memory_used() + 256); }
  ~HeapAllButFull() { sqlite3_hard_heap_limit64(before_); }

 private:
  sqlite3_int64 before_;
};

}  // namespace

// A shortage of SQLite's heap is the one transient failure (DbOutOfMemory: its request is answered
// busy) wherever it strikes, not a database failure: while a connection opens, a statement is
// prepared or stepped, a transaction begins or a value is sized.
TEST(Storage, AShortageOfSQLitesHeapIsOutOfMemoryWhereverItStrikes) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT); INSERT INTO T VALUES (1, 'a')"));
  db.setReaders(2);
  auto p = std::make_shared<Provider>();
  p->name = U("pT");
  p->table = U("T");
  p->shared = p->readOnly = true;
  p->param(U("ID"), U("ID"), data::TFieldType::ftInteger);
  p->field(U("NAME"), data::TFieldType::ftString, 10);
  ReadLease kept = db.reader();  // one reader opened before the heap is full
  const struct {
    const char* what;
    std::function<void()> run;
  } rows[] = {
      {"opening a reader", [&] { ReadLease another = db.reader(); }},
      {"preparing on a reader", [&] { kept.prepared(U("SELECT NAME, ID * 2, upper(NAME) FROM T WHERE ID > 0 ORDER BY NAME")); }},
      {"preparing on the writer", [&] { Statement st(db.handle(), U("SELECT NAME, length(NAME) FROM T ORDER BY NAME DESC")); }},
      {"a transaction begun", [&] { db.exec(U("BEGIN IMMEDIATE; INSERT INTO T (NAME) VALUES (printf('%.*c', 4000, 'x')); COMMIT")); }},
      {"a provider's rows read", [&] { FetchRecords(db, *p, {ro::IntegerParam(U("ID"), 1)}, SessionUser{U("U1"), U("")}); }},
      {"a value sized", [&] { ValueSizes(db.handle()).bytes(U("T"), U("NAME"), 1); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::string failure;
    {
      const HeapAllButFull full;
      try {
        r.run();
        failure = "no failure";
      } catch (const DbOutOfMemory&) {
      } catch (const DbError& e) {
        failure = std::string("a database error: ") + e.what();
      }
    }
    try { db.exec(U("ROLLBACK")); } catch (const DbError&) {}
    EXPECT_EQ(failure, "");
  }
  EXPECT_EQ(count(db), 1) << "with its heap back, the database serves on and holds what it held";
}

// No connection maps the database file: every page a map touched would stay resident beside
// the caches that SQLite's heap limit holds, and a file of some hundred megabytes read once
// would take the server past its memory budget. The writer and a reader each read every row of
// a file of 8 MiB.
TEST(Storage, NoConnectionMapsTheFile) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE T (ID INTEGER PRIMARY KEY, USERID TEXT, NAME TEXT)"));
  db.exec(U("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2000) "
            "INSERT INTO T SELECT I, 'U1', printf('%.4096c', 'x') FROM N"));
  {
    std::lock_guard<std::mutex> g(db.lock());
    Statement st(db.handle(), U("SELECT SUM(LENGTH(NAME)) FROM T"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 2000 * 4096);
  }
  {
    ReadLease r = db.reader();
    Statement& st = r.prepared(U("SELECT SUM(LENGTH(NAME)) FROM T"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 2000 * 4096);
  }
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  // (the log's index, orlim.db-shm, is a map of its own, of some kilobytes)
  EXPECT_FALSE(mapped.contains(QFile::encodeName(dir.filePath(U("orlim.db"))) + '\n'))
      << "the database file is mapped:\n"
      << mapped.toStdString();
}
