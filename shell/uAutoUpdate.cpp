/*
 * Keeps files in the program folder current. TAutoUpdate asks the service whether a file is
 * outdated, giving its bare name and local version. It then pulls the file chunk by chunk through
 * DownloadChunks and writes it through SaveDownload, which replaces the file whole or leaves it
 * untouched. TAutoUpdateProgress overrides UpdateFile to learn the size first, show a progress
 * window and reject a short download. RunClientUpdate drives the start-up check: it updates the
 * separate updater program, starts it, and asks the application to end. CheckClientUpdate turns
 * any exception from that into a message and a failure exit.
 */
#include "shell/uAutoUpdate.h"

#include "lib/uDialog.h"
#include "lib/uFileUtil.h"
#include "lib/uLayOut.h"
#include "platform/os/ProgramPath.h"
#include "platform/text/Exception.h"
#include "platform/ui/Align.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"
#include "platform/widgets/ListEditors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

const char* const kUpdaterFileName = "Renovix.exe";
const char* const kUpdateServicePath = "/RenovixISAPI.dll/bin";
const char* const kHiSecureFileName = "HiSecure.dll";
const char* const kHiSecureVersion = "7.0.7.0";
const char* const kHiCOSFileName = "HiCOSPKCS11.dll";
const char* const kHiCOSVersion = "3.0.1.41495";

namespace {

// The hourglass while a download runs, the default cursor again afterwards, also on failure.
// Without a GUI (the updater's tests) there is no cursor to change.
class WaitCursor {
 public:
  // Both the constructor and the destructor read on_, so the cursor is restored only when it was
  // set.
  WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  // A copy would restore the override cursor a second time.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool on_;
};

// Quotes one parameter for the parameter text of ShellRun.
QString quoted(const QString& s) {
  // Doubles every embedded quote, then wraps the whole value in quotes. For example, a"b becomes
  // "a""b".
  QString q = s;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

// The proxy gets raw pointers to the message and the channel. FSvr is declared after them, so it
// is destroyed first and never outlives them.
TAutoUpdate::TAutoUpdate(const QString& aHttp)
    : FMessage(std::make_unique<ro::TROBinMessage>()), FChannel(std::make_unique<ro::TROHTTPChannel>()) {
  FChannel->TargetURL = aHttp + QString::fromLatin1(kUpdateServicePath);
  FSvr = UpdateLibrary::CoUpdateService::Create(FMessage.get(), FChannel.get());
}

// This constructor leaves FMessage and FChannel empty, because the service object brings its own
// transport.
TAutoUpdate::TAutoUpdate(std::shared_ptr<UpdateLibrary::IUpdateService> aService) : FSvr(std::move(aService)) {}

TAutoUpdate::~TAutoUpdate() = default;

bool TAutoUpdate::NeedUpdate(const QString& cFile) {
  // The service receives only the file name. The version is read from the full path, so a missing
  // file gives an empty version.
  return FSvr->UpdateCheck(QFileInfo(cFile).fileName(), GetFileVersionString(cFile));
}

void TAutoUpdate::CheckUpdate(const QString& cFile) {
  if (NeedUpdate(cFile)) UpdateFile(cFile);
}

void TAutoUpdate::UpdateToVersion(const QString& cFile, const QString& cVer) {
  // The name is appended directly to the program folder path.
  const QString path = os::programFolder() + cFile;
  // A missing file is always downloaded. An existing one is downloaded only when cVer is newer
  // than its version.
  if (QFile::exists(path) && !IsNewerVersion(cVer, GetFileVersionString(path))) return;
  UpdateFile(path);
}

void TAutoUpdate::UpdateNotExist(const QString& cFile) {
  const QString path = os::programFolder() + cFile;
  if (!QFile::exists(path)) UpdateFile(path);
}

void TAutoUpdate::UpdateFile(const QString& cFile) {
  WaitCursor wait;
  // A limit of -1 and no callbacks: the plain updater accepts any length and shows no progress.
  SaveDownload(cFile, DownloadChunks(QFileInfo(cFile).fileName(), -1, nullptr, nullptr));
}

QByteArray TAutoUpdate::DownloadChunks(const QString& name, int limit, const std::function<void()>& beforeChunk,
                                       const std::function<void()>& afterChunk) {
  QByteArray bytes;
  int pos = 0;
  // The loop runs until the server returns position 0. Example: 0 → 102400 bytes with pos 102400 →
  // 50000 bytes with pos 0, which stops after 152400 bytes.
  do {
    if (beforeChunk) beforeChunk();
    const int from = pos;
    // pos is overwritten with the server's next position.
    const QByteArray chunk = FSvr->UpdateChunk(name, pos, kUpdateChunkSize);
    bytes += chunk;
    if (afterChunk) afterChunk();
    // A position that stays, goes back or skips would repeat or lose bytes for ever.
    if (pos != 0 && (chunk.isEmpty() || pos < 0 || qint64(pos) != qint64(from) + chunk.size()))
      throw Exception(QStringLiteral("更新檔案 %1 下載失敗: 伺服器回覆的位置不正確").arg(name));
    // The check runs after each chunk, so an oversized download stops within one chunk of passing
    // the limit.
    if (limit >= 0 && bytes.size() > limit)
      throw Exception(QStringLiteral("更新檔案 %1 下載失敗: 資料超過檔案大小 %2 位元組").arg(name).arg(limit));
  } while (pos != 0);
  return bytes;
}

void TAutoUpdate::SaveDownload(const QString& cFile, const QByteArray& bytes) {
  // An empty download, such as a file the server does not have, leaves the existing file in place.
  if (bytes.isEmpty()) return;
  const bool existed = QFile::exists(cFile);
  // Read before QSaveFile opens the file. For a missing file, existed makes this value unused.
  const QFileDevice::Permissions keep = QFile::permissions(cFile);
  QSaveFile out(cFile);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    // The temporary file is discarded, so the old file stays intact.
    out.cancelWriting();
    throw Exception(QStringLiteral("無法寫入檔案 %1").arg(cFile));
  }
  // Programs and libraries must stay executable (a new file becomes so).
  out.setPermissions(existed ? keep | QFile::ExeOwner
                             : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  // QSaveFile replaces the target only here, so every earlier failure leaves the old file as it
  // was.
  if (!out.commit()) throw Exception(QStringLiteral("無法寫入檔案 %1").arg(cFile));
}

// ---------------------------------------------------------------------------------------

void TAutoUpdateProgress::UpdateFile(const QString& cFile) {
  const QString name = QFileInfo(cFile).fileName();
  // The unique_ptr closes the window on every exit, including early returns and exceptions.
  std::unique_ptr<QWidget> window(ShowUpdateWindow());
  widgets::ProgressBar* bar = NewUpdateProgressBar(window.get());
  WaitCursor wait;
  bar->setPosition(0);
  const int size = Service().UpdateSize(name);
  // A size of 0 or less means nothing to download, so the existing file is kept.
  if (size <= 0) return;
  bar->setMax(size);
  bar->setShowText(true);
  bar->repaint();
  qint64 shown = 0;
  // Passing size as the limit stops an overlong reply as soon as it exceeds the announced size.
  const QByteArray bytes = DownloadChunks(
      name, size, [] { ui::Application::processMessages(); },
      [&] {
        // Counts full chunks, so the last step overshoots. For example, a size of 150000 gives
        // 102400, then 204800, capped at 150000.
        shown += kUpdateChunkSize;
        bar->setPosition(int(std::min<qint64>(shown, size)));
        bar->repaint();
      });
  // Only a download shorter than the announced size reaches this check, since a longer one has
  // already raised.
  if (bytes.size() != size)
    throw Exception(
        QStringLiteral("更新檔案 %1 下載不完整 (%2 / %3 位元組)").arg(name).arg(bytes.size()).arg(size));
  SaveDownload(cFile, bytes);
  bar->setShowText(false);
  bar->setPosition(0);
}

QWidget* ShowUpdateWindow() {
  auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                     Qt::WindowTitleHint);
  w->setObjectName(QStringLiteral("UpdateWindow"));
  w->setWindowTitle(QStringLiteral("系統更新中..."));
  // 400 x 100 with the single border and the caption bar.
  w->setFixedSize(400 - 2 * ui::kDialogFrame, 100 - 2 * ui::kDialogFrame - ui::kDialogCaption);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, clCream);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->geometry();
    // Centres the window on the primary screen's geometry. On a 1920-wide screen, a 392-wide
    // window sits at x = 764.
    w->move(g.x() + (g.width() - w->width()) / 2, g.y() + (g.height() - w->height()) / 2);
  }
  w->show();
  w->repaint();
  return w;
}

widgets::ProgressBar* NewUpdateProgressBar(QWidget* window) {
  auto* bar = new widgets::ProgressBar(window);
  bar->setObjectName(QStringLiteral("UpdateProgressBar"));
  QFont f = bar->font();
  f.setPixelSize(ui::pointsToPixels(30));
  bar->setFont(f);
  bar->setAlignment(Qt::AlignCenter);
  bar->setStyleSheet(QStringLiteral(
      "QProgressBar { color: #FF0000; border: 1px solid #808080; background: #FFFFFF; text-align: center; }"
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
      "stop:0 #A6CAF0, stop:1 #0000FF); }"));
  bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  ui::setAlign(bar, ui::Align::Client);
  bar->show();
  return bar;
}

bool RunClientUpdate(const QString& aHttp) {
  const QString exe = os::programFilePath();
  TAutoUpdateProgress updater(aHttp);
  // When the program itself is current, the updater is left alone and start-up continues.
  if (!updater.NeedUpdate(exe)) return true;
  const QString program = os::programFolder() + QString::fromLatin1(kUpdaterFileName);
  // Updates the updater only when the service says it is outdated, and before it is run.
  updater.CheckUpdate(program);
  // The updater receives the full service URL and the program's bare file name, each quoted.
  const QString params = quoted(aHttp + QString::fromLatin1(kUpdateServicePath)) + QLatin1Char(' ') +
                         quoted(QFileInfo(exe).fileName());
  // A missing or non-executable updater must not reach the desktop's document opener.
  if (!QFileInfo(program).isExecutable() || !ShellRun(program, params))
    throw Exception(QStringLiteral("無法啟動更新程式 %1").arg(program));
  if (ui::Application* app = ui::Application::instance()) {
    app->setShowMainForm(false);
    app->terminate();
  }
  // Returns false after the updater has started and the application has been asked to end.
  return false;
}

QString UpdateFailureMessage() {
  return QStringLiteral("系統無法執行,可能原因如下\n"
                        "1.無法更新系統(請重試以管理者身份執行)\n"
                        "2.無法連線網路(請檢查是否可上網)\n"
                        "3.伺服器停機或維護");
}

bool CheckClientUpdate(const QString& aHttp) {
  try {
    // Every exception, including those from the downloads and from starting the updater, ends in
    // the same message.
    return RunClientUpdate(aHttp);
  } catch (...) {
    ShowMessageMemo(UpdateFailureMessage());
    if (ui::Application* app = ui::Application::instance()) {
      app->setShowMainForm(false);
      app->terminate(ui::kExitFailed);
    }
    return false;
  }
}

void UpdateCertificateMiddleware(const QString& aHttp) {
  TAutoUpdateProgress updater(aHttp);
  // The two libraries are handled in order. If the first download throws, the second library is
  // not checked.
  updater.UpdateToVersion(QString::fromLatin1(kHiSecureFileName), QString::fromLatin1(kHiSecureVersion));
  updater.UpdateToVersion(QString::fromLatin1(kHiCOSFileName), QString::fromLatin1(kHiCOSVersion));
}
