/*
 * Plays a card over the vpcd socket. insert connects over loopback and starts a thread running
 * serve, which reads length-prefixed messages. serve answers an answer-to-reset request with the
 * stored ATR, passes every payload that is not one byte long to the responder, and sends the
 * result back. The mutex guards served_ and the command log, which that thread shares with callers
 * of waitUntilServed and commands. waitForCard separately polls PC/SC until a reader reaches the
 * wanted state.
 */
#include "VirtualCard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <QElapsedTimer>
#include <QString>

#include <winscard.h>

QByteArray VirtualCard::t1Atr() {
  // TS=3B, T0=80 (TD1 follows, no historical bytes), TD1=01 (T=1), TCK.
  return QByteArray::fromHex("3B800181");
}

VirtualCard::VirtualCard(int port, Responder responder, QByteArray atr)
    : port_(port), responder_(std::move(responder)), atr_(std::move(atr)) {}

VirtualCard::~VirtualCard() {
  // Shutting the socket down first makes a blocked recv in serve return, so the join below can
  // finish; the descriptor is closed only once the thread no longer uses it.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

bool VirtualCard::insert() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  thread_ = std::thread([this] { serve(); });
  return true;
}

bool VirtualCard::waitUntilServed(int timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  return servedChanged_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return served_; });
}

QList<QByteArray> VirtualCard::commands() const {
  std::lock_guard<std::mutex> guard(lock_);
  return commands_;
}

bool VirtualCard::readExactly(char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd_, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool VirtualCard::send(const QByteArray& payload) {
  QByteArray message;
  // The prefix is big-endian: a 59-byte answer, such as a 57-byte profile plus 9000, goes out as
  // 00 3B.
  message.append(static_cast<char>((payload.size() >> 8) & 0xFF));
  message.append(static_cast<char>(payload.size() & 0xFF));
  message.append(payload);
  qsizetype sent = 0;
  while (sent < message.size()) {
    // MSG_NOSIGNAL turns a closed driver connection into an error return rather than SIGPIPE.
    ssize_t w = ::send(fd_, message.constData() + sent, static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
    if (w <= 0) return false;
    sent += w;
  }
  return true;
}

void VirtualCard::serve() {
  for (;;) {
    unsigned char header[2];
    if (!readExactly(reinterpret_cast<char*>(header), 2)) return;
    size_t length = (size_t(header[0]) << 8) | header[1];
    QByteArray payload(static_cast<qsizetype>(length), '\0');
    if (length && !readExactly(payload.data(), length)) return;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Any message, control or command, counts as served, which releases waitUntilServed.
      served_ = true;
    }
    servedChanged_.notify_all();
    if (length == 1) {
      if (payload.at(0) == 4 && !send(atr_)) return;  // power off, on and reset need no answer
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      commands_.append(payload);
    }
    if (!send(responder_(payload))) return;
  }
}

bool waitForCard(const QString& reader, bool present, int timeoutMs) {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return false;
  QByteArray name = reader.toUtf8();
  SCARD_READERSTATE state{};
  state.szReader = name.constData();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  QElapsedTimer timer;
  timer.start();
  bool reached = false;
  while (!reached && timer.elapsed() < timeoutMs) {
    LONG rv = SCardGetStatusChange(context, 200, &state, 1);
    // A 200 ms timeout just loops again; any other error ends the wait unreached.
    if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT) break;
    DWORD s = state.dwEventState;
    reached = present ? (s & SCARD_STATE_PRESENT) && !(s & SCARD_STATE_MUTE) : (s & SCARD_STATE_EMPTY);
    // Feeding the seen state back as current makes the next call wait for a new change instead of
    // returning at once.
    state.dwCurrentState = s & ~SCARD_STATE_CHANGED;
  }
  SCardReleaseContext(context);
  return reached;
}
