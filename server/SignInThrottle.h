#pragma once
// Failed password sign-ins slow the next attempts down, per account and per client address:
// after a few failures every attempt's reply is held back, longer after each further failure;
// after many, attempts are refused for a while with a message saying how long. The hold is
// the same whether the password turns out right or wrong, so that a client cannot cut it
// short to learn the answer. Accounts are the texts typed, known to the server or not.
#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

namespace svr {

struct ThrottleLimits {
  int freeFailures = 3;          // failures before replies are held back
  int firstDelayMs = 500;        // then the hold, doubled after each further failure
  int maxDelayMs = 8000;
  int accountLockAfter = 10;     // failures of an account that refuse its attempts
  int addressLockAfter = 30;     // of a client address (several users may share one)
  std::chrono::seconds lockTime{15 * 60};  // refusal and memory of failures last this long
  int maxEntries = 100000;       // accounts and addresses remembered at once
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit SignInThrottle(ThrottleLimits limits = {}) : limits_(limits) {}

  struct Verdict {
    bool refused = false;
    int minutesLeft = 0;                  // of a refusal, rounded up
    std::chrono::milliseconds hold{0};    // how long to hold the reply back
  };
  // What an attempt for the account from the address is allowed.
  Verdict check(const QString& account, const QString& address, Clock::time_point now = Clock::now());
  void failed(const QString& account, const QString& address, Clock::time_point now = Clock::now());
  // A right password clears the account's failures (not the address's).
  void succeeded(const QString& account);

 private:
  struct Failures {
    int count = 0;
    Clock::time_point last{};
  };
  int current(const QHash<QString, Failures>& map, const QString& key, Clock::time_point now) const;
  void note(QHash<QString, Failures>& map, const QString& key, Clock::time_point now);

  ThrottleLimits limits_;
  std::mutex lock_;
  QHash<QString, Failures> accounts_;
  QHash<QString, Failures> addresses_;
};

}  // namespace svr
