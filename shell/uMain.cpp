/*
 * Runs the client's main MDI window, which every case window lives in. The constructor builds the
 * window, its menu bar, the open-windows bar and the shared check-box settings. AfterConstruction
 * then creates the remoting message, the HTTP channel and the service proxy, and ends with the
 * first sign-in. Later, ServerException and SignedInUser renew a lost session through SignInAgain.
 * They share three pieces of state: FSigningIn, so a sign-in's own requests are not intercepted;
 * FClosing, so no sign-in starts while the window goes; and FOwnerID, so renewals keep the owner
 * of the open case windows.
 */
#include "shell/uMain.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QUuid>

#include <climits>
#include <cstdio>

#include "declarations/uCGMQuery.h"
#include "declarations/uCHMQuery.h"
#include "inspection/uCCMForm.h"
#include "lib/uMDIBase.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MessageBox.h"
#include "shell/uLoginDlg.h"
#include "shell/uServerAddress.h"

const char* const kDeclarationServicePath = "/OrlimMSvrISAPI.dll/bin";
const char* const kApplicationTitle = "澄岳市防火管理及其他自主申報系統";
const char* const kSignInNotRenewed =
    "未重新登入,這項作業沒有完成。開啟中的視窗與未存檔的資料都還在,重新登入後可再存檔。";

// Set by the constructor and cleared by the destructor, but only while it still points at that
// window.
TMainForm* MainForm = nullptr;

namespace {

// The window's icon: a red badge with the character of fire prevention.
QIcon MainIcon() {
  // Draws the icon at run time on a 32 by 32 transparent pixmap, so no image file is needed.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xC0, 0x10, 0x10));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  p.setPen(Qt::white);
  p.setFont(ui::screenFontPx(ui::kKaiFamily, 24, true));
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("防"));
  p.end();
  return QIcon(pm);
}

ui::BarButton* MenuButton(QObject* owner, const QString& caption, const char* name) {
  auto* b = new ui::BarButton(owner);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolTip(caption);  // the hint equals the caption
  return b;
}

TevEditRepositoryCheckBoxItem* CheckBoxItem(QObject* owner, const char* name, const QVariant& on, const QVariant& off,
                                            const QString& shownOn, const QString& shownOff) {
  auto* it = new TevEditRepositoryCheckBoxItem(owner);
  it->setObjectName(QString::fromLatin1(name));
  it->Properties.valueChecked = on;
  it->Properties.valueUnchecked = off;
  it->Properties.displayChecked = shownOn;
  it->Properties.displayUnchecked = shownOff;
  it->Properties.nullShowsGrayed = false;  // a null value shows unchecked
  return it;
}

}  // namespace

TMainForm::TMainForm() {
  // This is set before anything else because the sign-in dialogs put the signed-in user into
  // MainForm's UserInfo during AfterConstruction.
  MainForm = this;
  // The stored look of the window.
  setObjectName(QStringLiteral("MainForm"));
  resize(758, 481);
  setBackgroundRole(QPalette::Button);
  setFont(ui::screenFontPx(ui::kKaiFamily, 16));
  setWindowIcon(MainIcon());

  // Stores and shows "Y" or "N"; the read-only variant differs only in readOnly.
  erCheckBox = CheckBoxItem(this, "erCheckBox", QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("Y"),
                            QStringLiteral("N"));
  erCheckBoxReadOnly = CheckBoxItem(this, "erCheckBoxReadOnly", QStringLiteral("Y"), QStringLiteral("N"),
                                    QStringLiteral("Y"), QStringLiteral("N"));
  erCheckBoxReadOnly->Properties.readOnly = true;
  // The BCD and numeric variants store 1 or 0 and show no text; only the numeric one is cleared by
  // the Delete key.
  erBCDCheckBox = CheckBoxItem(this, "erBCDCheckBox", 1, 0, QString(), QString());
  erNumCheckBox = CheckBoxItem(this, "erNumCheckBox", 1, 0, QString(), QString());
  erNumCheckBox->Properties.clearWithDelete = true;

  dxBarManager1Bar1 = addBar(QStringLiteral("選單"), Qt::TopToolBarArea);
  dxBarManager1Bar1->setFont(ui::screenFontPx(ui::kMingFamily, 15));
  dxBarSubItem1 = new ui::BarSubItem(QStringLiteral("建檔"), this);
  dxBarSubItem1->setObjectName(QStringLiteral("dxBarSubItem1"));
  bbCGM = MenuButton(this, QStringLiteral("防火管理申請案件"), "bbCGM");
  bbCHM = MenuButton(this, QStringLiteral("保安監督申請案件"), "bbCHM");
  dxBarButton1 = MenuButton(this, QStringLiteral("簡易三件式檢修申報"), "dxBarButton1");
  bbCHM->setVisible(false);  // shown once the window is built
  dxBarSubItem1->addItem(bbCGM);
  dxBarSubItem1->addItem(bbCHM);
  dxBarSubItem1->addItem(dxBarButton1);
  dxBarSubItem1->subMenu()->setFont(dxBarManager1Bar1->font());
  dxBarManager1Bar1->addItem(dxBarSubItem1);
  dxBarManager1Bar1->show();
  // The window is the context of each connection, so the connections end when the window is
  // destroyed.
  connect(bbCGM, &QAction::triggered, this, [this] { bbCGMClick(); });
  connect(bbCHM, &QAction::triggered, this, [this] { bbCHMClick(); });
  connect(dxBarButton1, &QAction::triggered, this, [this] { dxBarButton1Click(); });

  dxBarManager1Bar2 = addBar(QStringLiteral("使用中視窗"), Qt::BottomToolBarArea);
  dxBarManager1Bar2->setFont(ui::screenFontPx(ui::kMingFamily, 16));
}

TMainForm::~TMainForm() {
  runBeforeDestruction();
  // Drops this window's share of the proxy before the message and channel it was created from are
  // destroyed.
  CGService.reset();
  // Detaches the open-windows bar only if it is still this window's bar.
  if (MDIWindowBar() == dxBarManager1Bar2) SetMDIWindowBar(nullptr);
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::AfterConstruction() {
  ui::MdiFrame::AfterConstruction();
  ui::Application* app = ui::Application::instance();
  if (app) {
    setWindowTitle(app->title());
    app->setShowMainForm(false);  // shown only after a successful sign-in
  }
  StatusBar = NewMainStatusBar(this);
  SetMDIWindowBar(dxBarManager1Bar2);
  ROMessage = std::make_unique<ro::TROBinMessage>();
  // With the access token, the message's client id is the token itself, parsed as a UUID.
  if (AccessTokenGiven()) ROMessage->ClientID = QUuid(QString::fromLatin1(kAccessToken));
  // This is the "shown once the window is built" step for the hidden 保安監督申請案件 command.
  TStatusBar::SetBarItemVisible(bbCHM, true);
  // ServerException may clear the flag after a renewed sign-in, so that the failed request is not
  // raised.
  ROMessage->OnServerException = [this](const ro::EROServerException& e, bool& raise) { ServerException(e, raise); };
  ROChannel = std::make_unique<ro::TROHTTPChannel>();
  ROChannel->TargetURL = ServerBaseURL() + QString::fromLatin1(kDeclarationServicePath);
  ROChannel->OnProgress = [this](ro::TProgressType t, ro::TProgressDirection d, qint64 n, qint64 total) {
    ChannelProgress(t, d, n, total);
  };
  // The proxy is given raw pointers to the message and channel, both owned by this window.
  CGService = CGLibrary::CoCGService::Create(ROMessage.get(), ROChannel.get());
  // The sign-in runs last because it needs the proxy, the status bar and MainForm to be in place.
  SignInAtStart();
}

void TMainForm::SignInAtStart() {
  ui::Application* app = ui::Application::instance();
  bool signedIn = false;
  try {
    // While set, a not-signed-in reply to the sign-in's own requests goes back to the sign-in
    // instead of starting another one.
    FSigningIn = true;
    signedIn = ExecuteLogin(*CGService);
    FSigningIn = false;
  } catch (...) {
    FSigningIn = false;
    // An error keeps the window hidden, shows the error's text and ends the program with the
    // failure status.
    if (app) app->setShowMainForm(false);
    ui::showMessage(ui::exceptionMessage(std::current_exception()));
    if (app) app->terminate(ui::kExitFailed);
    return;
  }
  if (!app) return;
  // Records the first user as the owner that later renewals must match once case windows are open.
  if (signedIn && UserInfo) FOwnerID = UserInfo->UserID();
  if (signedIn) {
    app->setShowMainForm(true);
  } else if (!app->terminated()) {
    // The user gave up; the console that started the program learns why it ended.
    std::fprintf(stderr, "%s: the sign-in was cancelled\n", qPrintable(QCoreApplication::applicationName()));
    app->terminate(ui::kExitFailed);
  }
  // else: the program was asked to end during the sign-in (a termination signal), which
  // ended the sign-in's dialogs; that is no failure to sign in.
}

void TMainForm::BeforeDestruction() {
  // No sign-in may start from here on: the window is going.
  FClosing = true;
  // FClosing is already set, so a not-signed-in reply while the case windows close cannot start a
  // sign-in; the log-out follows them.
  destroyChildren();
  if (UserInfo && CGService) {
    try {
      CGService->LogOut();
    } catch (...) {
      // The server may be gone or have ended the session already.
    }
  }
  ui::MdiFrame::BeforeDestruction();
}

void TMainForm::showEvent(QShowEvent* event) {
  ui::MdiFrame::showEvent(event);
  // Only the first show that the program itself triggers styles the grids and maximises the
  // window; spontaneous shows from the window system are skipped.
  if (FShownOnce || event->spontaneous()) return;
  FShownOnce = true;
  const ui::Application* app = ui::Application::instance();
  // A program that is ending is neither styled nor maximised.
  if (app && app->terminated()) return;
  SetGridViewStyleSheet(GridTableViewStyleSheetDevExpress());
  setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  for (ui::MdiChild* child : mdiChildren()) {
    // When a case window refuses to close, the main window stays open; the case windows before it
    // in the list are already closed.
    if (!child->Close()) {
      event->ignore();
      return;
    }
  }
  ui::MdiFrame::closeEvent(event);
}

void TMainForm::ChannelProgress(ro::TProgressType aType, ro::TProgressDirection aDirection, qint64 aTransferred,
                                qint64 aTotal) {
  // Progress is ignored before AfterConstruction has made the status bar.
  if (aDirection != ro::TProgressDirection::Receive || !StatusBar) return;
  switch (aType) {
    case ro::TProgressType::Start:
      // The total is clamped to int; for example, a 3000000000-byte reply sets a maximum of
      // 2147483647.
      StatusBar->BeginProgress(int(std::min<qint64>(aTotal, INT_MAX)), QStringLiteral("資料處理中..."));
      break;
    case ro::TProgressType::InProgress:
      StatusBar->PosProgress(int(std::min<qint64>(aTransferred, INT_MAX)));
      break;
    case ro::TProgressType::Done:
      StatusBar->EndProgress();
      break;
  }
}

void TMainForm::ServerException(const ro::EROServerException& e, bool& RaiseException) {
  // Any other server error passes through with RaiseException left unchanged.
  if (e.ServerClassName() != QLatin1String(CGLibrary::ENotLogin::kClassName)) return;
  // Closing, or already signing in (the sign-in's own requests): the caller sees the error.
  if (FClosing || FSigningIn || !CGService) return;
  ui::showMessage(QStringLiteral("伺服器已登出,請重新登入"));
  // RaiseException is cleared only after a successful renewal; otherwise the thrown ENotLogin
  // replaces the server's error for the caller.
  if (!SignInAgain()) throw CGLibrary::ENotLogin(QString::fromUtf8(kSignInNotRenewed));
  RaiseException = false;
}

const CGLibrary::DCUserInfo& TMainForm::SignedInUser() {
  // A signed-in user is returned without asking the server.
  if (UserInfo) return *UserInfo;
  // A renewal is not attempted while closing, while already signing in, or when there is no proxy.
  if (FClosing || FSigningIn || !CGService) throw CGLibrary::ENotLogin(QString::fromUtf8(kSignInNotRenewed));
  ui::showMessage(QStringLiteral("伺服器已登出,請重新登入"));
  if (!SignInAgain() || !UserInfo) throw CGLibrary::ENotLogin(QString::fromUtf8(kSignInNotRenewed));
  return *UserInfo;
}

bool TMainForm::SignInAgain() {
  // The open case windows hold the cases of the user signed in last: only that user may take
  // them over. With none open, any user may sign in.
  const QString owner = mdiChildren().isEmpty() ? QString() : FOwnerID;
  bool signedIn = false;
  FSigningIn = true;
  try {
    signedIn = ExecuteLogin(*CGService, owner);
  } catch (...) {
    FSigningIn = false;
    // On error nobody stays signed in, and the status bar says so before the error is rethrown.
    UserInfo.reset();
    if (StatusBar) StatusBar->SetInfo(QStringLiteral("使用者:(未登入)"));
    throw;  // the new sign-in's error reaches the caller of the failed request
  }
  FSigningIn = false;
  if (signedIn && UserInfo) {
    // The new user becomes the owner, which differs from the old owner only when no case windows
    // were open.
    FOwnerID = UserInfo->UserID();
    return true;
  }
  UserInfo.reset();
  if (StatusBar) StatusBar->SetInfo(QStringLiteral("使用者:(未登入)"));
  return false;
}

// ShowChildForm fills the pointer on first use, so later clicks bring the same window forward.
void TMainForm::dxBarButton1Click() { ShowChildForm(CCMForm); }

void TMainForm::bbCHMClick() { ShowChildForm(CHMQuery); }

void TMainForm::bbCGMClick() { ShowChildForm(CGMQuery); }
