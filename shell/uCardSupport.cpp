/*
 * Keeps one process-wide notifier in a function-local static and hands each card message to it, or
 * to the debug log when none is set.
 */
#include "shell/uCardSupport.h"

#include <QDebug>

#include <utility>

namespace {
TCardNotifier& notifier() {
  static TCardNotifier n;
  return n;
}
}  // namespace

// Returning the replaced notifier lets a caller put it back afterwards.
TCardNotifier SetCardNotifier(TCardNotifier n) { return std::exchange(notifier(), std::move(n)); }

void ShowCardMessage(const QString& message) {
  if (notifier()) notifier()(message);
  else qWarning().noquote() << message;
}
