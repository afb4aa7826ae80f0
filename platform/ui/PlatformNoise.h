#pragma once
// Qt's offscreen platform, on which the tests, the picture tools and the benchmarks draw,
// warns "This plugin does not support propagateSizeHints()" each time a window's size limits
// change, "... grabbing the keyboard" each time a popup (a calendar, a drop-down list) takes
// the keys, and "... raise()" each time a popup (the names a file name field offers) is put
// above the window that opened it: it has no window manager to pass them to, no other program
// to take the keys from and no stack of windows, so nothing is lost, yet a picture tool says it
// a score of times.
// quietPlatformNoise() installs, once per program, a message handler that drops those messages
// alone and hands every other message to the handler installed before it.
// The application object installs it (prepareEnvironment); a plain Qt program may too.
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace ui {

namespace platformnoise {

inline QtMessageHandler next = nullptr;  // the handler before ours (Qt's own when none)

inline bool known(const QString& message) {
  return message == QLatin1String("This plugin does not support propagateSizeHints()") ||
         message == QLatin1String("This plugin does not support grabbing the keyboard") ||
         message == QLatin1String("This plugin does not support raise()");
}

inline void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && known(message)) return;
  if (next) next(type, context, message);
}

}  // namespace platformnoise

inline void quietPlatformNoise() {
  static const bool installed = [] {
    platformnoise::next = qInstallMessageHandler(platformnoise::handle);
    return true;
  }();
  (void)installed;
}

}  // namespace ui
