#pragma once
// The dialog for one row the server refused while a data set applied its change log: the
// kind of change, the server's message, the row's field values (new, current on the
// server, as fetched), and what to do with the row. Skip, cancel and correct are always
// offered; refresh and merge only when the server sent the row's current values. With
// correct, the new values of the row can be typed over and are sent again. Leaving the
// dialog other than by its OK button aborts the whole apply.
//
// A typed correction is checked against the field's type when it is typed (a number for a
// number field, a date "yyyy/mm/dd[ hh:nn[:ss]]" for a date field, text that fits the
// field's size and code page for a text field); one that does not fit is refused with a
// message and the cell keeps its value. Cells that stand for data that cannot be typed
// (bytes, nested rows, read-only fields) and the "<無資料>" row are never editable.
//
// The value grid is a plain table widget in the place and size of the stored layout: row 0
// holds the headers and column 0 the field names, both fixed.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataErrors.h"
#include "platform/ui/Form.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The texts of the reconcile actions and of the update kinds.
QString ReconcileActionText(data::TReconcileAction aAction);
QString UpdateKindText(data::TUpdateKind aKind);

// One data field of the refused row.
struct TFieldData {
  data::TField* Field = nullptr;
  QString NewValue;   // the value the client sent
  QString OldValue;   // the value as fetched
  QString CurValue;   // the value now on the server
  QString EditValue;  // the user's correction
  bool Edited = false;
};

class TReconcileErrorForm : public ui::Dialog {
  Q_OBJECT
 public:
  // CreateForm: keeps the three values; AfterConstruction builds the stored layout and
  // runs FormCreate. Make it with ui::create<TReconcileErrorForm>(...).
  TReconcileErrorForm(data::TClientDataSet* DataSet, data::TUpdateKind UpdateKind,
                      const data::EReconcileError& Error);
  ~TReconcileErrorForm() override;
  void AfterConstruction() override;

  // The stored layout's components.
  QLabel* Label1 = nullptr;
  QLabel* UpdateType = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* IconImage = nullptr;
  QPlainTextEdit* ErrorMsg = nullptr;
  QGroupBox* ActionGroup = nullptr;
  QTableWidget* UpdateData = nullptr;
  QCheckBox* ConflictsOnly = nullptr;
  QCheckBox* ChangedOnly = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The actions offered, in the order of the radio items, and the selected one.
  const QList<data::TReconcileAction>& Actions() const { return FActions; }
  int ItemIndex() const;
  void SetItemIndex(int aIndex);
  data::TReconcileAction SelectedAction() const;
  // Selects the item of aAction; false when it is not offered.
  bool SelectAction(data::TReconcileAction aAction);

  // Grid columns of the new, current and old values; 0 when there is none.
  int NewColIdx() const { return FNewColIdx; }
  int CurColIdx() const { return FCurColIdx; }
  int OldColIdx() const { return FOldColIdx; }
  // The text of a grid cell (column, row); empty outside the grid.
  QString Cell(int aCol, int aRow) const;
  // Whether the user can type into the cell now.
  bool CellEditable(int aCol, int aRow) const;
  const std::vector<std::unique_ptr<TFieldData>>& DataFields() const { return FDataFields; }

  void FormCreate();
  void FormDestroy();
  // Refills the grid for the selected action and the two filters (only while visible).
  void DisplayFieldValues();
  // Editing is allowed in the new-value column while the action is correct.
  void UpdateDataSelectCell(int Col, int Row, bool& CanSelect);
  // A correction typed into a cell; refused (false, with a message) when it does not fit
  // the field.
  bool UpdateDataSetEditText(int ACol, int ARow, const QString& Value);
  // Writes every correction to the row's new values.
  void WriteCorrections();

 protected:
  void showEvent(QShowEvent* event) override;
  // Esc is the cancel button; Enter, where the control with the focus does not take it, the
  // default (OK) button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildLayout();
  void CollectFieldData();
  void SetupValueColumns(bool HasCurValues);
  void FillActionChoices();
  void FitValueColumns();
  void SetCell(int aCol, int aRow, const QString& aText, int aDataIndex = -1);
  bool EntryEditable(const TFieldData& d) const;
  void ItemChanged(QTableWidgetItem* item);

  data::TClientDataSet* FDataSet = nullptr;
  data::EReconcileError FError;
  data::TUpdateKind FUpdateKind;
  std::vector<std::unique_ptr<TFieldData>> FDataFields;
  int FCurColIdx = 0;
  int FNewColIdx = 0;
  int FOldColIdx = 0;
  QList<data::TReconcileAction> FActions;
  QButtonGroup* FActionButtons = nullptr;
  bool FFilling = false;
};

// Shows the dialog for the refused row and answers the action chosen: with OK the selected
// action (its corrections written first for correct), any other way raAbort.
data::TReconcileAction AskReconcileAction(data::TClientDataSet* DataSet, data::TUpdateKind UpdateKind,
                                          const data::EReconcileError& Error);

// The value a correction typed as aText gives for aField, converted as the field stores it;
// raises EDatabaseError with a message for text that does not fit the field.
QVariant CorrectionValue(const data::TField* aField, const QString& aText);
