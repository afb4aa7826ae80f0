/*
 * Copies a module's bytes into an anonymous in-memory file and loads that file with the dynamic
 * loader through its /proc/self/fd path, so nothing is written to disk.
 */
#include "platform/os/EmbeddedModule.h"

#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace os {

void* loadEmbeddedModule(const unsigned char* begin, const unsigned char* end, const char* name, QString* error) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    if (error) *error = QString::fromLocal8Bit(strerror(errno));
    return nullptr;
  }
  const unsigned char* p = begin;
  while (p < end) {
    // Partial writes advance p; EINTR retries, while a zero or failed write leaves p short of end.
    const ssize_t n = ::write(fd, p, size_t(end - p));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
  }
  void* so = nullptr;
  if (p != end) {
    if (error) *error = QStringLiteral("the module could not be written");
  } else {
    so = dlopen(("/proc/self/fd/" + QByteArray::number(fd)).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!so && error) *error = QString::fromLocal8Bit(dlerror());
  }
  ::close(fd);  // a loaded module keeps its own mapping
  return so;
}

}  // namespace os
