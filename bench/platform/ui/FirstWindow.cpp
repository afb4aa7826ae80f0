// Preloaded into a Qt Widgets program (LD_PRELOAD) by bench_start: once the program's first
// main window (a QMainWindow) has painted, it writes the time (CLOCK_MONOTONIC, ns) and the
// process's resident memory (kB) to the file named by FIRSTWINDOW_OUT and asks the program to
// end the orderly way.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long residentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kb;
}

void copySmaps(const char* dir) {
  const QByteArray to = QByteArray(dir) + '/' + QCoreApplication::applicationName().toLocal8Bit() + ".smaps";
  FILE* in = std::fopen("/proc/self/smaps", "r");
  FILE* out = std::fopen(to.constData(), "w");
  char buf[65536];
  size_t n;
  while (in && out && (n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
  if (in) std::fclose(in);
  if (out) std::fclose(out);
}

class Watcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && watched->inherits("QMainWindow")) {
      done_ = true;
      // After the paint event: the window and its children have painted.
      QTimer::singleShot(0, this, [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const long rss = residentKiB();
        if (const char* out = std::getenv("FIRSTWINDOW_OUT")) {
          if (FILE* f = std::fopen(out, "w")) {
            std::fprintf(f, "%lld %ld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec, rss);
            std::fclose(f);
          }
        }
        // For profiling: FIRSTWINDOW_SMAPS names a folder that receives the process's memory
        // map at this moment as <program name>.smaps.
        if (const char* dir = std::getenv("FIRSTWINDOW_SMAPS")) copySmaps(dir);
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool done_ = false;
};

void watchFirstWindow() { QCoreApplication::instance()->installEventFilter(new Watcher(QCoreApplication::instance())); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstWindow)
