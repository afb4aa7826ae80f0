#include "server/UpdateService.h"

#include "platform/os/FileVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool isFile(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() && fi.isFile();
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
    if (isFile(path)) {
      const QString serverVersion = os::fileVersionString(path);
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
    const qint64 size = isFile(path) ? QFileInfo(path).size() : 0;
    if (size > 0x7FFFFFFF) throw updateError(QStringLiteral("檔案過大"));
    ctx.result(QStringLiteral("Result"), ro::Value::integer(int32_t(size)));
  });

  d.add(us, QStringLiteral("UpdateClient"), false, [folder](CallContext& ctx) {
    const QString path = filePath(folder, ctx.argString(QStringLiteral("FileName")));
    QFile f(path);
    if (!isFile(path) || !f.open(QIODevice::ReadOnly))
      throw updateError(QStringLiteral("伺服器沒有檔案 %1").arg(QFileInfo(path).fileName()));
    if (f.size() > qint64(ro::kMaxBodySize) / 2) throw updateError(QStringLiteral("檔案過大"));
    ctx.result(QStringLiteral("Result"), ro::Value::binary(f.readAll()));
  });

  d.add(us, QStringLiteral("UpdateChunk"), false, [folder](CallContext& ctx) {
    const QString path = filePath(folder, ctx.argString(QStringLiteral("FileName")));
    const int start = ctx.argInt(QStringLiteral("StartPos"));
    const int count = ctx.argInt(QStringLiteral("Count"));
    if (start < 0 || count <= 0 || count > kMaxChunk)
      throw updateError(QStringLiteral("讀取位置或長度不正確"));
    QByteArray bytes;
    qint64 next = 0;
    QFile f(path);
    if (isFile(path) && f.open(QIODevice::ReadOnly)) {
      const qint64 size = f.size();
      if (start < size) {
        f.seek(start);
        bytes = f.read(count);
        next = start + bytes.size();
        if (next >= size) next = 0;  // the last chunk
      }
    }
    ctx.result(QStringLiteral("Result"), ro::Value::binary(bytes));
    ctx.result(QStringLiteral("StartPos"), ro::Value::integer(int32_t(next)));
  });
}

}  // namespace svr
