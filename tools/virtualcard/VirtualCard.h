#pragma once
// A card played through the virtual reader driver of pcscd (vpcd), for the card tests and the
// demo card of the run command: connects to the driver's port and answers its messages. Each
// message is a two-byte big-endian length and the payload; a payload of one byte is a control
// message (0 power off, 1 power on, 2 reset, 4 answer-to-reset wanted), any other payload is a
// command to answer.
#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class VirtualCard {
 public:
  using Responder = std::function<QByteArray(const QByteArray& command)>;

  // An answer-to-reset offering T=1 only.
  static QByteArray t1Atr();

  VirtualCard(int port, Responder responder, QByteArray atr = t1Atr());
  ~VirtualCard();  // takes the card out
  VirtualCard(const VirtualCard&) = delete;
  VirtualCard& operator=(const VirtualCard&) = delete;

  // Inserts the card: connects to the driver. False when it does not listen.
  bool insert();
  // Waits up to timeoutMs for the driver's first message; false when it never came (the
  // driver serves one card per reader: another card sits in it, or pcscd does not poll it).
  bool waitUntilServed(int timeoutMs);
  // The commands the card has seen, in order.
  QList<QByteArray> commands() const;

 private:
  void serve();
  bool readExactly(char* out, size_t n);
  bool send(const QByteArray& payload);

  int port_;
  Responder responder_;
  QByteArray atr_;
  int fd_ = -1;
  std::thread thread_;
  mutable std::mutex lock_;
  std::condition_variable servedChanged_;
  bool served_ = false;
  QList<QByteArray> commands_;
};

// Waits until pcscd sees the reader with a card (present) or without one; false on timeout.
bool waitForCard(const QString& reader, bool present, int timeoutMs = 10000);
