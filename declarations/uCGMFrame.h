#pragma once
// The editor of one fire-prevention case, on its tab of the case window (TCGMQuery). It
// opens the case of the window's current list row over a connection of its own, with its
// manager, drill and attachment records, and shows the groups its kinds call for: editors
// while the case may be changed ("編輯中", "已退件" when the tab opened), read-only texts
// otherwise. It saves ("暫存"), submits ("送出申請"), and uploads, deletes and opens
// attachments.
//
// Submitting from here saves first, then checks the editor's own data sets (uDeclSubmit.h);
// once the submission is stored the window is told (PostCaseSubmitted), which closes this
// tab after the step has returned. A submission the server did not store leaves the tab open
// with the case as it was.
#include "declarations/uCGMRM_CDS.h"
#include "declarations/uDeclEditParts.h"
#include "declarations/uDeclFrame.h"

class TevEditRepositoryComboBoxItem;

class TCGMFrame : public TDeclCaseFrame {
  Q_OBJECT
 public:
  explicit TCGMFrame(QWidget* AOwner = nullptr) : TDeclCaseFrame(AOwner) {}
  // Fetches the case and builds the screen; a request that fails removes the half-built tab
  // (the window's tab-by-key routine) and reaches the user.
  void AfterConstruction() override;

  TCGMRMDataSnapConnection* oCon = nullptr;
  TCGMCDSEx* cdCGM = nullptr;
  TCGMManCDS* cdCGMMan = nullptr;
  TCGMFire2CDS* cdCGMFire2 = nullptr;
  TCGMAttsCDSEx* cdCGMAtts = nullptr;
  TCGMFilesCDS* cdCGMFiles = nullptr;
  // The training institutions: fetched during construction into erTOFFICE, then freed.
  TFireTrainOfficeCDS* cdFireTrainOffice = nullptr;
  TS103CDS<TBaseCGMRMCDS>* cdS103 = nullptr;
  // The choices of the manager's training institution (a name not listed may be typed).
  TevEditRepositoryComboBoxItem* erTOFFICE = nullptr;
  // The support boxes of the advance drill report.
  TevDBCheckBox* edCars = nullptr;  // on MANSUP, "派員指導"
  TevDBCheckBox* edMans = nullptr;  // on CARSUP, "消防車支援"

  TevAction* AcSave = nullptr;      // "暫存"
  TevAction* AcSubmit = nullptr;    // "送出申請"
  TevAction* AcDelete = nullptr;    // "刪除" (attachments)
  TevAction* AcAddFiles = nullptr;  // "新增"
  TevAction* AcViewFile = nullptr;  // "查看檔案"

  TServerGenCDS* CaseDataSet() const override { return cdCGM; }

  // Applies the case with its manager, drill and attachment rows; the number of rows the
  // server refused.
  int AcSaveExecute(QObject* Sender);
  // Any of the case, manager, drill and attachment data sets has pending changes.
  bool AcSaveUpdate() const;
  void AcSubmitExecute(QObject* Sender);
  void AcAddFilesExecute(QObject* Sender);
  void AcViewFileExecute(QObject* Sender);
  // A support box just ticked asks "已向轄區分隊協調人車支援情形 ?"; on no it is cleared
  // again and its field keeps the value it had.
  void edCarsChange();
  void edMansChange();
  // Last year, this year and next year.
  QString GetYearList() const;

 private:
  void CreateDataSets();
  void CreateScreen();
  void CreateHead(TevLayoutGroup* aRoot, int aKind);
  void CreateManager(TevLayoutGroup* aRoot);
  void CreatePlan(TevLayoutGroup* aRoot);
  void CreateDrill(TevLayoutGroup* aRoot, int aKind);
  void CreateAttachments(TevLayoutGroup* aRoot);
  // The attachment list and its blobs, for the upload and view steps.
  TAttachmentStore Store() const;
  void SupportChange(TevDBCheckBox* aBox, data::TField* aField, const QVariant& aBefore);

  // The support field's value when the box was pressed, for "no" to put back.
  QVariant FCarsBefore, FMansBefore;
};
