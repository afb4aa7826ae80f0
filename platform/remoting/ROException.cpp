/*
 * Keeps a process-wide table, behind a mutex, of factories keyed by namespace and server class
 * name, and uses it to rebuild server exceptions with their registered C++ type. Registering an
 * existing key replaces its factory.
 */
#include "platform/remoting/ROException.h"

#include <QHash>
#include <QPair>

#include <mutex>

namespace ro {
namespace {
struct Registry {
  std::mutex lock;
  QHash<QPair<QString, QString>, ExceptionFactory> classes;
};
Registry& registry() {
  // A function-local static, so the table exists before its first use even when registration runs
  // during static initialisation.
  static Registry r;
  return r;
}
}  // namespace

void RegisterExceptionClass(const QString& nameSpace, const QString& className, ExceptionFactory f) {
  std::lock_guard<std::mutex> g(registry().lock);
  registry().classes.insert({nameSpace, className}, std::move(f));
}

void UnregisterExceptionClass(const QString& nameSpace, const QString& className) {
  std::lock_guard<std::mutex> g(registry().lock);
  registry().classes.remove({nameSpace, className});
}

std::unique_ptr<EROServerException> CreateServerException(const QString& nameSpace,
                                                          const QString& className,
                                                          const QString& message) {
  ExceptionFactory f;
  {
    std::lock_guard<std::mutex> g(registry().lock);
    auto& classes = registry().classes;
    auto it = classes.constFind({nameSpace, className});
    if (it == classes.cend()) {
      // When several namespaces register the same class name, the hash order decides which factory
      // this fallback picks.
      for (auto i = classes.cbegin(); i != classes.cend(); ++i)
        if (i.key().second == className) { it = i; break; }
    }
    // The factory is copied out and called after the lock is released, so a factory may itself
    // register or create exceptions without deadlocking.
    if (it != classes.cend()) f = it.value();
  }
  if (f) return f(message);
  // An unknown name still keeps the server's class name and message.
  return std::make_unique<EROServerException>(className, message);
}

}  // namespace ro
