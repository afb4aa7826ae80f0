#pragma once
// The case window of the hazardous-materials security supervision declarations
// ("保安監督申請案件"): the list of the user's cases under the query conditions, the list
// commands, and one editor tab per case. One window exists at a time; CHMQuery points to it
// while it exists.
#include "declarations/uCHMRM_CDS.h"
#include "declarations/uDeclQuery.h"

class TCHMQuery : public TDeclQuery {
  Q_OBJECT
 public:
  explicit TCHMQuery(ui::MdiFrame* AOwner = nullptr);
  ~TCHMQuery() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TCHMRMDataSnapConnection* oCon = nullptr;
  // The list; its current row is the case the editors, the submit checks and the receipt
  // work on.
  TCHMListCDSEx* cdCHMList = nullptr;
  TevGrid* gdCHM = nullptr;
  TevRecordGridView* gvCHM = nullptr;

 protected:
  TBaseGenRODataSnapConnection* NewConnection() override;
  TBaseGenCDS* NewList(TBaseGenRODataSnapConnection* aCon) override;
  bool ExecuteNewDialog(int& aKind) override;
  TControlClass EditorClass() const override;
  void ShowReceipt(const QString& aKey) override;
  bool SubmitCurrent() override;
};

// The open hazardous-materials window; null while none is open.
extern TCHMQuery* CHMQuery;
