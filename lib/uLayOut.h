#pragma once
// Screen builder: every window, dialog, frame and tab is built in code on a layout
// control. Inside it the caller opens groups; each group offers one factory per kind of
// control, which creates the control, sizes it in characters, wraps it in a layout item
// with alignment and caption, and returns it. Commands are actions shown as buttons.
//
// Sizes: a width in characters becomes pixels by 8 per character plus the margin of the
// control's kind (6 for text fields and labels, 10 for buttons, 26 for editors with a
// drop-down or spin button and for check boxes). Button, check-box and static-label
// captions count their bytes in code page 950 (a Chinese character counts 2).
#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/ui/Action.h"
#include "platform/ui/TwoPhase.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ComboEditors.h"
#include "platform/widgets/DataLink.h"
#include "platform/widgets/Editors.h"
#include "platform/widgets/GridData.h"
#include "platform/widgets/LayoutControl.h"
#include "platform/widgets/ListEditors.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/Splitter.h"

class QAbstractItemModel;
class QCheckBox;

// Alignments of groups and items.
constexpr widgets::AlignV avTop = widgets::AlignV::Top;
constexpr widgets::AlignV avCenter = widgets::AlignV::Center;
constexpr widgets::AlignV avBottom = widgets::AlignV::Bottom;
constexpr widgets::AlignV avClient = widgets::AlignV::Client;
constexpr widgets::AlignH ahLeft = widgets::AlignH::Left;
constexpr widgets::AlignH ahCenter = widgets::AlignH::Center;
constexpr widgets::AlignH ahRight = widgets::AlignH::Right;
constexpr widgets::AlignH ahClient = widgets::AlignH::Client;
// Caption positions of items.
constexpr widgets::CaptionPos clLeft = widgets::CaptionPos::Left;
constexpr widgets::CaptionPos clTop = widgets::CaptionPos::Top;
constexpr widgets::CaptionPos clRight = widgets::CaptionPos::Right;
constexpr widgets::CaptionPos clBottom = widgets::CaptionPos::Bottom;
// Time formats of time editors.
constexpr widgets::TimeFormat tfHourMinSec = widgets::TimeFormat::HourMinSec;
constexpr widgets::TimeFormat tfHourMin = widgets::TimeFormat::HourMin;
constexpr widgets::TimeFormat tfHour = widgets::TimeFormat::Hour;
// List styles of combo boxes.
constexpr widgets::ListStyle lsEditList = widgets::ListStyle::EditList;
constexpr widgets::ListStyle lsEditFixedList = widgets::ListStyle::EditFixedList;
constexpr widgets::ListStyle lsFixedList = widgets::ListStyle::FixedList;

// Colours the screens name.
inline const QColor clBlack{0x00, 0x00, 0x00};
inline const QColor clWhite{0xFF, 0xFF, 0xFF};
inline const QColor clRed{0xFF, 0x00, 0x00};
inline const QColor clBlue{0x00, 0x00, 0xFF};
inline const QColor clNavy{0x00, 0x00, 0x80};
inline const QColor clGreen{0x00, 0x80, 0x00};
inline const QColor clMoneyGreen{0xC0, 0xDC, 0xC0};  // $C0DCC0
inline const QColor clCream{0xFF, 0xFB, 0xF0};       // $F0FBFF
inline const QColor clSkyBlue{0xA6, 0xCA, 0xF0};     // $F0CAA6
inline const QColor clInfoBk{0xFF, 0xFF, 0xE1};

class TevLayOutControl;
class TevLayoutGroup;
class TevLayoutItem;

// ---------------------------------------------------------------------------------------
// Module-wide shared objects (made on first use, one each for the whole program).

// The look of every screen: web groups with a money-green caption band on cream, item
// captions in "標楷體" 12, blue control borders.
widgets::LayoutLook* DefaultLayoutLookAndFeel();
// The larger look (group captions 14 bold, item captions 16).
widgets::LayoutLook* Dialog16LookAndFeel();
bool Dialog16LookAndFeelExists();
// Looks of the items placed by the factories.
widgets::LayoutLook* ItemLookAndFeel();
widgets::LayoutLook* Dialog16ItemLookAndFeel();
// The largest date a date editor accepts: 2099/12/31.
QDate MaxEditDate();
// The smallest: day 1 of the date count, 1899/12/31.
QDate MinEditDate();

// ---------------------------------------------------------------------------------------
// Repository items: editor settings shared by several editors.

class TevEditRepositoryItem : public QObject {
  Q_OBJECT
 public:
  explicit TevEditRepositoryItem(QObject* AOwner = nullptr) : QObject(AOwner) {}
};

class TevEditRepositoryComboBoxItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  widgets::ComboProperties Properties;
};

class TevEditRepositoryCheckBoxItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  widgets::CheckBoxProperties Properties;
};

class TevEditRepositoryCheckComboBoxItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  widgets::CheckComboProperties Properties;
};

class TevEditRepositoryLookupComboBoxItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  widgets::LookupProperties Properties;
};

class TevEditRepositoryImageComboBoxItem : public TevEditRepositoryItem {
  Q_OBJECT
 public:
  using TevEditRepositoryItem::TevEditRepositoryItem;
  QList<widgets::ImageComboItem> Items;
};

// The one check box item of the program: box at the left, Delete clears, null shows
// unchecked, checked 1, unchecked 0 (integers).
TevEditRepositoryCheckBoxItem* CheckBoxRepositoryItem();

// A fixed-list combo item from comma text (split and unquoted by the comma-text rules:
// entries end at a comma or a blank, double quotes keep both) or from an array; drop-down
// rows = number of entries, at most 30; AllowClear: Backspace clears.
TevEditRepositoryComboBoxItem* NewComboRepositoryFromText(QObject* AOwner, const QString& aText,
                                                          bool AllowClear);
TevEditRepositoryComboBoxItem* NewComboRepositoryFromArray(QObject* AOwner, const QStringList& aArr,
                                                           bool AllowClear);

// The comma-text split used by the combo items.
QStringList SplitCommaText(const QString& aText);

// ---------------------------------------------------------------------------------------
// Actions and buttons

class TevAction : public ui::Action {
  Q_OBJECT
 public:
  using ui::Action::Action;
};

class TevButton : public widgets::Button {
  Q_OBJECT
 public:
  explicit TevButton(QWidget* parent = nullptr) : widgets::Button(parent) {}
  TevLayoutItem* LayoutItem = nullptr;

  // A drop-down menu (made once; the button grows by 10 pixels and gets a split arrow).
  void EnsureDropDownMenu();
  void AddDropDownButton(QAction* aAction);
  void AddDropDownSeparator();
  void HintMessage(const QString& cMsg);
};

// ---------------------------------------------------------------------------------------
// Editor wrappers: each remembers the layout item its factory made for it.

class TevLabel : public widgets::Label {
  Q_OBJECT
 public:
  explicit TevLabel(QWidget* parent = nullptr) : widgets::Label(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};

class TevTextEdit : public widgets::TextEdit {
  Q_OBJECT
 public:
  explicit TevTextEdit(QWidget* parent = nullptr) : widgets::TextEdit(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevButtonEdit : public widgets::ButtonEdit {
  Q_OBJECT
 public:
  explicit TevButtonEdit(QWidget* parent = nullptr) : widgets::ButtonEdit(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevMemoEdit : public widgets::MemoEdit {
  Q_OBJECT
 public:
  explicit TevMemoEdit(QWidget* parent = nullptr) : widgets::MemoEdit(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevSpinEdit : public widgets::SpinEdit {
  Q_OBJECT
 public:
  explicit TevSpinEdit(QWidget* parent = nullptr) : widgets::SpinEdit(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevTimeEdit : public widgets::TimeEdit {
  Q_OBJECT
 public:
  explicit TevTimeEdit(QWidget* parent = nullptr) : widgets::TimeEdit(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevLookupComboBox : public widgets::LookupComboBox {
  Q_OBJECT
 public:
  explicit TevLookupComboBox(QWidget* parent = nullptr) : widgets::LookupComboBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevCheckComboBox : public widgets::CheckComboBox {
  Q_OBJECT
 public:
  explicit TevCheckComboBox(QWidget* parent = nullptr) : widgets::CheckComboBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevCheckListBox : public widgets::CheckListBox {
  Q_OBJECT
 public:
  explicit TevCheckListBox(QWidget* parent = nullptr) : widgets::CheckListBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevListBox : public widgets::ListBox {
  Q_OBJECT
 public:
  explicit TevListBox(QWidget* parent = nullptr) : widgets::ListBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevListView : public widgets::ListView {
  Q_OBJECT
 public:
  explicit TevListView(QWidget* parent = nullptr) : widgets::ListView(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevRadioGroup : public widgets::RadioGroup {
  Q_OBJECT
 public:
  explicit TevRadioGroup(QWidget* parent = nullptr) : widgets::RadioGroup(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevRadioButton : public widgets::RadioButton {
  Q_OBJECT
 public:
  explicit TevRadioButton(QWidget* parent = nullptr) : widgets::RadioButton(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevCheckBox : public widgets::CheckBox {
  Q_OBJECT
 public:
  explicit TevCheckBox(QWidget* parent = nullptr) : widgets::CheckBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevImageEdit : public widgets::ImageEdit {
  Q_OBJECT
 public:
  explicit TevImageEdit(QWidget* parent = nullptr) : widgets::ImageEdit(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevHyperLink : public widgets::HyperLink {
  Q_OBJECT
 public:
  explicit TevHyperLink(QWidget* parent = nullptr) : widgets::HyperLink(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};
class TevProgressBar : public widgets::ProgressBar {
  Q_OBJECT
 public:
  explicit TevProgressBar(QWidget* parent = nullptr) : widgets::ProgressBar(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
};

class TevDateEdit : public widgets::DateEdit {
  Q_OBJECT
 public:
  explicit TevDateEdit(QWidget* parent = nullptr, Kind kind = Kind::Date) : widgets::DateEdit(parent, kind) {}
  TevLayoutItem* LayoutItem = nullptr;
};

class TevComboBox : public widgets::ComboBox {
  Q_OBJECT
 public:
  explicit TevComboBox(QWidget* parent = nullptr) : widgets::ComboBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
  // Fixed list; drop-down rows := number of entries (no limit); the entries are appended
  // to those present; AllowClear: Backspace clears.
  void LoadComboBox(const QStringList& aArr, bool AllowClear);
  // Appends column aColumn of every row of the model (the data set's rows, first to
  // last); AllowClear: Backspace clears; fixed list; drop-down rows := the row count.
  void LoadFromDataSet(QAbstractItemModel* aModel, int aColumn, bool AllowClear);
};

class TevImageComboBox : public widgets::ImageComboBox {
  Q_OBJECT
 public:
  explicit TevImageComboBox(QWidget* parent = nullptr) : widgets::ImageComboBox(parent) {}
  TevLayoutItem* LayoutItem = nullptr;
  // The editing value as text; empty for a null value.
  QString GetKey() const;
};

// A label showing, for the row that a lookup combo box names, one of its list columns.
class TevLookupLabel : public TevLabel {
  Q_OBJECT
 public:
  explicit TevLookupLabel(QWidget* parent = nullptr);
  widgets::LookupComboBox* LookupComboBox() const { return FLookupComboBox; }
  void SetLookupComboBox(widgets::LookupComboBox* aEdit);
  int xIndex = 0;
  void LookupChanged();

 private:
  QPointer<widgets::LookupComboBox> FLookupComboBox;
  QMetaObject::Connection FConn;
};

// A plain check box of the platform.
class TevTempCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TevTempCheckBox(QWidget* parent = nullptr);
  TevLayoutItem* LayoutItem = nullptr;
};

class TevKeyCheckBox : public TevCheckBox {
  Q_OBJECT
 public:
  explicit TevKeyCheckBox(QWidget* parent = nullptr) : TevCheckBox(parent) {}
  QString Key;
};

// Data-bound editors: the same editors bound to a field.
class TevDBTextEdit : public TevTextEdit {
  Q_OBJECT
 public:
  explicit TevDBTextEdit(QWidget* parent = nullptr) : TevTextEdit(parent) {}
};
class TevDBMaskEdit : public TevTextEdit {
  Q_OBJECT
 public:
  explicit TevDBMaskEdit(QWidget* parent = nullptr) : TevTextEdit(parent) {}
};
class TevDBMemoEdit : public TevMemoEdit {
  Q_OBJECT
 public:
  explicit TevDBMemoEdit(QWidget* parent = nullptr) : TevMemoEdit(parent) {}
};
class TevDBSpinEdit : public TevSpinEdit {
  Q_OBJECT
 public:
  explicit TevDBSpinEdit(QWidget* parent = nullptr) : TevSpinEdit(parent) {}
};
class TevDBButtonEdit : public TevButtonEdit {
  Q_OBJECT
 public:
  explicit TevDBButtonEdit(QWidget* parent = nullptr) : TevButtonEdit(parent) {}
};
class TevDBImageComboBox : public TevImageComboBox {
  Q_OBJECT
 public:
  explicit TevDBImageComboBox(QWidget* parent = nullptr) : TevImageComboBox(parent) {}
};
class TevDBCheckListBox : public TevCheckListBox {
  Q_OBJECT
 public:
  explicit TevDBCheckListBox(QWidget* parent = nullptr) : TevCheckListBox(parent) {}
};
class TevDBCheckComboBox : public TevCheckComboBox {
  Q_OBJECT
 public:
  explicit TevDBCheckComboBox(QWidget* parent = nullptr) : TevCheckComboBox(parent) {}
};
class TevDBImage : public TevImageEdit {
  Q_OBJECT
 public:
  explicit TevDBImage(QWidget* parent = nullptr) : TevImageEdit(parent) {}
};
class TevDBComboBox : public TevComboBox {
  Q_OBJECT
 public:
  explicit TevDBComboBox(QWidget* parent = nullptr) : TevComboBox(parent) {}
};
class TevDBLookupComboBox : public TevLookupComboBox {
  Q_OBJECT
 public:
  explicit TevDBLookupComboBox(QWidget* parent = nullptr) : TevLookupComboBox(parent) {}
};
class TevDBCheckBox : public TevCheckBox {
  Q_OBJECT
 public:
  explicit TevDBCheckBox(QWidget* parent = nullptr) : TevCheckBox(parent) {}
};
class TevDBTimeEdit : public TevTimeEdit {
  Q_OBJECT
 public:
  explicit TevDBTimeEdit(QWidget* parent = nullptr) : TevTimeEdit(parent) {}
};
class TevDBLabel : public TevLabel {
  Q_OBJECT
 public:
  explicit TevDBLabel(QWidget* parent = nullptr) : TevLabel(parent) {}
};

class TevDBDateEdit : public TevDateEdit {
  Q_OBJECT
 public:
  explicit TevDBDateEdit(QWidget* parent = nullptr, Kind kind = Kind::Date) : TevDateEdit(parent, kind) {}
};
using TevDBDateTimeEdit = TevDBDateEdit;

// ---------------------------------------------------------------------------------------
// Layout items, groups and the layout control

class TevLayoutItem : public widgets::LayoutItem {
  Q_OBJECT
 public:
  explicit TevLayoutItem(TevLayoutGroup* aGroup);
  // Caption and its horizontal alignment.
  void CaptionAlignHorz(const QString& aCaption, widgets::AlignH aAlignHoz);
  // Caption and its position.
  void CaptionLayout(const QString& aCaption, widgets::CaptionPos aLayout);
  // Caption position only.
  void Layout(widgets::CaptionPos aLayout);
};

class TevPageControl;
namespace data {
class TDataSource;
class TField;
}  // namespace data

class TevLayoutGroup : public widgets::LayoutGroup {
  Q_OBJECT
 public:
  explicit TevLayoutGroup(TevLayoutGroup* aParent);

  TevLayOutControl* LayOutControl() const;
  // Whether the layout control uses the larger look.
  bool UsesDialog16() const;

  // Reading gives the caption; writing a non-empty caption shows a hidden group again;
  // the border shows exactly when the caption is not empty.
  QString Caption() const { return caption(); }
  void SetCaption(const QString& aCaption);

  TevLayoutItem* NewLayoutItem(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevLayoutItem* NewControl(widgets::AlignV aVert, widgets::AlignH aHorz, QWidget* aControl,
                            const QString& aCaption);
  TevLayoutItem* NewLayoutCaption(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevLayoutGroup* NewSubGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                              bool AllowExpand);
  TevLayoutGroup* NewSubHoriGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                  bool AllowExpand);
  widgets::LayoutSplitterItem* NewSpliterItem();
  void Show32ExpandButton(bool IsExpand);
  TevButton* NewButton(ui::Action* aAction, widgets::AlignH aHorz, widgets::AlignV aVert);

  // nChars x 8 + 26 (nChars x 12 in the larger look); 21 high (26 in the larger look).
  int EditWidth(int nChars) const;
  int EditHeight() const;

  // Unbound factories.
  TevLabel* NewLabel(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth,
                     int nHeight);
  TevLabel* NewLabelBlue(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                         int nWidth, int nHeight);
  TevLabel* NewLabelRed(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                        int nWidth, int nHeight);
  TevLabel* NewBorderLabel(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                           int nWidth, int nHeight);
  TevTextEdit* NewStaticLabel(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCap,
                              const QString& aText);
  TevTextEdit* NewTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth);
  TevTextEdit* NewUpperCaseTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                    int nWidth);
  TevTextEdit* NewPasswordEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                               int nWidth);
  TevMemoEdit* NewMemoEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevSpinEdit* NewSpinEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth);
  TevButtonEdit* NewButtonEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                               int nWidth);
  TevDateEdit* NewDateEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevTimeEdit* NewTimeEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::TimeFormat aTimeFormat);
  TevComboBox* NewComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth);
  TevComboBox* NewComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth,
                           const QStringList& aArr, bool AllowClear);
  TevComboBox* NewComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth,
                           const QString& cItem);
  TevImageComboBox* NewImageComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                     int nWidth);
  TevLookupComboBox* NewLookupComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                       int nWidth);
  TevLookupLabel* NewLookupLabel(widgets::AlignV aVert, widgets::AlignH aHorz,
                                 widgets::LookupComboBox* aEdit, int aIndex);
  TevCheckComboBox* NewCheckComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                     TevEditRepositoryCheckComboBoxItem* aRepository);
  TevCheckListBox* NewCheckListBox(widgets::AlignV aVert, widgets::AlignH aHorz);
  TevListBox* NewListBox(widgets::AlignV aVert, widgets::AlignH aHorz);
  TevListView* NewListView(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth);
  TevRadioGroup* NewRadioGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevRadioButton* NewRadioButton(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevCheckBox* NewCheckBox(const QString& aCaption, widgets::AlignH aHorz, widgets::AlignV aVert);
  TevTempCheckBox* NewTempCheckBox(const QString& aCaption, widgets::AlignH aHorz);
  TevKeyCheckBox* NewKeyCheckBox(const QString& aKey, const QString& aCaption);
  TevImageEdit* NewImage(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth);
  TevHyperLink* NewHyperLink(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption, int nWidth);
  TevProgressBar* NewProgressBar(widgets::AlignV aVert, widgets::AlignH aHorz);
  TevPageControl* NewPageControl(widgets::AlignV aVert, widgets::AlignH aHorz);
  // A grid owned by the group, nWidth x nHeight pixels where each is above 0 (a grid
  // aligned to the client with 0 sizes fills its place).
  class TevGrid* NewGrid(widgets::AlignV aVert, widgets::AlignH aHorz, int nWidth, int nHeight);
  // A pivot grid on ds, totals before what they total.
  class TevDBPivotGrid* NewPivotGrid(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::GridDataSource* ds);
  class TevDBPivotGrid* NewPivotGrid(widgets::AlignV aVert, widgets::AlignH aHorz, data::TDataSource* ds);
  // A tree list on ds with its columns loaded.
  class TevDBTreeList* NewTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::GridDataSource* ds);
  class TevDBTreeList* NewTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, data::TDataSource* ds);
  // The same with each record under the record whose oKey equals its oPar; no deleting,
  // whole rows selected, cell heights following the text.
  class TevDBTreeList* NewDBTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::GridDataSource* ds,
                                     widgets::GridField* oKey, widgets::GridField* oPar);
  class TevDBTreeList* NewDBTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, data::TDataSource* ds,
                                     data::TField* oKey, data::TField* oPar);

  // Data-bound factories: bound to oCol through the layout control's DataSource (unbound
  // while it is empty). The item caption is the field's label where the factory says so.
  TevDBTextEdit* NewDBTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBTextEdit* NewDBUpperCaseTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                        widgets::BoundField* oCol);
  TevDBMaskEdit* NewDBMasktEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBTextEdit* NewDBStaticText(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                                 bool aShowCaption);
  TevDBLabel* NewDBLabel(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                         bool ShowCaption);
  TevDBMemoEdit* NewDBMemoEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                               bool aShowCaption);
  TevDBMemoEdit* NewDBStaticMemo(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                                 bool aIsAutoExpand, bool aIsExpanded);
  TevDBSpinEdit* NewDBSpinEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBButtonEdit* NewDBButtonEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBImageComboBox* NewDBImageComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                         widgets::BoundField* oCol);
  TevDBCheckListBox* NewDBCheckListBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                       widgets::BoundField* oCol);
  TevDBCheckComboBox* NewDBCheckComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                         widgets::BoundField* oCol);
  TevDBImage* NewDBImage(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBComboBox* NewDBComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBComboBox* NewDBComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                               const QStringList& aArr, bool AllowClear);
  TevDBComboBox* NewDBComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                               const QString& cItem);
  TevDBLookupComboBox* NewDBLookupComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                           widgets::BoundField* oCol, widgets::BoundField* oColName);
  TevDBLookupComboBox* NewDBLookups(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol1,
                                    widgets::BoundField* oCol2, TevEditRepositoryLookupComboBoxItem* erLookup);
  TevDBCheckBox* NewDBCheckBox(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBDateEdit* NewDBDateEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);
  TevDBDateTimeEdit* NewDBDateTimeEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                                       widgets::TimeFormat aTimeFormat);
  TevDBTimeEdit* NewDBTimeEdit(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                               widgets::TimeFormat aTimeFormat, bool ShowCaption);
  TevLabel* NewDBToLabel(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                         const QColor& aColor);
  TevMemoEdit* NewDBToMemo(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol);

 protected:
  friend class TevLayOutControl;
  explicit TevLayoutGroup(TevLayOutControl* aRootOf);
  // The group's look as NewGroup and NewSubGroup choose it.
  const widgets::LayoutLook* GroupLook() const;
  // Binds a data-bound editor; fails when the group is not in a layout control.
  void Bind(widgets::Editor* aEditor, widgets::BoundField* oCol);
  // The layout control a data-bound factory needs; throws an invalid-cast error when the
  // group is not part of one.
  TevLayOutControl* RequireLayOutControl() const;
  QWidget* Host() const;
  // Places a control and records its item in the wrapper's LayoutItem.
  template <class T>
  T* Place(T* aControl, widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption) {
    aControl->LayoutItem = NewControl(aVert, aHorz, aControl, aCaption);
    return aControl;
  }
};

class TevLayOutControl : public widgets::LayoutControl, public ui::TwoPhase {
  Q_OBJECT
 public:
  // A layout control owned by and filling aWinColtrol.
  static TevLayOutControl* CreateByOwner(QWidget* aWinColtrol);
  explicit TevLayOutControl(QWidget* aOwner);
  void AfterConstruction() override;

  // The data source of every data-bound factory of this control's groups.
  QPointer<widgets::BoundSource> DataSource;

  TevLayoutGroup* Root() const;
  // The main group: made on first read as a vertical (Group) or horizontal (HeriGroup)
  // group filling the control; whichever is read first decides.
  TevLayoutGroup* Group();
  TevLayoutGroup* HeriGroup();
  // The button row above everything in Group.
  TevLayoutGroup* ButtonGroup();

  TevLayoutGroup* NewGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevLayoutGroup* NewHoriGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevLayoutGroup* NewPageGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption);
  TevAction* NewAction(const QString& aCaption, ui::NotifyEvent aExec, ui::NotifyEvent aUpd);
  widgets::Splitter* NewSpliter(int nMinSize);
  static widgets::LayoutLook* Dialog16Layout();

 private:
  TevLayoutGroup* FGroup = nullptr;
  TevLayoutGroup* FButtonGroup = nullptr;
};

// ---------------------------------------------------------------------------------------
// Page control and tab sheets

class TevTabSheet : public widgets::TabSheet {
  Q_OBJECT
 public:
  explicit TevTabSheet(QWidget* AOwner = nullptr) : widgets::TabSheet(AOwner) {}
  // A layout control filling the sheet.
  TevLayOutControl* NewLayOutControl();
};

class TevPageControl : public widgets::PageControl {
  Q_OBJECT
 public:
  explicit TevPageControl(QWidget* AOwner = nullptr);
  // A page control filling aWinColtrol.
  static TevPageControl* CreateByOwner(QWidget* aWinColtrol);

  // The first tab index that may show a close button (-1: the page control's own
  // setting stays). Takes effect at the next change of the active tab.
  int MaxActiveCloseIndex() const { return FMaxActiveCloseIndex; }
  void SetMaxActiveCloseIndex(int i) { FMaxActiveCloseIndex = i; }

  TevTabSheet* NewTabSheet(const QString& aCaption);
  TevLayOutControl* NewLayOutControl(const QString& aCaption);

 protected:
  void PageChanged() override;

 private:
  int FMaxActiveCloseIndex = -1;
};

// The grids, chart views, pivot grids and tree lists of the builder.
#include "lib/uLayOutGrid.h"
#include "lib/uLayOutViews.h"
