#pragma once
// The main window: the MDI frame every case window lives in, and the owner of what the whole
// client shares while it runs: the one remoting message and HTTP channel to the declaration
// server, the declaration-service proxy, the signed-in user and the status bar. Building it
// signs the user in; it is shown only to a signed-in user and logs out when it goes.
#include <QString>

#include <memory>

#include "lib/uLayOut.h"
#include "lib/uLayOutGrid.h"
#include "lib/uStatusBar.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Mdi.h"
#include "shell/CGLibrary_Intf.h"

// The path of the declaration service on the server's host.
extern const char* const kDeclarationServicePath;  // "/OrlimMSvrISAPI.dll/bin"
// The application title, set once the guard and the update check are passed.
extern const char* const kApplicationTitle;  // "澄岳市防火管理及其他自主申報系統"

class TMainForm : public ui::MdiFrame {
  Q_OBJECT
 public:
  TMainForm();
  ~TMainForm() override;

  // Builds the connection to the server and signs the user in.
  void AfterConstruction() override;
  // Closes the case windows, then logs out when a user is signed in (failures ignored).
  void BeforeDestruction() override;

  // The signed-in user; empty before and during a sign-in, and after a failed one.
  std::unique_ptr<CGLibrary::DCUserInfo> UserInfo;
  // The message and channel of every request to the declaration server.
  std::unique_ptr<ro::TROBinMessage> ROMessage;
  std::unique_ptr<ro::TROHTTPChannel> ROChannel;
  TStatusBar* StatusBar = nullptr;

  // The menu bar "選單" with "建檔" and its three commands; the open-windows bar.
  ui::Bar* dxBarManager1Bar1 = nullptr;
  ui::Bar* dxBarManager1Bar2 = nullptr;
  ui::BarSubItem* dxBarSubItem1 = nullptr;
  ui::BarButton* bbCGM = nullptr;
  ui::BarButton* bbCHM = nullptr;
  ui::BarButton* dxBarButton1 = nullptr;

  // Check-box settings shared by the case screens.
  TevEditRepositoryCheckBoxItem* erCheckBox = nullptr;
  TevEditRepositoryCheckBoxItem* erCheckBoxReadOnly = nullptr;
  TevEditRepositoryCheckBoxItem* erBCDCheckBox = nullptr;
  TevEditRepositoryCheckBoxItem* erNumCheckBox = nullptr;

  // The window's grid style sheet: the builder's grid views take it once the window shows.
  const widgets::GridStyleSheet* GridTableViewStyleSheetDevExpress() const { return MainWindowGridStyleSheet(); }

  // Opens the case window of class T held in aForm, or brings the open one forward; a
  // minimised one comes back maximised.
  template <class T>
  void ShowChildForm(T*& aForm) {
    if (!aForm) aForm = ui::create<T>(this);
    aForm->Show();
    if (aForm->isMinimized()) aForm->Maximize();
  }

  // The channel's progress: replies drive the status bar's progress panel; sending does not.
  void ChannelProgress(ro::TProgressType aType, ro::TProgressDirection aDirection, qint64 aTransferred,
                       qint64 aTotal);
  // A reply saying the client is not signed in: tells the user, signs in again and lets the
  // request go once more when that worked. A cancelled, failed or refused new sign-in leaves
  // every window open with its unsaved changes and nobody signed in: the request fails with
  // kSignInNotRenewed (ENotLogin), or with the new sign-in's own error, and the next request
  // that needs a session asks again. While case windows are open the new sign-in takes only
  // the user they belong to (ExecuteLogin's aOwnerID), so that no window of one user talks to
  // the server as another.
  void ServerException(const ro::EROServerException& e, bool& RaiseException);
  // The signed-in user. When nobody is (a new sign-in was given up), tells the user and signs
  // in again as ServerException does; raises as it does when that does not succeed.
  const CGLibrary::DCUserInfo& SignedInUser();

  // The menu commands.
  void dxBarButton1Click();
  void bbCHMClick();
  void bbCGMClick();

 protected:
  // Runs the sign-in of the construction: shown only after it succeeds; a failure, a
  // cancel or an error (its text shown first) ends the program with the failure status
  // (ui::kExitFailed).
  virtual void SignInAtStart();
  void showEvent(QShowEvent* event) override;
  // Closes the case windows first, each as its close box does (they store their editors'
  // changes); a case window that stays open keeps the main window open too.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The new sign-in of ServerException and SignedInUser: true when a user is signed in again.
  // Errors of the sign-in go to the caller.
  bool SignInAgain();

  std::shared_ptr<CGLibrary::ICGService> CGService;
  bool FClosing = false;
  bool FSigningIn = false;
  bool FShownOnce = false;
  QString FOwnerID;  // the user the open case windows belong to: the one signed in last
};

// What an interrupted request raises when the new sign-in was given up.
extern const char* const kSignInNotRenewed;

// The one main window; set while it exists.
extern TMainForm* MainForm;
