/*
 * A dialog for one record whose update failed: it shows the error, offers the ways to handle it,
 * and lists each data field's new, current and old value in a grid. AfterConstruction builds the
 * widgets, then FormCreate collects the field texts, decides which value columns exist and fills
 * the action choices. DisplayFieldValues rebuilds the grid each time the action or a filter box
 * changes, but only while the dialog is visible. Under "正確" the user may type new values;
 * CorrectionValue checks each one, and WriteCorrections stores them after OK. FFilling stops the
 * grid's own changes from being taken as edits.
 */
#include "lib/RecError.h"

#include "lib/uGenServerCDS.h"
#include "platform/data/Fields.h"
#include "platform/data/Variant.h"
#include "platform/text/Codec950.h"
#include "platform/text/FormatSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace data;

namespace {

// Shown for an unassigned value; DisplayFieldValues also compares cell texts against it to filter
// rows and to choose what the old-value column shows.
const QString kUnchanged = QStringLiteral("<未異動>");
const QString kBinary = QStringLiteral("(2進位檔案)");
const QString kObject = QStringLiteral("(ADT)");
const QString kNoData = QStringLiteral("<無資料>");

// The index into FDataFields of the field a cell belongs to; the code acts on it only when it is
// non-negative and, on an edit, within the list.
constexpr int kDataIndexRole = Qt::UserRole + 1;
// The text the cell showed before the user typed into it.
constexpr int kShownRole = Qt::UserRole + 2;

// Blob and data set fields show a placeholder instead of their value, and CorrectionValue refuses
// them.
bool IsByteData(const TField* f) { return f->DataType() == TFieldType::ftBlob; }
bool IsObject(const TField* f) { return f->DataType() == TFieldType::ftDataSet; }

// The unassigned test comes first, so an untouched blob still reads "<未異動>"; a value that cannot
// be formatted shows the error's message as its text instead of raising.
QString ReconcileValueText(const QVariant& aValue, const TField* aField) {
  if (VarIsUnassigned(aValue)) return kUnchanged;
  if (IsByteData(aField)) return kBinary;
  if (IsObject(aField)) return kObject;
  try {
    return FieldValueText(aField, aValue);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

// A yellow warning triangle with an exclamation mark, 32 x 32.
QPixmap WarningIcon() {
  // Filled transparent so the corners outside the triangle show the dialog beneath.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tri;
  tri.moveTo(16, 1.5);
  tri.lineTo(30.5, 29.5);
  tri.lineTo(1.5, 29.5);
  tri.closeSubpath();
  p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
  p.setBrush(QColor(0xFF, 0xD8, 0x00));
  p.drawPath(tri);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRectF(14.5, 10, 3, 12), 1.2, 1.2);
  p.drawEllipse(QRectF(14.3, 23.5, 3.4, 3.4));
  return pm;
}

// Numeric types whose thousand separators are removed before conversion, together with the float
// and BCD types.
bool IsWholeNumberType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint ||
         t == TFieldType::ftAutoInc;
}

}  // namespace

// The captions of the radio buttons; a value outside the switch gives an empty caption.
QString ReconcileActionText(TReconcileAction aAction) {
  switch (aAction) {
    case raSkip: return QStringLiteral("略過");
    case raAbort: return QStringLiteral("離開");
    case raMerge: return QStringLiteral("合併");
    case raCorrect: return QStringLiteral("正確");
    case raCancel: return QStringLiteral("取消");
    case raRefresh: return QStringLiteral("重讀");
  }
  return QString();
}

QString UpdateKindText(TUpdateKind aKind) {
  switch (aKind) {
    case TUpdateKind::ukModify: return QStringLiteral("修改");
    case TUpdateKind::ukInsert: return QStringLiteral("新增");
    case TUpdateKind::ukDelete: return QStringLiteral("刪除");
  }
  return QString();
}

// Checks aText against the field and returns it converted, or throws EDatabaseError naming the
// field's label. The refuse lambda always throws; its QVariant return type only lets "return
// refuse(...)" compile. It runs once to check an edit and again when the edits are written.
QVariant CorrectionValue(const TField* aField, const QString& aText) {
  const QString label = aField->DisplayLabel();
  const TFieldType t = aField->DataType();
  const auto refuse = [&](const QString& why) -> QVariant {
    throw EDatabaseError(QStringLiteral("「%1」%2").arg(label, why));
  };
  // Read-only, blob, data set and non-data fields can never be corrected here.
  if (aField->ReadOnly() || IsByteData(aField) || IsObject(aField) || aField->FieldKind() != fkData)
    return refuse(QStringLiteral("不能在這裡修改"));
  QVariant value;
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
      // These texts must encode in code page 950, and a string must fit Size in bytes: with Size
      // 6, three Chinese characters (two bytes each) fit but four do not.
      if (!cp950::canEncode(aText)) return refuse(QStringLiteral("含有中文內碼沒有的字元"));
      if (t == TFieldType::ftString && aField->Size() > 0 && cp950::byteLength(aText) > aField->Size())
        return refuse(QStringLiteral("最長 %1 個位元組").arg(aField->Size()));
      value = aText;
      break;
    // A wide string's limit counts UTF-16 code units (QString::size), not bytes.
    case TFieldType::ftWideString:
      if (aField->Size() > 0 && aText.size() > aField->Size())
        return refuse(QStringLiteral("最長 %1 個字").arg(aField->Size()));
      value = aText;
      break;
    case TFieldType::ftWideMemo:
      value = aText;
      break;
    // For every other type the text is trimmed, and an empty one gives a null QVariant without any
    // conversion. For numeric types the separators are removed, so "1,234" becomes "1234" before
    // Convert.
    default: {
      QString s = aText.trimmed();
      if (s.isEmpty()) return QVariant();  // clears the value
      if (IsWholeNumberType(t) || t == TFieldType::ftFloat || t == TFieldType::ftBCD ||
          t == TFieldType::ftFMTBcd)
        s.remove(FormatSettings().ThousandSeparator);
      value = s;
      break;
    }
  }
  // A conversion failure is refused too, with the conversion's message appended after ": ".
  try {
    return aField->Convert(value);
  } catch (const Exception& e) {
    return refuse(QStringLiteral(": ") + e.Message());
  }
}

// --- the form ----------------------------------------------------------------------------------

TReconcileErrorForm::TReconcileErrorForm(TClientDataSet* DataSet, TUpdateKind UpdateKind,
                                         const EReconcileError& Error)
    : ui::Dialog(nullptr), FDataSet(DataSet), FError(Error), FUpdateKind(UpdateKind) {}

// The collected field data is dropped on destruction.
TReconcileErrorForm::~TReconcileErrorForm() { FormDestroy(); }

// The widgets must exist before FormCreate fills them.
void TReconcileErrorForm::AfterConstruction() {
  ui::Dialog::AfterConstruction();
  BuildLayout();
  FormCreate();
}

void TReconcileErrorForm::BuildLayout() {
  setObjectName(QStringLiteral("ReconcileErrorForm"));
  setWindowTitle(QStringLiteral("上傳錯誤"));
  setFixedBorder(true);
  setCenterOnScreen(true);
  SetWidth(527 + 2 * ui::kDialogFrame);
  SetHeight(311 + 2 * ui::kDialogFrame + ui::kDialogCaption);

  const auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  Label1 = new QLabel(QStringLiteral("異動方式"), this);
  named(Label1, "Label1")->move(57, 13);
  UpdateType = new QLabel(this);
  named(UpdateType, "UpdateType")->move(134, 13);
  QFont bold = UpdateType->font();
  bold.setBold(true);
  UpdateType->setFont(bold);
  UpdateType->setStyleSheet(QStringLiteral("color: black"));
  Label3 = new QLabel(QStringLiteral("錯誤訊息"), this);
  named(Label3, "Label3")->move(57, 33);
  IconImage = new QLabel(this);
  named(IconImage, "IconImage")->setGeometry(12, 12, 34, 34);
  IconImage->setPixmap(WarningIcon());

  ErrorMsg = new QPlainTextEdit(this);
  named(ErrorMsg, "ErrorMsg")->setGeometry(56, 52, 342, 71);
  ErrorMsg->setReadOnly(true);
  ErrorMsg->setFocusPolicy(Qt::ClickFocus);
  // The read-only message gets the button colour as its background.
  QPalette pal = ErrorMsg->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  ErrorMsg->setPalette(pal);

  ActionGroup = new QGroupBox(QStringLiteral("處理方式"), this);
  named(ActionGroup, "ActionGroup")->setGeometry(410, 10, 102, 113);
  // The layout receives the radio buttons that FillActionChoices adds.
  new QVBoxLayout(ActionGroup);
  FActionButtons = new QButtonGroup(this);
  // The new-value column, the old-value column and which cells are editable all depend on the
  // action, so choosing one refills the grid.
  connect(FActionButtons, &QButtonGroup::idClicked, this, [this](int) { DisplayFieldValues(); });

  // Row 0 holds the column captions and column 0 the field names; SetupValueColumns sets the real
  // column count.
  UpdateData = new QTableWidget(2, 4, this);
  named(UpdateData, "UpdateData")->setGeometry(8, 144, 504, 131);
  UpdateData->horizontalHeader()->hide();
  UpdateData->verticalHeader()->hide();
  UpdateData->horizontalHeader()->setDefaultSectionSize(119);
  UpdateData->horizontalHeader()->setMinimumSectionSize(1);
  UpdateData->verticalHeader()->setMinimumSectionSize(1);
  UpdateData->setShowGrid(true);
  UpdateData->setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing starts switched off; UpdateDataSelectCell switches it on only for a cell that may be
  // corrected.
  UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt passes (row, column); the handler takes (column, row), so the order is swapped here.
  connect(UpdateData, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
    bool canSelect = true;
    UpdateDataSelectCell(col, row, canSelect);
  });
  connect(UpdateData, &QTableWidget::itemChanged, this, &TReconcileErrorForm::ItemChanged);

  ConflictsOnly = new QCheckBox(QStringLiteral("只顯示問題資料"), this);
  named(ConflictsOnly, "ConflictsOnly")->setGeometry(11, 282, 153, 17);
  ChangedOnly = new QCheckBox(QStringLiteral("只顯示異動欄位"), this);
  named(ChangedOnly, "ChangedOnly")->setGeometry(185, 282, 141, 17);
  connect(ConflictsOnly, &QCheckBox::toggled, this, [this] { DisplayFieldValues(); });
  connect(ChangedOnly, &QCheckBox::toggled, this, [this] { DisplayFieldValues(); });

  OKBtn = new QPushButton(QStringLiteral("確認"), this);
  named(OKBtn, "OKBtn")->setGeometry(357, 281, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { setModalResult(ui::mrOk); });
  CancelBtn = new QPushButton(QStringLiteral("取消"), this);
  named(CancelBtn, "CancelBtn")->setGeometry(438, 281, 75, 25);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(ui::mrCancel); });

  setTabOrder(ActionGroup, UpdateData);
  setTabOrder(UpdateData, ConflictsOnly);
  setTabOrder(ConflictsOnly, ChangedOnly);
  setTabOrder(ChangedOnly, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
}

// Without a data set the form stays empty. "只顯示問題資料" is enabled only when a current-value column
// exists, and starts checked whenever it is enabled; "只顯示異動欄位" needs a new-value column.
void TReconcileErrorForm::FormCreate() {
  if (!FDataSet) return;
  CollectFieldData();
  setWindowTitle(QStringLiteral("上傳失敗 - %1").arg(FDataSet->Name()));
  UpdateType->setText(UpdateKindText(FUpdateKind));
  QString message = FError.Message();
  if (!FError.Context().isEmpty()) message += QLatin1Char('\n') + FError.Context();
  ErrorMsg->setPlainText(message);
  ConflictsOnly->setEnabled(FCurColIdx > 0);
  ConflictsOnly->setChecked(ConflictsOnly->isEnabled());
  ChangedOnly->setEnabled(FNewColIdx > 0);
  FillActionChoices();
  // Row height is the grid font's height plus 7 pixels.
  UpdateData->verticalHeader()->setDefaultSectionSize(QFontMetrics(UpdateData->font()).height() + 7);
}

void TReconcileErrorForm::FormDestroy() { FDataFields.clear(); }

// Only data fields are collected. A delete leaves NewValue empty and an insert leaves OldValue
// empty. A current-value column is added when at least one field's current value is assigned.
void TReconcileErrorForm::CollectFieldData() {
  bool hasCurValues = false;
  for (TField* f : FDataSet->Fields()) {
    if (f->FieldKind() != fkData) continue;
    auto d = std::make_unique<TFieldData>();
    d->Field = f;
    if (FUpdateKind != TUpdateKind::ukDelete) d->NewValue = ReconcileValueText(f->NewValue(), f);
    const QVariant cur = f->CurValue();
    d->CurValue = ReconcileValueText(cur, f);
    if (!VarIsUnassigned(cur)) hasCurValues = true;
    if (FUpdateKind != TUpdateKind::ukInsert) d->OldValue = ReconcileValueText(f->OldValue(), f);
    FDataFields.push_back(std::move(d));
  }
  SetupValueColumns(hasCurValues);
}

// Value columns are numbered in order. A modify with current values gives 1 new, 2 current, 3 old
// (four columns); an insert without them gives only 1 new (two columns); a delete puts the old
// value at 1.
void TReconcileErrorForm::SetupValueColumns(bool HasCurValues) {
  // Four columns exist while the captions are written, so that every caption cell has a column;
  // the count is trimmed to what is used afterwards.
  UpdateData->setColumnCount(4);
  SetCell(0, 0, QStringLiteral("欄位名稱"));
  int next = 1;
  if (FUpdateKind != TUpdateKind::ukDelete) {
    FNewColIdx = next;
    SetCell(next, 0, UpdateKindText(FUpdateKind) + QStringLiteral(" 值"));
  } else {
    FOldColIdx = next;
    SetCell(next, 0, QStringLiteral("原始值"));
  }
  ++next;
  if (HasCurValues) {
    FCurColIdx = next;
    SetCell(next, 0, QStringLiteral("異動值"));
    ++next;
  }
  if (FUpdateKind == TUpdateKind::ukModify) {
    FOldColIdx = next;
    SetCell(next, 0, QStringLiteral("原始值"));
    ++next;
  }
  UpdateData->setColumnCount(next);
}

// "略過", "取消" and "正確" are always offered; "重讀" and "合併" only with a current-value column. Old
// buttons are removed and deleted first, so a second call does not stack them. Each button's id is
// its index in FActions, and the first action, skip, starts selected.
void TReconcileErrorForm::FillActionChoices() {
  FActions = {raSkip, raCancel, raCorrect};
  if (FCurColIdx > 0) FActions << raRefresh << raMerge;
  for (QAbstractButton* b : FActionButtons->buttons()) {
    FActionButtons->removeButton(b);
    delete b;
  }
  for (int i = 0; i < FActions.size(); ++i) {
    auto* b = new QRadioButton(ReconcileActionText(FActions[i]), ActionGroup);
    b->setObjectName(QStringLiteral("Action%1").arg(i));
    ActionGroup->layout()->addWidget(b);
    FActionButtons->addButton(b, i);
  }
  SetItemIndex(0);
}

int TReconcileErrorForm::ItemIndex() const { return FActionButtons->checkedId(); }

// An index without a button changes nothing.
void TReconcileErrorForm::SetItemIndex(int aIndex) {
  if (QAbstractButton* b = FActionButtons->button(aIndex)) {
    b->setChecked(true);
    DisplayFieldValues();
  }
}

// With no button checked (checkedId gives -1), skip is reported.
TReconcileAction TReconcileErrorForm::SelectedAction() const {
  const int i = ItemIndex();
  return i >= 0 && i < FActions.size() ? FActions[i] : raSkip;
}

// False when the action is not offered, such as merge without current values.
bool TReconcileErrorForm::SelectAction(TReconcileAction aAction) {
  const int i = static_cast<int>(FActions.indexOf(aAction));
  if (i < 0) return false;
  SetItemIndex(i);
  return true;
}

bool TReconcileErrorForm::EntryEditable(const TFieldData& d) const {
  return !d.Field->ReadOnly() && !IsByteData(d.Field) && !IsObject(d.Field);
}

// Takes (column, row), the reverse of Qt's order. FFilling is restored to its earlier value rather
// than cleared, so calls made inside a fill leave it on. The text is also kept in kShownRole so
// that a refused edit can be undone. Caption cells are shaded and cannot be selected. A value cell
// is editable only in the new-value column, for a field, while "正確" is selected and the field
// allows it.
void TReconcileErrorForm::SetCell(int aCol, int aRow, const QString& aText, int aDataIndex) {
  const bool wasFilling = FFilling;
  FFilling = true;
  QTableWidgetItem* item = UpdateData->item(aRow, aCol);
  if (!item) {
    item = new QTableWidgetItem;
    UpdateData->setItem(aRow, aCol, item);
  }
  item->setText(aText);
  item->setData(kShownRole, aText);
  item->setData(kDataIndexRole, aDataIndex);
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  if (aCol == 0 || aRow == 0) {
    item->setBackground(palette().color(QPalette::Button));
  } else {
    item->setBackground(QBrush());
    flags |= Qt::ItemIsSelectable;
    if (aCol == FNewColIdx && aDataIndex >= 0 && SelectedAction() == raCorrect &&
        EntryEditable(*FDataFields[static_cast<size_t>(aDataIndex)]))
      flags |= Qt::ItemIsEditable;
  }
  item->setFlags(flags);
  FFilling = wasFilling;
}

QString TReconcileErrorForm::Cell(int aCol, int aRow) const {
  const QTableWidgetItem* item = UpdateData->item(aRow, aCol);
  return item ? item->text() : QString();
}

bool TReconcileErrorForm::CellEditable(int aCol, int aRow) const {
  const QTableWidgetItem* item = UpdateData->item(aRow, aCol);
  return item && (item->flags() & Qt::ItemIsEditable);
}

// DisplayFieldValues does nothing while hidden, so the grid's first fill happens here.
void TReconcileErrorForm::showEvent(QShowEvent* event) {
  ui::Dialog::showEvent(event);
  DisplayFieldValues();
}

void TReconcileErrorForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      CancelBtn->click();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OKBtn->click();
      return;
    default:
      ui::Dialog::keyPressEvent(event);
  }
}

// Rebuilds the rows from the collected data. Row 1 first gets "<無資料>" with empty value cells and
// keeps it when every field is filtered out. One filter hides fields whose current value is
// unchanged; the other hides fields whose new value is unchanged. Under "正確" the new column shows
// the typed text where there is one; under cancel and refresh it shows "<未異動>". Under merge and
// refresh the old column shows the current value where one exists.
void TReconcileErrorForm::DisplayFieldValues() {
  if (!isVisible()) return;
  const TReconcileAction action = SelectedAction();
  FFilling = true;
  // Dropping back to two rows removes the previous rows; SetCell creates cells for the rows added
  // again.
  UpdateData->setRowCount(2);
  SetCell(0, 1, kNoData);
  for (int c = 1; c < UpdateData->columnCount(); ++c) SetCell(c, 1, QString());
  int row = 1;
  for (size_t i = 0; i < FDataFields.size(); ++i) {
    const TFieldData& d = *FDataFields[i];
    if (ConflictsOnly->isChecked() && d.CurValue == kUnchanged) continue;
    if (ChangedOnly->isChecked() && d.NewValue == kUnchanged) continue;
    UpdateData->setRowCount(row + 1);
    SetCell(0, row, d.Field->DisplayName());
    if (FNewColIdx > 0) {
      QString text;
      if (action == raCorrect)
        text = d.Edited ? d.EditValue : d.NewValue;
      else if (action == raCancel || action == raRefresh)
        text = kUnchanged;
      else
        text = d.NewValue;
      SetCell(FNewColIdx, row, text, static_cast<int>(i));
    }
    if (FCurColIdx > 0) SetCell(FCurColIdx, row, d.CurValue);
    if (FOldColIdx > 0)
      SetCell(FOldColIdx, row,
              (action == raMerge || action == raRefresh) && d.CurValue != kUnchanged ? d.CurValue : d.OldValue);
    ++row;
  }
  // Making the first value cell current lets the edit triggers below be worked out for it.
  UpdateData->setCurrentCell(1, 1);
  FitValueColumns();
  FFilling = false;
  bool canSelect = true;
  UpdateDataSelectCell(UpdateData->currentColumn(), UpdateData->currentRow(), canSelect);
}

// Shares the width left after the name column among the value columns. With a 500-pixel client, a
// 119-pixel name column and three value columns, each gets (500 - 119) / 3 = 127, set as 126.
void TReconcileErrorForm::FitValueColumns() {
  const int count = UpdateData->columnCount();
  if (count < 2) return;
  // The client width, less the vertical scroll bar that the rows are about to need.
  int client = UpdateData->viewport()->width();
  QScrollBar* vbar = UpdateData->verticalScrollBar();
  int rowsHeight = 0;
  for (int r = 0; r < UpdateData->rowCount(); ++r) rowsHeight += UpdateData->rowHeight(r);
  // A visible scroll bar is already outside the viewport's width; its width is subtracted only
  // when the bar is still hidden but the rows are taller than the viewport.
  if (!vbar->isVisible() && rowsHeight > UpdateData->viewport()->height()) client -= vbar->sizeHint().width();
  const int width = (client - UpdateData->columnWidth(0)) / (count - 1);
  for (int c = 1; c < count; ++c) UpdateData->setColumnWidth(c, width - 1);
}

// CanSelect is not used. Any key, a double click or a click on the selected cell starts editing
// only in an editable new-value cell while "正確" is selected.
void TReconcileErrorForm::UpdateDataSelectCell(int Col, int Row, bool& CanSelect) {
  (void)CanSelect;
  const bool editing = Col == FNewColIdx && FNewColIdx > 0 && SelectedAction() == raCorrect &&
                       CellEditable(Col, Row);
  UpdateData->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
}

// Changes made by SetCell or DisplayFieldValues come in with FFilling set and are ignored.
void TReconcileErrorForm::ItemChanged(QTableWidgetItem* item) {
  if (FFilling || !item) return;
  UpdateDataSetEditText(item->column(), item->row(), item->text());
}

// Returns whether the edit was kept. A cell that is not an editable new-value cell of a field gets
// its shown text back. A value CorrectionValue refuses does the same, and its message is shown. An
// accepted value becomes the field's EditValue and the cell's new shown text; the converted value
// is discarded here and worked out again when the corrections are written.
bool TReconcileErrorForm::UpdateDataSetEditText(int ACol, int ARow, const QString& Value) {
  QTableWidgetItem* item = UpdateData->item(ARow, ACol);
  if (!item) return false;
  const int index = item->data(kDataIndexRole).toInt();
  const bool known = index >= 0 && static_cast<size_t>(index) < FDataFields.size();
  TFieldData* d = known ? FDataFields[static_cast<size_t>(index)].get() : nullptr;
  const auto show = [&](const QString& text) {
    const bool wasFilling = FFilling;
    FFilling = true;
    item->setText(text);
    item->setData(kShownRole, text);
    FFilling = wasFilling;
  };
  const auto restore = [&] { show(item->data(kShownRole).toString()); };
  if (!d || ACol != FNewColIdx || !CellEditable(ACol, ARow)) {
    restore();
    return false;
  }
  try {
    (void)CorrectionValue(d->Field, Value);
  } catch (const Exception& e) {
    restore();
    ui::messageBox(e.Message(), windowTitle(), ui::mbOK, ui::MsgIcon::Error);
    return false;
  }
  d->EditValue = Value;
  d->Edited = true;
  show(Value);
  return true;
}

// Only edited fields are written. Each text is converted again, and a refusal raises from here.
void TReconcileErrorForm::WriteCorrections() {
  for (const auto& d : FDataFields)
    if (d->Edited) d->Field->SetNewValue(CorrectionValue(d->Field, d->EditValue));
}

// The form is destroyed through ui::destroy on every way out. Closing without OK gives abort,
// which is not the same as the "取消" action. Corrections are written into the fields only when "正確"
// is the action confirmed.
TReconcileAction AskReconcileAction(TClientDataSet* DataSet, TUpdateKind UpdateKind, const EReconcileError& Error) {
  struct Destroy {
    void operator()(TReconcileErrorForm* f) const { ui::destroy(f); }
  };
  std::unique_ptr<TReconcileErrorForm, Destroy> form(ui::create<TReconcileErrorForm>(DataSet, UpdateKind, Error));
  if (form->ShowModal() != ui::mrOk) return raAbort;
  const TReconcileAction action = form->SelectedAction();
  if (action == raCorrect) form->WriteCorrections();
  return action;
}
