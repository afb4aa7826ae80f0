#include "server/UpdateService.h"

#include "platform/os/FileVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace svr {
namespace {

ServerError updateError(const QString& msg) { return {QStringLiteral("EUpdateError"), msg}; }

// The path of a file of the update folder. Names that could leave the folder are refused.
QString filePath(const QString& folder, const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QLatin1String("..")) || name.contains(QChar(0)) || name.startsWith(QLatin1Char('.')))
    throw updateError(QStringLiteral("檔案名稱不正確: %1").arg(name));
  return QDir(folder).filePath(name);
}

// The real path of the named file when it is a regular file whose real path lies inside the
// update folder; empty otherwise (missing, a folder, a device, or a link that leads out).
QString servable(const QString& folder, const QString& path) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  const QString real = QFileInfo(path).canonicalFilePath();
  if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/'))) return {};
  struct stat st {};
  if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return real;
}

// Opens a servable file for reading; false when there is none. The real path is opened
// without following a link, and what was opened must still be a regular file.
bool openServable(const QString& folder, const QString& path, QFile& f) {
  const QString real = servable(folder, path);
  if (real.isEmpty()) return false;
  const int fd = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

}  // namespace

void RegisterUpdateService(Dispatcher& d, const QString& folder) {
  const QString us = QStringLiteral("UpdateService");

  // The client must download the file when the server has it and the client's copy is
  // missing (empty version) or older than the server's.
  d.add(us, QStringLiteral("UpdateCheck"), false, [folder](CallContext& ctx) {
    const QString path = filePath(folder, ctx.argString(QStringLiteral("FileName")));
    const QString clientVersion = ctx.argString(QStringLiteral("Version")).trimmed();
    bool need = false;
    const QString real = servable(folder, path);
    if (!real.isEmpty()) {
      const QString serverVersion = os::fileVersionString(real);
      if (clientVersion.isEmpty()) {
        need = true;
      } else if (!serverVersion.isEmpty()) {
        try {
          need = os::isNewerVersion(serverVersion, clientVersion);
        } catch (const std::invalid_argument&) {
          need = true;  // a version text the client made up: give it the server's file
        }
      }
    }
    ctx.result(QStringLiteral("Result"), ro::Value::boolean(need));
  });

  d.add(us, QStringLiteral("UpdateSize"), false, [folder](CallContext& ctx) {
    const QString path = filePath(folder, ctx.argString(QStringLiteral("FileName")));
    const QString real = servable(folder, path);
    const qint64 size = real.isEmpty() ? 0 : QFileInfo(real).size();
    if (size > 0x7FFFFFFF) throw updateError(QStringLiteral("檔案過大"));
    ctx.result(QStringLiteral("Result"), ro::Value::integer(int32_t(size)));
  });

  d.add(us, QStringLiteral("UpdateClient"), false, [folder](CallContext& ctx) {
    const QString path = filePath(folder, ctx.argString(QStringLiteral("FileName")));
    QFile f;
    if (!openServable(folder, path, f))
      throw updateError(QStringLiteral("伺服器沒有檔案 %1").arg(QFileInfo(path).fileName()));
    if (f.size() > qint64(ro::kMaxBodySize) / 2) throw updateError(QStringLiteral("檔案過大"));
    ReplyMemory::Held bytes(ctx.replyMemory());
    bytes.takeWithRoom(f.size());  // before it is read
    ctx.result(QStringLiteral("Result"), ro::Value::binary(f.readAll()), &bytes);
  });

  d.add(us, QStringLiteral("UpdateChunk"), false, [folder](CallContext& ctx) {
    const QString path = filePath(folder, ctx.argString(QStringLiteral("FileName")));
    const int start = ctx.argInt(QStringLiteral("StartPos"));
    const int count = ctx.argInt(QStringLiteral("Count"));
    if (start < 0 || count <= 0) throw updateError(QStringLiteral("讀取位置或長度不正確"));
    ReplyMemory::Held held(ctx.replyMemory());
    QByteArray bytes;
    qint64 next = 0;
    QFile f;
    if (openServable(folder, path, f)) {
      const qint64 size = f.size();
      if (start < size) {
        const qint64 n = std::min<qint64>({count, kMaxChunk, size - start});
        held.takeWithRoom(n);
        f.seek(start);
        bytes = f.read(n);
        next = start + bytes.size();
        if (next >= size) next = 0;  // the last chunk
      }
    }
    ctx.result(QStringLiteral("Result"), ro::Value::binary(bytes), &held);
    ctx.result(QStringLiteral("StartPos"), ro::Value::integer(int32_t(next)));
  });
}

}  // namespace svr
