/*
 * Runs the client's sign-in. ExecuteLogin clears the signed-in user and updates the certificate
 * middleware. It then either goes straight to the certificate dialog, when the first argument is
 * the access token, or shows the choice dialog and runs the dialog for the kind chosen. Each
 * DoLogin gets a card or credentials, checks that they belong to the owner of an open case when
 * one is given, calls Login or MailLogin on the service, and stores the returned user on the main
 * form. The certificate path also checks the PIN and, where it can, signs a server challenge with
 * the card; AskInsertCard is the shared retry prompt.
 */
#include "shell/uLoginDlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QUuid>

#include <memory>
#include <optional>

#include "lib/uFileUtil.h"
#include "platform/remoting/ROException.h"
#include "platform/text/Codec950.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MessageBox.h"
#include "platform/widgets/Editors.h"
#include "shell/uAutoUpdate.h"
#include "shell/uCDC2.h"
#include "shell/uCardSupport.h"
#include "shell/uMain.h"
#include "shell/uNHIcard.h"
#include "shell/uServerAddress.h"

// Compared with the first argument by AccessTokenGiven; a match skips the choice dialog, the PIN
// and the card proof.
const char* const kAccessToken = "{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57}";
const char* const kCASiteURL = "https://moica.nat.gov.tw/";

namespace {

// Once SetFirstParameter has run, this value replaces the command-line argument, even when it is
// an empty string.
std::optional<QString>& firstParameterOverride() {
  static std::optional<QString> p;
  return p;
}

// Dialogs made by ui::create are released through ui::destroy, never by a plain delete.
struct DialogDeleter {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};
template <class T>
using DialogPtr = std::unique_ptr<T, DialogDeleter>;

// Stores the user that the service signed in and shows who it is.
void StoreSignedInUser(std::unique_ptr<CGLibrary::DCUserInfo> aUser) {
  // Both checks come before the move, so on either failure UserInfo keeps the value it had.
  if (!MainForm) throw Exception(QStringLiteral("主視窗尚未建立,無法登入"));
  if (!aUser) throw Exception(QStringLiteral("伺服器未回覆使用者資料"));
  MainForm->UserInfo = std::move(aUser);
  if (MainForm->StatusBar) MainForm->StatusBar->SetInfo(QStringLiteral("使用者:") + MainForm->UserInfo->UserName());
}

CGLibrary::ICGService& Service(CGLibrary::ICGService* aService) {
  // Raises the error for an unset service before any card is read or any dialog is shown.
  if (!aService) throw Exception(QStringLiteral("未指定登入服務"));
  return *aService;
}

// The sub-group's caption band and look as the sign-in dialogs show them.
TevLayoutGroup* InfoGroup(TevLayOutControl* lc, const QString& aCaption) {
  return lc->Group()->NewSubGroup(avTop, ahClient, aCaption, false);
}

// Restores the cursor when the guard leaves scope, including when the guarded call throws.
class CursorGuard {
 public:
  explicit CursorGuard(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }
  ~CursorGuard() { QGuiApplication::restoreOverrideCursor(); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;
};

}  // namespace

QString FirstParameter() {
  if (firstParameterOverride()) return *firstParameterOverride();
  const QStringList args = QCoreApplication::arguments();
  // Index 1 is the first argument after the program path; the result is empty when there is none.
  return args.size() > 1 ? args[1] : QString();
}

void SetFirstParameter(const QString& aParam) { firstParameterOverride() = aParam; }

bool AccessTokenGiven() { return FirstParameter() == QLatin1String(kAccessToken); }

// ---------------------------------------------------------------------------------------

TLinkLabel::TLinkLabel(QWidget* parent) : TevLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setTransparent(true);
  QFont f = font();
  f.setBold(true);
  f.setUnderline(true);
  setFont(f);
  // Starts the label in its idle look. enterEvent and leaveEvent then switch it while the mouse is
  // over it.
  setHot(false);
  setAutoSize(true);
}

void TLinkLabel::setHot(bool hot) {
  widgets::setTextColor(this, hot ? clRed : clBlue);
  if (hot)
    setFrameStyle(QFrame::NoFrame);
  else
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

void TLinkLabel::enterEvent(QEnterEvent* e) {
  setHot(true);
  TevLabel::enterEvent(e);
}

void TLinkLabel::leaveEvent(QEvent* e) {
  setHot(false);
  TevLabel::leaveEvent(e);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  TevLabel::mouseReleaseEvent(e);
  // Emits clicked only when the left button is released inside the label, so dragging out of it
  // cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// ---------------------------------------------------------------------------------------

void TLoginChoDlg::AfterConstruction() {
  TEvDialog::AfterConstruction();
  SetHeight(180);
  SetWidth(300);
  setWindowTitle(QStringLiteral("登錄方式選擇"));
  TevLayoutGroup* choice = lcDialog->Group()->NewSubHoriGroup(avClient, ahClient, QStringLiteral("登錄方式選擇"), false);
  TevLayoutGroup* cdc = choice->NewSubGroup(avCenter, ahClient, QString(), false);
  TevButton* bnCDC = cdc->NewButton(
      lcDialog->NewAction(QStringLiteral("憑證登入"), [this](QObject* s) { AcCDCExecute(s); }, nullptr), ahCenter,
      avTop);
  bnCDC->setObjectName(QStringLiteral("bnCDC"));
  TevLayoutGroup* nhi = choice->NewSubGroup(avCenter, ahClient, QString(), false);
  TevButton* bnNHI = nhi->NewButton(
      lcDialog->NewAction(QStringLiteral("健保卡登入"), [this](QObject* s) { AcNHIExecute(s); }, nullptr), ahCenter,
      avTop);
  bnNHI->setObjectName(QStringLiteral("bnNHI"));
  // The service's instructions page; shown, not opened.
  TevLayoutGroup* help = lcDialog->Group()->NewSubGroup(avBottom, ahClient, QStringLiteral("使用教學"), false);
  auto* link = new TLinkLabel(lcDialog);
  link->setObjectName(QStringLiteral("lbHelp"));
  link->setCaption(ServerBaseURL() + QStringLiteral("/CG"));
  link->LayoutItem = help->NewControl(avTop, ahLeft, link, QString());
}

void TLoginChoDlg::AcCDCExecute(QObject*) {
  // ExecuteLogin reads LoginKind after Execute has returned true.
  LoginKind = LkCDC;
  setModalResult(ui::mrOk);
}

void TLoginChoDlg::AcNHIExecute(QObject*) {
  LoginKind = LkNHI;
  setModalResult(ui::mrOk);
}

// ---------------------------------------------------------------------------------------

void TCDCLoginDlg::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  SetWidth(340);
  SetHeight(240);
  setWindowTitle(QStringLiteral("澄岳防火管理申請系統"));
  TevLayoutGroup* info = InfoGroup(lcDialog, QStringLiteral("憑證資訊"));
  lbUserName = info->NewLabel(avTop, ahLeft, QStringLiteral(" "), 0, 0);
  lbUserName->setObjectName(QStringLiteral("lbUserName"));
  lbUserName->LayoutItem->setCaption(QStringLiteral("使 用 者:"));
  edPassWord = info->NewPasswordEdit(avTop, ahClient, QStringLiteral("密    碼:"), 0);
  edPassWord->setObjectName(QStringLiteral("edPassWord"));
  TevLayoutGroup* refs = InfoGroup(lcDialog, QStringLiteral("參考資料"));
  auto* site = new TLinkLabel(lcDialog);
  site->setObjectName(QStringLiteral("lbCASite"));
  site->setCaption(QString::fromLatin1(kCASiteURL));
  site->LayoutItem = refs->NewControl(avTop, ahLeft, site, QStringLiteral("憑證作業:"));
  // Opens the site through OpenByUrlHandler under a wait cursor; the help link in the choice
  // dialog has no such connection.
  connect(site, &TLinkLabel::clicked, this, [this] { OpenCASiteClick(); });
  setActiveControl(edPassWord);
}

void TCDCLoginDlg::OpenCASiteClick() {
  CursorGuard wait(Qt::WaitCursor);
  OpenByUrlHandler(QString::fromLatin1(kCASiteURL));
}

namespace {

struct CardProof {
  QByteArray certificate;
  QByteArray signature;
};

// After the PIN: the card proves to the server that it is here, by signing a challenge the
// server gives this client. Nothing to prove with when the server has no such operation or
// the middleware cannot sign; the sign-in then goes on without it.
std::optional<CardProof> ProveCard(CGLibrary::ICGService& service, TCDCLogin& card) {
  // Proof needs both signing functions and a certificate that CheckCardType read.
  if (!card.CanSign() || card.CardCertificate().isEmpty()) return std::nullopt;
  QByteArray challenge;
  try {
    challenge = service.LoginChallenge();
  } catch (const ro::EROServerException& e) {
    // Only EROUnknownOperation means the server has no challenge operation. Any other server error
    // goes back to DoLogin, which logs the card out and rethrows.
    if (e.ServerClassName() == QLatin1String("EROUnknownOperation")) return std::nullopt;
    throw;
  }
  // Sign relies on the PIN log-in left open by VerifyUserPIN with bLogout false. It signs the
  // prefixed data, not the bare challenge.
  return CardProof{card.CardCertificate(), card.Sign(cdc::SignInProofData(challenge))};
}

}  // namespace

bool TCDCLoginDlg::DoLogin() {
  CGLibrary::ICGService& service = Service(FCGService);
  TCDCLogin card;
  bool ready = false;
  for (;;) {
    // With false, a missing card raises nothing. The loop ends on a card that matches the owner or
    // when the insert-card dialog is cancelled.
    if (card.CheckCardType(false)) {
      if (FOwnerID.isEmpty() || CDCUserID(card.CardID(), card.CardName()) == FOwnerID) {
        ready = true;
        break;
      }
      // A card of another holder gets the message and then the insert-card prompt, so the loop
      // repeats until the owner's card is present or the user cancels.
      ui::showMessage(OtherUserMessage(FOwnerID));
    }
    if (!AskInsertCard()) break;
  }
  if (!ready) return false;
  std::optional<CardProof> proof;
  // With the access token, Login receives only the identifier and name: no PIN dialog and no
  // proof.
  if (!AccessTokenGiven()) {
    bool accepted = false;
    // A refused PIN shows the card's answer by default, then reopens the dialog with an empty
    // field. Cancelling returns false.
    while (!accepted) {
      lbUserName->setCaption(card.CardName());
      edPassWord->clear();
      setActiveControl(edPassWord);
      if (ShowModal() != ui::mrOk) return false;
      // The card stays logged in with the PIN until it has signed the challenge.
      accepted = card.VerifyUserPIN(cp950::encode(edPassWord->text()), false);
    }
    try {
      proof = ProveCard(service, card);
    } catch (...) {
      try {
        card.LogoutCard();
      } catch (...) {  // the first failure is the one reported
      }
      throw;
    }
    // Runs whether or not a proof came back, so the PIN log-in is always closed before Login.
    card.LogoutCard();
  }
  // Computed by the same rule as the owner check, so Login receives the identifier that was
  // compared with FOwnerID.
  const QString userId = CDCUserID(card.CardID(), card.CardName());
  StoreSignedInUser(proof ? service.Login(userId, card.CardName(), proof->certificate, proof->signature)
                          : service.Login(userId, card.CardName()));
  return true;
}

// ---------------------------------------------------------------------------------------

void TNHILoginDlg::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  SetWidth(320);
  SetHeight(220);
  setWindowTitle(QStringLiteral("澄岳防火管理申請系統"));
  TevLayoutGroup* info = InfoGroup(lcDialog, QStringLiteral("憑證資訊"));
  lbUserName = info->NewLabel(avTop, ahLeft, QStringLiteral(" "), 0, 0);
  lbUserName->setObjectName(QStringLiteral("lbUserName"));
  lbUserName->LayoutItem->setCaption(QStringLiteral("使 用 者:"));
}

bool TNHILoginDlg::DoLogin() {
  CGLibrary::ICGService& service = Service(FCGService);
  // A new reader is built on each round so the list reflects the readers connected at that moment.
  auto reader = std::make_unique<TNHIcard>();
  while (reader->GetReaderList().isEmpty()) {
    if (!AskInsertCard()) return false;
    reader = std::make_unique<TNHIcard>();  // the readers as they are now
  }
  // Only the first reader in the list is read. A failed read raises ECardError instead of asking
  // again.
  if (!reader->ReadData(reader->GetReaderList().first()))
    throw ECardError(QStringLiteral("無法讀取健保卡資料"));
  // Another holder's card: the user is told and asked for the card again.
  while (!FOwnerID.isEmpty() && NHIUserID(reader->NHIID(), reader->NHIName()) != FOwnerID) {
    ui::showMessage(OtherUserMessage(FOwnerID));
    do {
      if (!AskInsertCard()) return false;
      reader = std::make_unique<TNHIcard>();
    } while (reader->GetReaderList().isEmpty());
    if (!reader->ReadData(reader->GetReaderList().first()))
      throw ECardError(QStringLiteral("無法讀取健保卡資料"));
  }
  lbUserName->setCaption(reader->NHIName());
  // The dialog only confirms the name shown; cancelling returns false before Login is called.
  if (ShowModal() != ui::mrOk) return false;
  StoreSignedInUser(service.Login(NHIUserID(reader->NHIID(), reader->NHIName()), reader->NHIName()));
  return true;
}

// ---------------------------------------------------------------------------------------

void TMailLoginDlg::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  SetWidth(500);
  SetHeight(300);
  setWindowTitle(QString());
  TevLayoutGroup* info = InfoGroup(lcDialog, QStringLiteral("登入資訊"));
  edUserID = info->NewTextEdit(avTop, ahClient, QStringLiteral("帳號:"), 0);
  edUserID->setObjectName(QStringLiteral("edUserID"));
  edPassWord = info->NewPasswordEdit(avTop, ahClient, QStringLiteral("密碼:"), 0);
  edPassWord->setObjectName(QStringLiteral("edPassWord"));
  setActiveControl(edUserID);
}

bool TMailLoginDlg::DoLogin() {
  CGLibrary::ICGService& service = Service(FCGService);
  for (;;) {
    // Execute returns false on cancel. After a failed MailLogin the error is shown and the dialog
    // reopens with the entries still filled in.
    if (!Execute()) return false;
    std::unique_ptr<CGLibrary::DCUserInfo> user;
    try {
      user = service.MailLogin(edUserID->text(), edPassWord->text());
    } catch (const std::exception&) {
      ShowMessageMemo(ui::exceptionMessage(std::current_exception()));
      continue;
    }
    // A null user skips the owner check and reaches StoreSignedInUser, which raises the
    // no-user-data error.
    if (!FOwnerID.isEmpty() && user && user->UserID() != FOwnerID) {
      // Signed in as another user: that session goes again before any window uses it.
      try {
        // A LogOut failure is ignored so that the owner message is still shown and the user can
        // try again.
        service.LogOut();
      } catch (...) {
      }
      ShowMessageMemo(OtherUserMessage(FOwnerID));
      continue;
    }
    StoreSignedInUser(std::move(user));
    return true;
  }
}

// ---------------------------------------------------------------------------------------

void TInsertCardDlg::AfterConstruction() {
  ui::Dialog::AfterConstruction();
  // A dialog border without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(244, 85);
  setFont(ui::screenFontPx(ui::kKaiFamily, 21));
  setCenterOnScreen(true);
  setKeyPreview(true);

  // Built once and shared by every insert-card dialog. The layout and group keep only a pointer to
  // it, so it must outlive them, which the static lifetime ensures.
  static widgets::LayoutLook look = [] {
    widgets::LayoutLook l = *DefaultLayoutLookAndFeel();
    l.groupCaptionFont = ui::screenFontPx(ui::kKaiFamily, 21, true);
    l.itemCaptionFont = ui::screenFontPx(ui::kKaiFamily, 21);
    l.controlOffsetHorz = 1;
    l.controlOffsetVert = 1;
    l.itemOffset = 1;
    l.rootItemsAreaOffsetHorz = 2;
    l.rootItemsAreaOffsetVert = 1;
    return l;
  }();
  TevLayOutControl* lc = TevLayOutControl::CreateByOwner(this);
  lc->setLook(&look);
  TevLayoutGroup* g = lc->NewHoriGroup(avClient, ahClient, QStringLiteral("請插入自然人憑證"));
  g->setLook(&look);
  bnCancel = g->NewButton(lc->NewAction(QStringLiteral("取消"), [this](QObject*) { setModalResult(ui::mrCancel); },
                                         nullptr),
                          ahLeft, avCenter);
  bnCancel->setObjectName(QStringLiteral("bnCancel"));
  bnCancel->resize(75, 25);
  bnOK = g->NewButton(lc->NewAction(QStringLiteral("確認"), [this](QObject*) { setModalResult(ui::mrOk); }, nullptr),
                      ahRight, avCenter);
  bnOK->setObjectName(QStringLiteral("bnOK"));
  bnOK->resize(75, 25);
  bnOK->setDefault(true);
  setTabOrder(bnCancel, bnOK);
  setActiveControl(bnOK);
}

bool TInsertCardDlg::FormKeyDown(QKeyEvent* event) {
  // Enter presses the default button, Esc the cancel button.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      setModalResult(ui::mrOk);
      return true;
    case Qt::Key_Escape:
      setModalResult(ui::mrCancel);
      return true;
    default:
      return ui::Dialog::FormKeyDown(event);
  }
}

bool AskInsertCard() {
  DialogPtr<TInsertCardDlg> dlg(ui::create<TInsertCardDlg>(nullptr));
  // Only OK counts as a yes. The dialog is destroyed when the function returns.
  return dlg->ShowModal() == ui::mrOk;
}

// ---------------------------------------------------------------------------------------

QString OtherUserMessage(const QString& aOwnerID) {
  return QStringLiteral("開啟中的案件屬於使用者") + aOwnerID +
         QStringLiteral(",請以同一位使用者的卡片登入;要換使用者,請先關閉案件視窗");
}

namespace {

// Runs the sign-in dialog of class T for aService and aOwnerID.
template <class T>
bool RunLogin(CGLibrary::ICGService& aService, const QString& aOwnerID) {
  // The dialog lives until DoLogin returns and is destroyed even when DoLogin throws.
  DialogPtr<T> dlg(ui::create<T>(nullptr));
  dlg->SetCGService(&aService);
  dlg->SetOwnerID(aOwnerID);
  return dlg->DoLogin();
}

}  // namespace

bool ExecuteLogin(CGLibrary::ICGService& aService, const QString& aOwnerID) {
  // Cleared first, so a sign-in that is cancelled or fails leaves no user behind.
  if (MainForm) MainForm->UserInfo.reset();
  UpdateCertificateMiddleware(ServerBaseURL());
  // The middleware update may end the application, so no dialog is shown after that.
  if (const ui::Application* app = ui::Application::instance(); app && app->terminated()) return false;
  if (AccessTokenGiven()) return RunLogin<TCDCLoginDlg>(aService, aOwnerID);
  DialogPtr<TLoginChoDlg> choice(ui::create<TLoginChoDlg>(nullptr));
  // A cancelled choice returns false without running any sign-in dialog.
  if (!choice->Execute()) return false;
  switch (choice->LoginKind) {
    case LkCDC:
      return RunLogin<TCDCLoginDlg>(aService, aOwnerID);
    case LkNHI:
      return RunLogin<TNHILoginDlg>(aService, aOwnerID);
    case LkMDC:
      // Runs the account-and-password dialog.
      return RunLogin<TMailLoginDlg>(aService, aOwnerID);
  }
  // Any LoginKind outside the three cases returns false.
  return false;
}
