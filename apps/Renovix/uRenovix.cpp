/*
 * Downloads the client program file from the update service and puts it in place of the copy in
 * the given folder, then starts it. RunUpdate first refuses any file name that could reach outside
 * the folder, then waits for the running client's lock to clear, reads the file in chunks until
 * the sizes match, and writes it through QSaveFile so that a failure leaves the old file alone.
 * Each failure it checks returns rrUsage or rrFailed with a message in error, and only a program
 * that was started returns rrUpdated.
 */
#include "apps/Renovix/uRenovix.h"

#include "platform/os/InstanceLock.h"
#include "platform/os/Shell.h"
#include "platform/os/ProgramPath.h"
#include "shell/UpdateLibrary_Intf.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// Bytes asked for in one UpdateChunk call; a 1,000,000-byte file takes ten calls (9 × 102400 is
// 921600, which is short).
constexpr int kChunk = 102400;
}

TRenovixResult RunUpdate(const QString& updateUrl, const QString& fileName, const QString& folder,
                         int waitMs, QString& error) {
  // The name must be a plain file name inside folder: an empty name, a slash of either kind, "."
  // or any ".." anywhere is refused, so both "../x" and "a..b" return rrUsage.
  if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
      fileName == QLatin1String(".") || fileName.contains(QLatin1String(".."))) {
    error = QStringLiteral("程式檔名不正確: %1").arg(fileName);
    return rrUsage;
  }
  const QString target = QDir(folder).filePath(fileName);

  // The client ends right after starting us; replace its file only once it is gone.
  if (!os::waitUntilUnlocked(os::defaultTitle(fileName), waitMs)) {
    error = QStringLiteral("系統仍在執行中,請關閉後再更新");
    return rrFailed;
  }

  try {
    auto service = UpdateLibrary::CoUpdateService::Create(updateUrl);
    const int size = service->UpdateSize(fileName);
    if (size <= 0) {
      error = QStringLiteral("伺服器沒有可更新的檔案 %1").arg(fileName);
      return rrFailed;
    }
    QByteArray bytes;
    bytes.reserve(size);
    int pos = 0;
    // The loop runs again only while pos is nonzero after a call, so more than one chunk is read
    // only if UpdateChunk moves pos; the size check stops early once more bytes than announced
    // have come.
    do {
      bytes += service->UpdateChunk(fileName, pos, kChunk);
      if (bytes.size() > size) break;
    } while (pos != 0);
    // Short and overlong downloads both end here, so a 250000-byte file that arrives as 204800
    // bytes is refused.
    if (bytes.size() != size) {
      error = QStringLiteral("下載的檔案不完整 (%1 / %2 位元組)").arg(bytes.size()).arg(size);
      return rrFailed;
    }
    // Written beside the target and renamed over it: the old file stays whole on failure.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
      error = QStringLiteral("無法寫入 %1: %2").arg(target, out.errorString());
      return rrFailed;
    }
    // Set on the temporary file before commit, so the renamed file is rwxr-xr-x (0755) and can be
    // started below.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (!out.commit()) {
      error = QStringLiteral("無法寫入 %1: %2").arg(target, out.errorString());
      return rrFailed;
    }
  } catch (const Exception& e) {
    error = QStringLiteral("無法下載更新: %1").arg(e.Message());
    return rrFailed;
  }

  // Started only after the commit, so the client runs from the new file; if the start fails, the
  // new file still stays in place.
  if (!os::startProgram(target, {})) {
    error = QStringLiteral("已更新,但無法啟動 %1").arg(target);
    return rrFailed;
  }
  return rrUpdated;
}
