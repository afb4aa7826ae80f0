#pragma once
// Sign-in: the choice of method, the certificate-card, health-insurance-card and e-mail
// dialogs, the card prompt, and ExecuteLogin that runs them for the main window.
#include <QString>

#include "lib/uDialog.h"
#include "lib/uLayOut.h"
#include "shell/CGLibrary_Intf.h"
#include "shell/uCardHolder.h"  // CDCUserID, NHIUserID

enum TLoginKind { LkCDC, LkNHI, LkMDC };

// The access token: given as the first command-line parameter it leads straight to the
// certificate card, without the choice of method and without a PIN.
extern const char* const kAccessToken;  // "{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57}"
// The certificate authority's information site, opened by the "憑證作業:" label.
extern const char* const kCASiteURL;

// The program's first command-line parameter; empty when there is none.
QString FirstParameter();
// Replaces what FirstParameter returns (the program entry's own tests use it).
void SetFirstParameter(const QString& aParam);
// True when the first parameter equals the access token exactly.
bool AccessTokenGiven();


// A label that looks like a link: hand cursor, raised, blue bold underlined text; red and
// without a border under the mouse. Emits clicked() when released over it.
class TLinkLabel : public TevLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void setHot(bool hot);
};

// The choice of method: "憑證登入" or "健保卡登入"; only the close box ends it without one.
class TLoginChoDlg : public TEvDialog {
  Q_OBJECT
 public:
  explicit TLoginChoDlg(QWidget* AOwner = nullptr) : TEvDialog(AOwner) {}
  void AfterConstruction() override;

  TLoginKind LoginKind = LkCDC;

 private:
  void AcCDCExecute(QObject* Sender);
  void AcNHIExecute(QObject* Sender);
};

// The certificate card: waits for a card, asks for the PIN until the card accepts it (not
// with the access token), and signs the holder in.
class TCDCLoginDlg : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TCDCLoginDlg(QWidget* AOwner = nullptr) : TAskConfirmDialog(AOwner) {}
  void AfterConstruction() override;

  void SetCGService(CGLibrary::ICGService* aService) { FCGService = aService; }
  // When set, only the card of this user signs in (see ExecuteLogin).
  void SetOwnerID(const QString& aUserID) { FOwnerID = aUserID; }
  // True when a user was signed in; false when the user gave up. Card and service errors
  // go to the caller.
  bool DoLogin();

 private:
  void OpenCASiteClick();
  CGLibrary::ICGService* FCGService = nullptr;
  QString FOwnerID;
  TevLabel* lbUserName = nullptr;
  TevTextEdit* edPassWord = nullptr;
};

// The health-insurance card: reads the holder from the card in the first reader and signs
// the holder in once the user confirms the name.
class TNHILoginDlg : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TNHILoginDlg(QWidget* AOwner = nullptr) : TAskConfirmDialog(AOwner) {}
  void AfterConstruction() override;

  void SetCGService(CGLibrary::ICGService* aService) { FCGService = aService; }
  void SetOwnerID(const QString& aUserID) { FOwnerID = aUserID; }
  bool DoLogin();

 private:
  CGLibrary::ICGService* FCGService = nullptr;
  QString FOwnerID;
  TevLabel* lbUserName = nullptr;
};

// E-mail address and password; a refused sign-in shows the server's message and the dialog
// again with what was typed.
class TMailLoginDlg : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TMailLoginDlg(QWidget* AOwner = nullptr) : TAskConfirmDialog(AOwner) {}
  void AfterConstruction() override;

  void SetCGService(CGLibrary::ICGService* aService) { FCGService = aService; }
  void SetOwnerID(const QString& aUserID) { FOwnerID = aUserID; }
  bool DoLogin();

 private:
  CGLibrary::ICGService* FCGService = nullptr;
  QString FOwnerID;
  TevTextEdit* edUserID = nullptr;
  TevTextEdit* edPassWord = nullptr;
};

// The prompt "請插入自然人憑證" with "取消" and "確認".
class TInsertCardDlg : public ui::Dialog {
  Q_OBJECT
 public:
  explicit TInsertCardDlg(QWidget* AOwner = nullptr) : ui::Dialog(AOwner) {}
  void AfterConstruction() override;

 protected:
  bool FormKeyDown(QKeyEvent* event) override;

 private:
  TevButton* bnCancel = nullptr;
  TevButton* bnOK = nullptr;
};

// Shows TInsertCardDlg; true when the user pressed "確認".
bool AskInsertCard();

// Signs a user in for the main window: refreshes the card middleware, asks for the method
// (unless the access token was given) and runs the card's dialog. True when MainForm's
// UserInfo holds the signed-in user. Card and service errors go to the caller.
//
// With aOwnerID (the user whose case windows are open), a card or account of another user
// does not sign in: the user is told (OtherUserMessage) before any PIN and asked for the
// card again, or may cancel; an e-mail account of another user is logged out again.
bool ExecuteLogin(CGLibrary::ICGService& aService, const QString& aOwnerID = QString());
// "開啟中的案件屬於使用者" + aOwnerID + ...: a sign-in of another user was refused.
QString OtherUserMessage(const QString& aOwnerID);
