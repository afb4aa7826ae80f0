// bookdump KIND|all: prints one line per editor of an inspection page kind (1 to 61), or of
// every kind, as "KIND SEQ OPERATION WIDTH ROWS" (tools/BookDump.h). A kind that cannot be
// laid out is reported on standard error and makes the exit status 1.
#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "inspection/uCCMBook.h"
#include "tools/BookDump.h"

namespace {

bool Dump(int aKind) {
  try {
    for (const QString& line : BookDumpLines(aKind)) std::printf("%s\n", qPrintable(line));
    return true;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "bookdump: kind %d: %s\n", aKind, e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString arg = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
  bool isNumber = false;
  const int kind = arg.toInt(&isNumber);
  if (arg == QLatin1String("all")) {
    bool ok = true;
    for (int k = 1; k <= CCMPageKindCount; ++k) ok = Dump(k) && ok;
    return ok ? 0 : 1;
  }
  if (!isNumber || !IsCCMPageKind(kind)) {
    std::fprintf(stderr, "usage: bookdump KIND|all   (KIND: 1 to %d)\n", CCMPageKindCount);
    return 2;
  }
  return Dump(kind) ? 0 : 1;
}
