#pragma once
// One copy of the program per desktop user. The first copy holds a lock named after the
// application's default title (the kernel drops it when the process ends, however it ends)
// and answers a local socket of the same name for as long as it runs: it brings its window,
// or its modal dialog, forward. A later copy asks the first one, waits a bounded time, and
// ends without a word.
#include <QString>

// True when this copy may continue (it now holds the lock for the rest of its life). False
// when another copy runs, or the lock cannot be taken at all: the other copy was asked to
// come forward, and the application was told not to show its main window and to terminate.
// Reads the application's current title, so it must run before the title is set.
bool CheckSingleInstance();

// What the running copy answered to a request to come forward.
struct TInstanceAnswer {
  enum Kind { NoCopy, NoAnswer, Declined, Raised };
  Kind kind = NoCopy;
  QString window;  // Raised: the caption of the window brought forward (empty: none shown)
};

// Asks the copy running under `title` to come forward, waiting at most timeoutMs.
TInstanceAnswer AskRunningInstance(const QString& title, int timeoutMs);

// The local socket of the copy running under `title`.
QString InstanceSocketPath(const QString& title);
