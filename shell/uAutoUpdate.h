#pragma once
// Keeping the client and the card middleware current through the update service.
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "shell/UpdateLibrary_Intf.h"

#include <functional>
#include <memory>

class QWidget;
namespace widgets {
class ProgressBar;
}

constexpr int kUpdateChunkSize = 102400;
extern const char* const kUpdaterFileName;        // "Renovix.exe"
extern const char* const kUpdateServicePath;      // "/RenovixISAPI.dll/bin"
// The minimum versions of the certificate card middleware.
extern const char* const kHiSecureFileName;       // "HiSecure.dll"
extern const char* const kHiSecureVersion;        // "7.0.7.0"
extern const char* const kHiCOSFileName;          // "HiCOSPKCS11.dll"
extern const char* const kHiCOSVersion;           // "3.0.1.41495"

class TAutoUpdate {
 public:
  // aHttp: the server base URL ("http://host:port"). The updater has a message and a channel
  // of its own, so its requests carry a client identifier of their own.
  explicit TAutoUpdate(const QString& aHttp);
  // An updater over a service made elsewhere.
  explicit TAutoUpdate(std::shared_ptr<UpdateLibrary::IUpdateService> aService);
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
  // Downloads the file named like cFile (without folder) and saves it as cFile. Raises when
  // the server's chunk positions do not follow the bytes it sent.
  virtual void UpdateFile(const QString& cFile);

  UpdateLibrary::IUpdateService& Service() { return *FSvr; }

 protected:
  // Fetches the chunks of `name` from position 0 until the server answers position 0.
  // beforeChunk runs before each request, afterChunk after each reply. Raises when a
  // position does not advance by the bytes sent, and when more than `limit` bytes arrive
  // (a negative limit: no limit).
  QByteArray DownloadChunks(const QString& name, int limit, const std::function<void()>& beforeChunk,
                            const std::function<void()>& afterChunk);
  // Writes the downloaded bytes as cFile, whole or not at all; empty bytes leave it alone.
  static void SaveDownload(const QString& cFile, const QByteArray& bytes);

 private:
  std::unique_ptr<ro::TROBinMessage> FMessage;
  std::unique_ptr<ro::TROHTTPChannel> FChannel;
  std::shared_ptr<UpdateLibrary::IUpdateService> FSvr;
};

// The updater of the program: downloads with a progress window, checks the size the service
// announced, and downloads nothing when that size is 0.
class TAutoUpdateProgress : public TAutoUpdate {
 public:
  using TAutoUpdate::TAutoUpdate;
  void UpdateFile(const QString& cFile) override;
};

// The progress window: 400 x 100, cream, captioned "系統更新中...", on top of other windows,
// centred on the screen, shown and painted at once. The caller owns it.
QWidget* ShowUpdateWindow();
// A progress bar filling the window: a gradient from sky blue to blue, red text of 30 points.
widgets::ProgressBar* NewUpdateProgressBar(QWidget* window);

// The start-up check of the program file. True: the program is current and goes on. False:
// the updater was brought up to date and started with the update service URL and the
// program's file name, and the application was asked to terminate. Raises when any step
// fails, also when the updater cannot be started.
bool RunClientUpdate(const QString& aHttp);
// RunClientUpdate; when it raises, shows the four lines of UpdateFailureMessage, asks the
// application to end with the failure status (ui::kExitFailed) and returns false.
bool CheckClientUpdate(const QString& aHttp);
// "系統無法執行,可能原因如下" and the three likely causes, one per line.
QString UpdateFailureMessage();

// Brings HiSecure.dll and HiCOSPKCS11.dll in the program folder up to their minimum versions.
// Exceptions go to the caller.
void UpdateCertificateMiddleware(const QString& aHttp);
