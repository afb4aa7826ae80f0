#pragma once
// The editor of one hazardous-materials case, on its tab of the case window (TCHMQuery). It
// opens the case of the window's current list row over a connection of its own, with its
// supervisor and attachment records, and shows the groups its kinds call for: editors while
// the case may be changed ("編輯中", "已退件" when the tab opened), read-only texts otherwise.
// It saves ("存  檔") and uploads, deletes and opens attachments (those of an archived case
// from the archive). It does not submit: a blue note sends the user to the list's
// "案件申請".
#include "declarations/uCHMRM_CDS.h"
#include "declarations/uDeclEditParts.h"
#include "declarations/uDeclFrame.h"

class TFileUploadDialog;

class TCHMFrame : public TDeclCaseFrame {
  Q_OBJECT
 public:
  explicit TCHMFrame(QWidget* AOwner = nullptr) : TDeclCaseFrame(AOwner) {}
  void AfterConstruction() override;

  TCHMRMDataSnapConnection* oCon = nullptr;
  TCHMCDSEx* cdCHM = nullptr;
  TCHMManCDS* cdCHMMan = nullptr;
  TCHMAttsCDS* cdCHMAtts = nullptr;
  TCHMFilesCDS* cdCHMFiles = nullptr;
  TS103CDS<TBaseCHMRMCDS>* cdS103 = nullptr;

  TevAction* AcSave = nullptr;      // "存  檔"
  TevAction* AcDelete = nullptr;    // "刪除" (attachments)
  TevAction* AcAddFiles = nullptr;  // "新增"
  TevAction* AcViewFile = nullptr;  // "查看檔案"

  TServerGenCDS* CaseDataSet() const override { return cdCHM; }

  // Applies the case with its supervisor and attachment rows; the number of refused rows.
  int AcSaveExecute(QObject* Sender);
  // Any of the case, supervisor and attachment data sets has pending changes.
  bool AcSaveUpdate() const;
  void AcAddFilesExecute(QObject* Sender);
  void AcViewFileExecute(QObject* Sender);
  // Last year, this year and next year.
  QString GetYearList() const;

 private:
  void CreateDataSets();
  void CreateScreen();
  void CreateHead(TevLayoutGroup* aRoot);
  void CreateSupervisor(TevLayoutGroup* aLeft);
  void CreatePlan(TevLayoutGroup* aLeft);
  void CreateDrill(TevLayoutGroup* aLeft);
  void CreateSelfCheck(TevLayoutGroup* aLeft);
  void CreateAttachments(TevLayoutGroup* aRight);
  // The attachment list and its blobs, for the upload and view steps.
  TAttachmentStore Store() const;
  // A field as an editor made by aEditor, or as static text (aligned aHorz) when the case is
  // read-only.
  template <class F>
  void Field(TevLayoutGroup* aGroup, data::TField* aField, F&& aEditor, widgets::AlignH aHorz = widgets::AlignH::Left);
};
