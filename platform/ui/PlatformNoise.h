#pragma once
// Qt's offscreen platform, on which the tests, the picture tools and the benchmarks draw,
// warns "This plugin does not support propagateSizeHints()" each time a window's size limits
// change: it has no window manager to pass them to, so nothing is lost, yet a picture tool says
// it a score of times. quietPlatformNoise() installs, once per program, a message handler that
// drops that message alone and hands every other message to the handler installed before it.
// The application object installs it (prepareEnvironment); a plain Qt program may too.
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace ui {

namespace platformnoise {

inline QtMessageHandler next = nullptr;  // the handler before ours (Qt's own when none)

inline void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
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
