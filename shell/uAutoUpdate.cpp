#include "shell/uAutoUpdate.h"

#include "lib/uFileUtil.h"
#include "platform/os/ProgramPath.h"
#include "platform/text/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const char* const kUpdaterFileName = "Renovix.exe";
const char* const kUpdateServicePath = "/RenovixISAPI.dll/bin";

TAutoUpdate::TAutoUpdate(const QString& aHttp)
    : FMessage(std::make_unique<ro::TROBinMessage>()), FChannel(std::make_unique<ro::TROHTTPChannel>()) {
  FChannel->TargetURL = aHttp + QString::fromLatin1(kUpdateServicePath);
  FSvr = UpdateLibrary::CoUpdateService::Create(FMessage.get(), FChannel.get());
}

TAutoUpdate::~TAutoUpdate() = default;

bool TAutoUpdate::NeedUpdate(const QString& cFile) {
  return FSvr->UpdateCheck(QFileInfo(cFile).fileName(), GetFileVersionString(cFile));
}

void TAutoUpdate::CheckUpdate(const QString& cFile) {
  if (NeedUpdate(cFile)) UpdateFile(cFile);
}

void TAutoUpdate::UpdateToVersion(const QString& cFile, const QString& cVer) {
  const QString path = os::programFolder() + cFile;
  if (QFile::exists(path) && !IsNewerVersion(cVer, GetFileVersionString(path))) return;
  UpdateFile(path);
}

void TAutoUpdate::UpdateNotExist(const QString& cFile) {
  const QString path = os::programFolder() + cFile;
  if (!QFile::exists(path)) UpdateFile(path);
}

void TAutoUpdate::UpdateFile(const QString& cFile) {
  const QString name = QFileInfo(cFile).fileName();
  QByteArray bytes;
  int pos = 0;
  do {
    bytes += FSvr->UpdateChunk(name, pos, kUpdateChunkSize);
  } while (pos != 0);
  SaveDownload(cFile, bytes);
}

void TAutoUpdate::SaveDownload(const QString& cFile, const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  const bool existed = QFile::exists(cFile);
  const QFileDevice::Permissions keep = QFile::permissions(cFile);
  QSaveFile out(cFile);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    throw Exception(QStringLiteral("無法寫入檔案 %1").arg(cFile));
  }
  // Programs and libraries must stay executable (a new file becomes so).
  out.setPermissions(existed ? keep | QFile::ExeOwner
                             : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  if (!out.commit()) throw Exception(QStringLiteral("無法寫入檔案 %1").arg(cFile));
}
