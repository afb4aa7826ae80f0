#pragma once
// The editor of one inspection case, filling a tab of the case window. It loads the case of
// its tab's key with its pages and attachment rows (or, when the key finds none, creates a
// new case with a key of its own), shows the header, the page list ("消防設備檢查表") and the
// attachment list ("附件"), and offers the commands that change them. Whether the case may be
// changed is decided once, from its status, when the editor is built: a changeable case gets
// editors and edit commands, any other read-only labels and view commands.
//
// Changes are kept in the case's change log until "上  傳" applies them, except where a
// command applies at once: adding pages, storing an edited page, adding an attachment. The
// dialogs of the header and of a page (uCCMDialogs.h) work on this editor's data sets and
// apply nothing themselves.
//
// Attachments are numbered from the largest sequence number present (not from the last row
// delivered), so a new file never takes the number of one that exists; sequence 0 is the
// filed declaration document, which keeps its kind and opens only once the case is accepted.
#include <QPointer>
#include <QString>
#include <QVariant>

#include "declarations/uS103CDS.h"
#include "inspection/uCCMRM_CDS.h"
#include "lib/uMDIBase.h"

class QAction;

class TCCMFrame : public TBaseFrame {
  Q_OBJECT
 public:
  // AOwner: the tab (a TxxTabSheet) whose key is the case to load.
  explicit TCCMFrame(QWidget* AOwner = nullptr);
  // Loads or creates the case and builds the screen.
  void AfterConstruction() override;

  TCCMRMDataSnapConnection* oCon = nullptr;
  TCCMCDS* cdCCM = nullptr;
  TCCMPageCDSEx* cdCCMPage = nullptr;
  TCCMAttsCDSEx* cdCCMAtts = nullptr;
  TCCMS103CDS* cdS103 = nullptr;
  TCCMAttsKindCDS* cdCCMAttsKind = nullptr;
  TCCMFilesCDS* cdCCMFiles = nullptr;
  T_CCMFilesCDS* cd_CCMFiles = nullptr;
  // The kind name of an attachment ("附件類別"), looked up right after CCMATTSKIND.
  data::TStringField* CCMATTSKINDNAME = nullptr;

  // The highest attachment sequence number handed out so far.
  int nCCMSeq = 0;
  // Set by CheckCanModify when the editor is built.
  bool CanModify = false;

  TevPageControl* pcMain = nullptr;
  class TevGrid* PageGrid = nullptr;
  class TevGrid* AttsGrid = nullptr;
  class TevRecordGridView* PageView = nullptr;
  class TevRecordGridView* AttsView = nullptr;

  // The key of the tab the editor was made for (the case to load).
  QString TabKey() const { return FTabKey; }
  // The key of the case the editor holds (a new case has a key of its own).
  QString CaseKey() const;

  // False for a case whose status is "申報中", "已受理" or "待簽章".
  void CheckCanModify();
  void CreateLayout();

  // The commands.
  void AcUploadExecute(QObject* Sender);
  void AcEditManExecute(QObject* Sender);
  void AcViewManExecute(QObject* Sender);
  void AcEditSBMExecute(QObject* Sender);
  void AcViewSBMExecute(QObject* Sender);
  void AcAddPageExecute(QObject* Sender);
  void AcEditPageExecute(QObject* Sender);
  void AcCopyPageExecute(QObject* Sender);
  void AcViewPageExecute(QObject* Sender);
  void AcAddFileExecute(QObject* Sender);
  void AcViewFileExecute(QObject* Sender);
  // A context-menu command of the attachment grid: the current attachment takes the kind
  // whose name is the command's caption (not the filed document).
  void SetAttachmentKind(QObject* Sender);

  // The enable rules.
  bool CanUpload() const;
  bool CanViewFile() const;

  // The attachment kinds offered in the context menu (every kind but the first).
  const QList<QAction*>& KindCommands() const { return FKindCommands; }
  // Every action of the editor, by its caption as the screen shows it, and the group it
  // stands in ("消防設備檢查表", "附件", or empty for the header).
  QAction* Command(const QString& aGroup, const QString& aCaption) const;

  // The highest CCMSEQ among the rows of aAtts (0 without rows); the cursor stays.
  static int MaxAttachmentSeq(TCCMATTSCDS* aAtts);

 private:
  void CreateDataSets();
  void CreateNewCase();
  void SetTabCaption(const QString& aCaption);
  // Runs a header dialog of class T; a confirmed and modified case record is posted, a
  // cancelled one's edit cancelled.
  template <class T>
  void RunHeaderDialog();
  // Shows a read-only dialog of class T.
  template <class T>
  void ShowDialog();
  // Appends a page with these values and posts it (a new page key; nothing applied).
  void AppendPage(int aKind, int aDisp, int aSubDisp, const QVariant& aValues, const QVariant& aNote);
  TevAction* AddCommand(TevLayoutGroup* aGroup, const QString& aGroupName, const QString& aCaption,
                        ui::NotifyEvent aExec, ui::NotifyEvent aUpd, widgets::AlignH aHorz = ahLeft);

  QPointer<QWidget> FOwner;
  QString FTabKey;
  QList<QAction*> FKindCommands;
  QList<QPair<QString, QAction*>> FCommands;
};
