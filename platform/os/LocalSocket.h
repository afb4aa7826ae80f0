#pragma once
// Local (AF_UNIX stream) sockets of one desktop user: a program listens at a path, another
// connects, sends a request line and reads a one-line answer. Plain POSIX, so that the
// program's start loads no network library for them.
#include <QByteArray>
#include <QString>

namespace os {

// Listens at path for connections of this user only (the socket is made mode 0600); a
// socket file left at path is replaced. The listening descriptor is non-blocking and
// close-on-exec; -1 when the socket cannot be made.
int listenLocal(const QString& path);

// One waiting connection of a listener (non-blocking, close-on-exec); -1 when none waits.
int acceptLocal(int listener);

// What a listener answered to askLocal.
struct LocalAnswer {
  enum Kind {
    NoListener,  // nobody listens at the path
    NoAnswer,    // connected, but no whole line came within the time
    Closed,      // the listener closed the connection without a whole line
    Answered     // line holds the answer, without its newline
  };
  Kind kind = NoListener;
  QByteArray line;
};

// Connects to the listener at path, sends request and reads one line of answer, all within
// timeoutMs.
LocalAnswer askLocal(const QString& path, const QByteArray& request, int timeoutMs);

// Sends all of data on a connected socket without raising SIGPIPE; false when it could not.
bool sendLocal(int fd, const QByteArray& data);

}  // namespace os
