#pragma once
// What a server is put through to see that it keeps its memory budget: inspection cases whose
// documents are as large as the server prints them under the budget, in the shapes that take
// the most memory or time for their size, and clients of kOwner saving, reading, listing,
// uploading and printing at once. Shared by the test of the budget and its benchmark.
#include "inspection/uCCMKinds.h"
#include "server/CCMDocuments.h"
#include "server/Server.h"
#include "tests/server/LargeCases.h"
#include "tests/support/RawHttp.h"

#include <QRandomGenerator>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace memoryload {

using namespace largecases;

inline const std::string kBusy = "EServerBusy: 伺服器忙碌中,請稍後再試";

// A document's shape: `pages` pages of one kind, each holding the case's characters in values
// of `value` characters (0: one value a page); empty values print the most pages. Or, in the
// description, one page of the kind, empty, and the case's description (FMETHOD, which its
// cover prints) holding the characters.
struct Shape {
  const char* name;  // of a test
  const char* what;
  int kind;
  int pages;  // 0: as many as the document may have
  int value;
  enum Script { Ideographs, RandomIdeographs, DifferentIdeographs, Words, OneWord, Empty } script;
  bool inDescription = false;
};

// The unified ideographs U+4E00..U+9FA5: DifferentIdeographs takes each once before it takes
// any again, so that a text holds as many glyphs as it may for its length.
constexpr qsizetype kIdeographs = 0x9FA6 - 0x4E00;
inline const Shape kShapes[] = {
    {"RandomIdeographsInCells", "random ideographs in values of 400, on the page kind with the most editors", 26, 3,
     400, Shape::RandomIdeographs},
    {"OneLongWord", "one value of letters without a blank a page", 1, 2, 0, Shape::OneWord},
    {"WordsInCells", "words of letters in values of 600, on the page kind with the most editors", 26, 4, 600,
     Shape::Words},
    {"TwentyPages", "ideographs in values of 2,000 on twenty pages", 1, 20, 2000, Shape::Ideographs},
    {"EmptyPages", "empty pages of the kind that takes the most memory", 26, 0, 0, Shape::Empty},
    {"DifferentIdeographsInTheDescription",
     "the case's description: every ideograph once, then again, on one page of the kind that takes the least", 1, 1, 0,
     Shape::DifferentIdeographs, true},
};

// `n` characters of a shape's script (random ones drawn from the unified ideographs, or
// different ones in an order of g's).
inline QString ShapeText(const Shape& s, qsizetype n, QRandomGenerator& g) {
  QString v(n, s.script == Shape::OneWord || s.script == Shape::Words ? QChar(u'a') : QChar(u'檢'));
  if (s.script == Shape::RandomIdeographs)
    for (QChar& c : v) c = QChar(char16_t(0x4E00 + g.bounded(int(kIdeographs))));
  if (s.script == Shape::DifferentIdeographs) {
    std::vector<char16_t> order(kIdeographs);
    for (qsizetype i = 0; i < kIdeographs; ++i) order[i] = char16_t(0x4E00 + i);
    std::shuffle(order.begin(), order.end(), g);
    for (qsizetype i = 0; i < n; ++i) v[i] = QChar(order[i % kIdeographs]);
  }
  if (s.script == Shape::Words)
    for (qsizetype i = 7; i < n; i += 8) v[i] = QLatin1Char(' ');
  return v;
}

// A page's stored values holding `n` characters of the shape, in its first editors.
inline QString ShapePage(const Shape& s, qsizetype n, quint32 seed) {
  QRandomGenerator g(seed);
  QStringList lines;
  const qsizetype value = s.value > 0 ? s.value : std::max<qsizetype>(n, 1);
  for (qsizetype k = 1, left = n; left > 0; ++k, left -= value)
    lines << QStringLiteral("%1=").arg(k) + ShapeText(s, std::min(value, left), g);
  return lines.join(U("\r\n"));
}

// The case of `pages` pages of the shape, each of `perPage` characters, as its document prints
// it (Inspector::newCase's fields, the catalogue's page names).
inline TCCMPrintCase ShapeCase(const QString& key, const Shape& s, int pages, qsizetype perPage) {
  TCCMPrintCase c;
  c.CCMID = key;
  c.Fields.insert(U("MID"), U("A123456789"));
  c.Fields.insert(U("MNAME"), U("王大明"));
  if (s.inDescription) {
    QRandomGenerator g(7);
    c.Fields.insert(U("FMETHOD"), ShapeText(s, perPage, g));
  }
  const QString data = s.script == Shape::Empty || s.inDescription ? QString() : ShapePage(s, perPage, 7);
  for (int i = 0; i < pages; ++i) c.Pages.push_back({s.kind, CCMPageTitle(s.kind), QString(), data});
  return c;
}

// A shape's cases: as large as a document may be under the budget, and as large as two may be
// at once (each within a percent).
struct ShapeCases {
  std::string what;
  QString atTheLimit, half;
};

class Documents {
 public:
  // The cases of the shapes kShapes[i] for each i in `shapes` (all when empty); `atTheLimit`
  // false leaves those as large as a document may be out (the half-sized ones only).
  Documents(const ServerProcess& server, int budgetMiB, std::vector<size_t> shapes = {}, bool atTheLimit = true) {
    if (shapes.empty())
      for (size_t i = 0; i < std::size(kShapes); ++i) shapes.push_back(i);
    for (int i = 0; i < 2; ++i) printers_.push_back(std::make_unique<Inspector>(server));
    svr::ServerOptions options;
    options.memoryBudget = int64_t(budgetMiB) << 20;
    const int64_t ceiling = svr::RequestCeiling(options);
    const int64_t bothAtOnce =
        MemoryBudget(svr::PlanMemory(options.memoryBudget, options.http.maxConnections).shared).largest() * 19 / 20;
    for (const size_t i : shapes) {
      const Shape& s = kShapes[i];
      ShapeCases c{s.what, {}, {}};
      for (const bool whole : {true, false}) {
        if (whole && !atTheLimit) continue;
        const QString key = NewKey();
        // As large as a document may be, or as two may be at once (with a twentieth to spare).
        auto fits = [&](const TCCMPrintCase& printed) {
          return svr::CCMPrintable(printed, ceiling) && (whole || 2 * svr::CCMRenderMemory(printed) <= bothAtOnce);
        };
        int pages = s.pages;
        qsizetype perPage = 0;
        while (pages > 1 && !fits(ShapeCase(key, s, pages, 0))) --pages;  // two of many pages
        if (s.script == Shape::Empty) {
          while (fits(ShapeCase(key, s, pages + 1, 0))) ++pages;
        } else {
          qsizetype in = 0, over = 4'000'000;
          while (over - in > 1000) {
            const qsizetype mid = (in + over) / 2;
            (fits(ShapeCase(key, s, pages, mid)) ? in : over) = mid;
          }
          perPage = in * 99 / 100;
        }
        const TCCMPrintCase printed = ShapeCase(key, s, pages, perPage);
        Inspector& owner = *printers_[0];
        QList<int> kinds;
        for (int n = 0; n < pages; ++n) kinds << s.kind;
        QStringList refused = owner.newCase(key, printed.Fields.value(U("FMETHOD")));
        if (refused.isEmpty()) refused = owner.addPages(key, kinds, printed.Pages.front().Data);
        if (!svr::CCMPrintable(printed, ceiling) || !refused.isEmpty())
          problems_ += std::string(s.what) + ": not stored as a printable case: " + refused.join(U("; ")).toStdString() + "\n";
        (whole ? c.atTheLimit : c.half) = key;
      }
      cases_.push_back(c);
    }
  }

  const std::vector<ShapeCases>& cases() const { return cases_; }
  // What went wrong while the cases were stored; empty when nothing did.
  const std::string& problems() const { return problems_; }

  std::string print(const QString& key) { return printers_[0]->print(key); }

  // The case printed by two clients at once; their answers.
  std::vector<std::string> printAtOnce(const QString& key) {
    std::vector<std::string> answers(printers_.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < printers_.size(); ++i) threads.emplace_back([&, i] { answers[i] = printers_[i]->print(key); });
    for (auto& t : threads) t.join();
    return answers;
  }

  // Printer i's next document of the half-sized ones, in turn.
  std::string printNextHalf(size_t i) {
    const ShapeCases& c = cases_[next_[i]++ % cases_.size()];
    return printers_[i]->print(c.half);
  }
  size_t printers() const { return printers_.size(); }

 private:
  std::vector<std::unique_ptr<Inspector>> printers_;
  std::vector<ShapeCases> cases_;
  std::string problems_;
  size_t next_[2] = {0, 1};
};

// What clients got: saves and uploads stored, reads and lists that came, documents printed;
// and answers that are none of these nor a refusal with a message of its own.
struct Counts {
  std::atomic<int> stored{0}, read{0}, printed{0}, refused{0}, failed{0};
  std::mutex lock;
  std::string firstFailure;
  void fail(const std::string& what) {
    ++failed;
    std::lock_guard<std::mutex> g(lock);
    if (firstFailure.empty()) firstFailure = what;
  }
};

// An answer is a refusal the server gives under load: busy, or past one request, one reply, one
// read or what a document may be.
inline bool Refusal(const std::string& answer) {
  const QString a = QString::fromStdString(answer);
  return a.contains(U("EServerBusy: ")) || a.contains(kRequestPastLimit) || a.contains(kRowPastOneRead) ||
         a.contains(kCasePastOneRead) || a.contains(U("回覆的資料超過伺服器一次能送出的大小")) ||
         a.contains(U("案件內容過多"));
}

// `clients` clients of kOwner saving cases with memos, reading them, listing, uploading files
// and adding attachment rows, the documents' printers printing the half-sized documents, and
// connections that hold what a request head may, for `time`, and then on until each kind of
// work has got through once (a save or an upload stored, a read, a document printed), five
// minutes at most: a busy machine gets less through in a given time, and what is judged is
// where the memory goes, not how fast the machine is. What they got goes to `counts`.
inline void RunClients(const ServerProcess& server, Documents& documents, int clients,
                       std::chrono::steady_clock::duration time, Counts& counts) {
  std::atomic<bool> stop{false};
  auto note = [&counts](const std::string& answer, std::atomic<int>& ok) {
    if (answer.empty() || answer == "stored" || answer == "pdf") ++ok;
    else if (Refusal(answer)) ++counts.refused;
    else counts.fail(answer);
  };
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      std::unique_ptr<Owner> owner;
      while (!owner && !stop) {
        try {
          owner = std::make_unique<Owner>(server);
        } catch (const Exception&) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));  // signed in once it is not busy
        }
      }
      QRandomGenerator g(quint32(c + 1));
      std::vector<QString> keys;
      while (!stop) {
        const QString key = keys.empty() ? QString() : keys[g.bounded(int(keys.size()))];
        auto joined = [](const QStringList& refused) { return refused.join(U("; ")).toStdString(); };
        const int op = keys.empty() ? 0 : int(g.bounded(6));
        try {
        switch (op) {
          case 0: {
            const QString memo = g.bounded(2) ? RandomText(g.bounded(6 << 20), g.generate())
                                              : Memo(Script::Chinese, g.bounded(2 << 20));
            const QString stored = NewKey();
            const std::string answer = joined(owner->store(stored, memo));
            if (answer.empty()) keys.push_back(stored);
            note(answer, counts.stored);
            break;
          }
          case 1: note(owner->upload(g.bounded(16 << 20)), counts.stored); break;
          case 2: note(Refused([&] { owner->caseOf(key); }), counts.read); break;
          case 3: note(Refused([&] { owner->list(); }), counts.read); break;
          // (both read the case first, which may be refused)
          case 4:
            note(Refused([&] {
                   const QStringList r = owner->update(key, RandomText(g.bounded(6 << 20), g.generate()));
                   if (!r.isEmpty()) throw Exception(r.join(U("; ")));
                 }),
                 counts.stored);
            break;
          default:
            note(Refused([&] {
                   const QStringList r = owner->attach(key, 1000);
                   if (!r.isEmpty()) throw Exception(r.join(U("; ")));
                 }),
                 counts.stored);
            break;
        }
        } catch (const std::exception& e) {
          counts.fail("operation " + std::to_string(op) + ": " + e.what());
        }
      }
    });
  for (size_t p = 0; p < documents.printers(); ++p)
    threads.emplace_back([&, p] {
      while (!stop) note(documents.printNextHalf(p), counts.printed);
    });
  // Connections that send some 15 KB of a request head and no more, as many as the server lets
  // in, 60 from each address of their own, held to the end.
  std::vector<std::unique_ptr<RawHttp>> held;
  threads.emplace_back([&] {
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0) {
      nofile.rlim_cur = nofile.rlim_max;
      setrlimit(RLIMIT_NOFILE, &nofile);
    }
    const QByteArray head = "POST /OrlimMSvrISAPI.dll/bin HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(15000, 'a');
    for (int i = 0; i < svr::HttpLimits().maxConnections && !stop; ++i) {
      const QByteArray source = "127.0.2." + QByteArray::number(1 + i / 60);
      auto c = std::make_unique<RawHttp>(server.port(), source.constData());
      if (c->connected() && c->send(head)) held.push_back(std::move(c));
    }
  });
  std::this_thread::sleep_for(time);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while ((counts.stored == 0 || counts.read == 0 || counts.printed == 0) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  for (auto& t : threads) t.join();
}

}  // namespace memoryload
