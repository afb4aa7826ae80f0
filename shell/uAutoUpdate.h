#pragma once
// Keeping the client and the card middleware current through the update service.
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "shell/UpdateLibrary_Intf.h"

#include <memory>

constexpr int kUpdateChunkSize = 102400;
extern const char* const kUpdaterFileName;        // "Renovix.exe"
extern const char* const kUpdateServicePath;      // "/RenovixISAPI.dll/bin"

class TAutoUpdate {
 public:
  // aHttp: the server base URL ("http://host:port"). The updater has a message and a channel
  // of its own, so its requests carry a client identifier of their own.
  explicit TAutoUpdate(const QString& aHttp);
  virtual ~TAutoUpdate();
  TAutoUpdate(const TAutoUpdate&) = delete;
  TAutoUpdate& operator=(const TAutoUpdate&) = delete;

  // True when the service says the file (by name, without folder) must be downloaded, given
  // the version of the local copy (empty when missing or unversioned).
  bool NeedUpdate(const QString& cFile);
  // Downloads cFile when NeedUpdate says so.
  void CheckUpdate(const QString& cFile);
  // Downloads cFile into the program folder unless the copy there is at least version cVer.
  void UpdateToVersion(const QString& cFile, const QString& cVer);
  // Downloads cFile into the program folder only when it is missing there.
  void UpdateNotExist(const QString& cFile);
  // Downloads the file named like cFile (without folder) and saves it as cFile.
  virtual void UpdateFile(const QString& cFile);

  UpdateLibrary::IUpdateService& Service() { return *FSvr; }

 protected:
  // Writes the downloaded bytes as cFile, whole or not at all; empty bytes leave it alone.
  static void SaveDownload(const QString& cFile, const QByteArray& bytes);

 private:
  std::unique_ptr<ro::TROBinMessage> FMessage;
  std::unique_ptr<ro::TROHTTPChannel> FChannel;
  std::shared_ptr<UpdateLibrary::IUpdateService> FSvr;
};
