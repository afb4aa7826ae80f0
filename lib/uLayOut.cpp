/*
 * Builds data-entry screens. A TevLayOutControl holds a root TevLayoutGroup, and groups make
 * sub-groups, labels, editors, combo boxes and buttons that are placed in the group with an
 * alignment and a caption. Widths come from character counts, or code page 950 byte counts for
 * captions, at 8 pixels per character normally and 11 or 12 when the control uses the 16-point
 * dialog look. Data-bound factories need the group to sit in a TevLayOutControl and bind to that
 * control's DataSource by field name. The looks, the check-box repository item and the date limits
 * are shared objects made on first use.
 */
#include "lib/uLayOut.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QMenu>

#include <algorithm>
#include <stdexcept>

#include "lib/uStr.h"
#include "platform/text/Codec950.h"
#include "platform/text/StringList.h"
#include "platform/ui/Align.h"
#include "platform/ui/Fonts.h"

namespace {

// The web look has Kai captions at groupPts for groups and itemPts for items, clCream groups with
// clMoneyGreen captions, clBlue control borders, and one-pixel offsets except two horizontally
// around the root items.
widgets::LayoutLook makeWebLook(int groupPts, int itemPts) {
  widgets::LayoutLook l;
  l.kind = widgets::LayoutLook::Kind::Web;
  l.groupCaptionFont = ui::screenFont(ui::kKaiFamily, groupPts, true);
  l.groupCaptionColor = clMoneyGreen;
  l.groupColor = clCream;
  l.groupBorderColor = QColor(0x80, 0x80, 0x80);
  l.itemCaptionFont = ui::screenFont(ui::kKaiFamily, itemPts);
  l.controlBorderColor = clBlue;
  l.controlOffsetHorz = 1;
  l.controlOffsetVert = 1;
  l.itemOffset = 1;
  l.itemsAreaOffsetHorz = 1;
  l.itemsAreaOffsetVert = 1;
  l.rootItemsAreaOffsetHorz = 2;
  l.rootItemsAreaOffsetVert = 1;
  return l;
}

// Identical to the web look except for the Cx kind and zero offsets around item areas; these looks
// go to single control items, while the web looks go to groups.
widgets::LayoutLook makeCxLook(int groupPts, int itemPts) {
  widgets::LayoutLook l = makeWebLook(groupPts, itemPts);
  l.kind = widgets::LayoutLook::Kind::Cx;
  l.itemsAreaOffsetHorz = 0;
  l.itemsAreaOffsetVert = 0;
  return l;
}

// Set by the first Dialog16LookAndFeel call; null means no screen has asked for the 16-point
// dialog look yet.
widgets::LayoutLook* g_dialog16 = nullptr;

// Caption bytes as the button and check-box widths count them: "&" is not shown.
int ansiLength(const QString& s) { return cp950::byteLength(s); }

// Ampersands are removed before counting, so "&Save" is sized as "Save".
QString withoutAmpersands(QString s) { return s.remove(QLatin1Char('&')); }

// Read-only and reachable by click but not by Tab, on the default group colour, with an underlined
// Kai font of 16 points when large and 12 otherwise.
void makeStaticLook(widgets::TextEdit* e, bool large) {
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  e->setBorderless(true);
  widgets::setEditorColor(e, DefaultLayoutLookAndFeel()->groupColor);
  QFont f = ui::screenFont(ui::kKaiFamily, large ? 16 : 12);
  f.setUnderline(true);
  e->setFont(f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared objects

widgets::LayoutLook* DefaultLayoutLookAndFeel() {
  // One shared object made on the first call, so every call returns the same pointer and looks can
  // be compared by address.
  static widgets::LayoutLook look = makeWebLook(12, 12);
  return &look;
}

// Made on the first call and returned from then on; UsesDialog16 compares a control's look with
// this pointer.
widgets::LayoutLook* Dialog16LookAndFeel() {
  if (!g_dialog16) g_dialog16 = new widgets::LayoutLook(makeWebLook(14, 16));
  return g_dialog16;
}

// Answers whether the dialog look exists without creating it, which calling Dialog16LookAndFeel
// would do.
bool Dialog16LookAndFeelExists() { return g_dialog16 != nullptr; }

widgets::LayoutLook* ItemLookAndFeel() {
  // Item look for controls placed under the default look.
  static widgets::LayoutLook look = makeCxLook(12, 12);
  return &look;
}

widgets::LayoutLook* Dialog16ItemLookAndFeel() {
  // Item look for controls placed under the 16-point dialog look.
  static widgets::LayoutLook look = makeCxLook(14, 16);
  return &look;
}

// These two dates bound every date editor made here.
QDate MaxEditDate() { return QDate(2099, 12, 31); }
QDate MinEditDate() { return QDate(1899, 12, 31); }

// Made once with no owner on the first call. A field showing it is checked at 1 and unchecked at
// 0, Delete clears it, and a null value is not drawn grayed.
TevEditRepositoryCheckBoxItem* CheckBoxRepositoryItem() {
  static TevEditRepositoryCheckBoxItem* item = [] {
    auto* it = new TevEditRepositoryCheckBoxItem(nullptr);
    it->Properties.centered = false;
    it->Properties.clearWithDelete = true;
    it->Properties.nullShowsGrayed = false;
    it->Properties.valueChecked = 1;
    it->Properties.valueUnchecked = 0;
    return it;
  }();
  return item;
}

// Parsing goes through TStringList's comma-text rules, not a plain split on commas.
QStringList SplitCommaText(const QString& aText) {
  TStringList list;
  list.SetCommaText(aText);
  return list.ToStringList();
}

namespace {
// A fixed-list combo item owned by AOwner whose drop-down shows at most 30 rows: 45 items give 30
// rows and 5 give 5. AllowClear lets Backspace clear the value.
TevEditRepositoryComboBoxItem* newComboItem(QObject* AOwner, const QStringList& items, bool AllowClear) {
  auto* it = new TevEditRepositoryComboBoxItem(AOwner);
  it->Properties.items = items;
  it->Properties.listStyle = widgets::ListStyle::FixedList;
  it->Properties.dropDownRows = std::min<int>(static_cast<int>(items.size()), 30);
  it->Properties.clearWithBackspace = AllowClear;
  return it;
}
}  // namespace

TevEditRepositoryComboBoxItem* NewComboRepositoryFromText(QObject* AOwner, const QString& aText,
                                                          bool AllowClear) {
  return newComboItem(AOwner, SplitCommaText(aText), AllowClear);
}

TevEditRepositoryComboBoxItem* NewComboRepositoryFromArray(QObject* AOwner, const QStringList& aArr,
                                                           bool AllowClear) {
  return newComboItem(AOwner, aArr, AllowClear);
}

// ---------------------------------------------------------------------------------------
// Buttons and wrappers

void TevButton::EnsureDropDownMenu() {
  // Later calls find the menu and return, so the button widens by 10 pixels only the first time.
  if (dropDownMenu()) return;
  auto* menu = new QMenu(this);
  setDropDownMenu(menu);
  resize(width() + 10, height());
}

// The menu is parented to the button and made on the first add.
void TevButton::AddDropDownButton(QAction* aAction) {
  EnsureDropDownMenu();
  dropDownMenu()->addAction(aAction);
}

void TevButton::AddDropDownSeparator() {
  EnsureDropDownMenu();
  dropDownMenu()->addSeparator();
}

void TevButton::HintMessage(const QString& cMsg) { setToolTip(cMsg); }

// Appends to any items already there; the drop-down shows as many rows as there are items, with no
// cap of 30 as in newComboItem.
void TevComboBox::LoadComboBox(const QStringList& aArr, bool AllowClear) {
  setListStyle(widgets::ListStyle::FixedList);
  setDropDownRows(static_cast<int>(aArr.size()));
  addItems(aArr);
  if (AllowClear) setClearWithBackspace(true);
}

void TevComboBox::LoadFromDataSet(QAbstractItemModel* aModel, int aColumn, bool AllowClear) {
  // A null model throws before any item is added.
  if (!aModel) throw std::runtime_error("Dataset not in browse or edit mode");
  const int rows = aModel->rowCount();
  // Takes the text of column aColumn from every row of the model.
  for (int r = 0; r < rows; ++r) addItem(aModel->index(r, aColumn).data().toString());
  if (AllowClear) setClearWithBackspace(true);
  setListStyle(widgets::ListStyle::FixedList);
  setDropDownRows(rows);
}

QString TevImageComboBox::GetKey() const {
  const QVariant v = editValue();
  // A null edit value gives an empty key rather than the text of a null variant.
  return v.isNull() ? QString() : v.toString();
}

// The label does not size itself to its text.
TevLookupLabel::TevLookupLabel(QWidget* parent) : TevLabel(parent) { setAutoSize(false); }

void TevLookupLabel::SetLookupComboBox(widgets::LookupComboBox* aEdit) {
  // The earlier box's connection is dropped first, so only one combo box drives the label.
  if (FLookupComboBox) disconnect(FConn);
  FLookupComboBox = aEdit;
  if (aEdit) FConn = connect(aEdit, &widgets::LookupComboBox::changed, this, &TevLookupLabel::LookupChanged);
  // Refreshes at once from the new box, or empties the label when aEdit is null.
  LookupChanged();
}

// Shows list column xIndex only when the box's edit value is one of the list's keys; with no box,
// empty key text or an unmatched value, the label is empty.
void TevLookupLabel::LookupChanged() {
  if (!FLookupComboBox || FLookupComboBox->keyText().isEmpty()) {
    setText(QString());
    return;
  }
  const QVariant v = FLookupComboBox->listValue(xIndex);
  setText(FLookupComboBox->findKey(FLookupComboBox->editValue()) >= 0 ? v.toString() : QString());
}

// Starts at 97 by 17 pixels.
TevTempCheckBox::TevTempCheckBox(QWidget* parent) : QCheckBox(parent) { resize(97, 17); }

// ---------------------------------------------------------------------------------------
// TevLayoutItem

TevLayoutItem::TevLayoutItem(TevLayoutGroup* aGroup) : widgets::LayoutItem(aGroup) {}

// Sets the caption and its horizontal alignment in one call.
void TevLayoutItem::CaptionAlignHorz(const QString& aCaption, widgets::AlignH aAlignHoz) {
  setCaption(aCaption);
  setCaptionAlignHorz(aAlignHoz);
}

// Sets the caption and where it sits relative to the control.
void TevLayoutItem::CaptionLayout(const QString& aCaption, widgets::CaptionPos aLayout) {
  setCaption(aCaption);
  setCaptionLayout(aLayout);
}

void TevLayoutItem::Layout(widgets::CaptionPos aLayout) { setCaptionLayout(aLayout); }

// ---------------------------------------------------------------------------------------
// TevLayoutGroup

TevLayoutGroup::TevLayoutGroup(TevLayoutGroup* aParent) : widgets::LayoutGroup(aParent) {}

// Root-group constructor; TevLayOutControl's constructor makes one.
TevLayoutGroup::TevLayoutGroup(TevLayOutControl* aRootOf) : widgets::LayoutGroup(aRootOf) {}

// Null when the container is a layout control of another class; RequireLayOutControl turns that
// into an exception.
TevLayOutControl* TevLayoutGroup::LayOutControl() const { return qobject_cast<TevLayOutControl*>(container()); }

// Parent widget of every control the factories make.
QWidget* TevLayoutGroup::Host() const { return container(); }

TevLayOutControl* TevLayoutGroup::RequireLayOutControl() const {
  TevLayOutControl* lc = LayOutControl();
  if (!lc) throw std::runtime_error("Invalid class typecast");
  return lc;
}

bool TevLayoutGroup::UsesDialog16() const {
  const widgets::LayoutControl* lc = container();
  // The existence check comes before Dialog16LookAndFeel is called, so this query never creates
  // the dialog look; it is true only when the container's look is that object.
  return lc && Dialog16LookAndFeelExists() && lc->look() == Dialog16LookAndFeel();
}

const widgets::LayoutLook* TevLayoutGroup::GroupLook() const {
  // Sub-groups and groups made from here take this choice, so the dialog look passes down the
  // tree.
  return UsesDialog16() ? Dialog16LookAndFeel() : DefaultLayoutLookAndFeel();
}

void TevLayoutGroup::SetCaption(const QString& aCaption) {
  // A caption shows a hidden group and gives it a border; an empty caption removes the border but
  // leaves visibility as it was.
  if (!aCaption.isEmpty() && !visible()) setVisible(true);
  setShowBorder(!aCaption.isEmpty());
  setCaption(aCaption);
}

TevLayoutItem* TevLayoutGroup::NewLayoutItem(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             const QString& aCaption) {
  auto* it = new TevLayoutItem(this);
  it->setAlignVert(aVert);
  it->setAlignHorz(aHorz);
  // The caption is set only when one is given, so an empty string keeps the item's default.
  if (!aCaption.isEmpty()) it->setCaption(aCaption);
  return it;
}

TevLayoutItem* TevLayoutGroup::NewControl(widgets::AlignV aVert, widgets::AlignH aHorz, QWidget* aControl,
                                          const QString& aCaption) {
  TevLayoutItem* it = NewLayoutItem(aVert, aHorz, aCaption);
  it->setControl(aControl);
  // Single controls get the dialog item look under the dialog look, otherwise the normal item
  // look.
  it->setLook(UsesDialog16() ? Dialog16ItemLookAndFeel() : ItemLookAndFeel());
  return it;
}

TevLayoutItem* TevLayoutGroup::NewLayoutCaption(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                const QString& aCaption) {
  return NewLayoutItem(aVert, aHorz, aCaption);
}

TevLayoutGroup* TevLayoutGroup::NewSubGroup(widgets::AlignV aVert, widgets::AlignH aHorz,
                                            const QString& aCaption, bool AllowExpand) {
  // The sub-group starts in this group and takes the look chosen by GroupLook.
  auto* g = new TevLayoutGroup(this);
  g->setLook(GroupLook());
  g->SetCaption(aCaption);
  g->setAlignVert(aVert);
  g->setAlignHorz(aHorz);
  if (AllowExpand) g->setShowExpandButton(true);
  return g;
}

TevLayoutGroup* TevLayoutGroup::NewSubHoriGroup(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                const QString& aCaption, bool AllowExpand) {
  TevLayoutGroup* g = NewSubGroup(aVert, aHorz, aCaption, AllowExpand);
  g->setDirection(widgets::LayoutDirection::Horizontal);
  return g;
}

// Adds a splitter item to this group.
widgets::LayoutSplitterItem* TevLayoutGroup::NewSpliterItem() { return new widgets::LayoutSplitterItem(this); }

// Shows a 32-pixel expand button; IsExpand gives the starting state.
void TevLayoutGroup::Show32ExpandButton(bool IsExpand) {
  setShowExpandButton(true);
  setExpandButtonSize(32);
  setExpanded(IsExpand);
}

TevButton* TevLayoutGroup::NewButton(ui::Action* aAction, widgets::AlignH aHorz, widgets::AlignV aVert) {
  auto* b = new TevButton(Host());
  // Ampersands are dropped and bytes counted, so "&Save" gives 4.
  const int n = ansiLength(withoutAmpersands(aAction ? aAction->text() : QString()));
  if (UsesDialog16()) {
    // The width grows to fit the caption but never shrinks: 4 bytes give max(width, 54) and height
    // 26 here, or max(width, 42) in the normal branch.
    b->resize(std::max(b->width(), n * 11 + 10), 26);
  } else {
    b->resize(std::max(b->width(), n * 8 + 10), b->height());
  }
  b->setAction(aAction);
  // The button keeps its layout item so callers can reach its caption and alignment.
  b->LayoutItem = NewControl(aVert, aHorz, b, QString());
  return b;
}

// For 10 characters this gives 106 pixels normally and 120 under the dialog look.
int TevLayoutGroup::EditWidth(int nChars) const { return UsesDialog16() ? nChars * 12 : nChars * 8 + 26; }

int TevLayoutGroup::EditHeight() const { return UsesDialog16() ? 26 : 21; }

// Throws when the group is not in a TevLayOutControl; with no DataSource or no field the editor
// stays unbound without error.
void TevLayoutGroup::Bind(widgets::Editor* aEditor, widgets::BoundField* oCol) {
  TevLayOutControl* lc = RequireLayOutControl();
  if (lc->DataSource && oCol) aEditor->bindField(lc->DataSource, oCol->fieldName());
}

// Unbound factories ---------------------------------------------------------------------

TevLabel* TevLayoutGroup::NewLabel(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                   int nWidth, int nHeight) {
  auto* l = new TevLabel(Host());
  // nWidth counts characters, so 10 gives 86 pixels; 0 keeps the default width.
  if (nWidth > 0) l->resize(nWidth * 8 + 6, l->height());
  if (nHeight != 0) l->resize(l->width(), nHeight);
  l->setText(aCaption);
  l->setTransparent(true);
  // The label sizes itself to its text only when no width is given and it does not fill
  // horizontally.
  l->setAutoSize(nWidth == 0 && aHorz != ahClient);
  widgets::AlignH h = aHorz;
  if (l->autoSize() && aHorz == ahClient) {
    l->setWordWrap(true);
    h = ahLeft;
  }
  return Place(l, aVert, h, QString());
}

TevLabel* TevLayoutGroup::NewLabelBlue(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                       int nWidth, int nHeight) {
  TevLabel* l = NewLabel(aVert, aHorz, aCaption, nWidth, nHeight);
  widgets::setTextColor(l, clBlue);
  return l;
}

TevLabel* TevLayoutGroup::NewLabelRed(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                      int nWidth, int nHeight) {
  TevLabel* l = NewLabel(aVert, aHorz, aCaption, nWidth, nHeight);
  widgets::setTextColor(l, clRed);
  return l;
}

TevLabel* TevLayoutGroup::NewBorderLabel(widgets::AlignV aVert, widgets::AlignH aHorz,
                                         const QString& aCaption, int nWidth, int nHeight) {
  // Unlike NewLabel, nWidth and nHeight here are pixels; the text wraps and is centred on
  // clSkyBlue.
  auto* l = new TevLabel(Host());
  l->setAutoSize(false);
  if (nWidth > 0) l->resize(nWidth, l->height());
  if (nHeight > 0) l->resize(l->width(), nHeight);
  l->setText(aCaption);
  widgets::setEditorColor(l, clSkyBlue);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  return Place(l, aVert, aHorz, QString());
}

TevTextEdit* TevLayoutGroup::NewStaticLabel(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCap,
                                            const QString& aText) {
  auto* e = new TevTextEdit(Host());
  const bool large = UsesDialog16();
  const int n = ansiLength(aText);
  // The width follows the text's byte count: "ABC" gives 30 pixels, or 39 with height 26 under the
  // dialog look.
  e->resize(large ? n * 11 + 6 : n * 8 + 6, large ? 26 : e->height());
  makeStaticLook(e, large);
  e->setText(aText);
  return Place(e, aVert, aHorz, aCap);
}

TevTextEdit* TevLayoutGroup::NewTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                         int nWidth) {
  auto* e = new TevTextEdit(Host());
  // nWidth counts characters; 0 keeps the default width.
  if (nWidth > 0) e->resize(nWidth * 8 + 6, e->height());
  return Place(e, aVert, aHorz, aCaption);
}

TevTextEdit* TevLayoutGroup::NewUpperCaseTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                  const QString& aCaption, int nWidth) {
  TevTextEdit* e = NewTextEdit(aVert, aHorz, aCaption, nWidth);
  e->setCharCase(widgets::CharCase::Upper);
  return e;
}

TevTextEdit* TevLayoutGroup::NewPasswordEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             const QString& aCaption, int nWidth) {
  TevTextEdit* e = NewTextEdit(aVert, aHorz, aCaption, nWidth);
  e->setPassword(true);
  return e;
}

TevMemoEdit* TevLayoutGroup::NewMemoEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption) {
  auto* m = new TevMemoEdit(Host());
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With a caption, the memo fills a sub-group that carries the caption; the memo is returned in
  // both branches.
  if (!aCaption.isEmpty()) {
    TevLayoutGroup* g = NewSubGroup(aVert, aHorz, aCaption, false);
    return g->Place(m, avClient, ahClient, QString());
  }
  return Place(m, aVert, aHorz, QString());
}

TevSpinEdit* TevLayoutGroup::NewSpinEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                         int nWidth) {
  auto* e = new TevSpinEdit(Host());
  // 10 characters give 106 pixels, and the value is right-aligned.
  if (nWidth > 0) e->resize(nWidth * 8 + 26, e->height());
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return Place(e, aVert, aHorz, aCaption);
}

TevButtonEdit* TevLayoutGroup::NewButtonEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             const QString& aCaption, int nWidth) {
  auto* e = new TevButtonEdit(Host());
  if (nWidth > 0) e->resize(nWidth * 8 + 26, e->height());
  return Place(e, aVert, aHorz, aCaption);
}

TevDateEdit* TevLayoutGroup::NewDateEdit(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption) {
  auto* e = new TevDateEdit(Host());
  // A fixed 106 pixels, under either look.
  e->resize(106, e->height());
  e->setDateRange(MinEditDate(), MaxEditDate());
  return Place(e, aVert, aHorz, aCaption);
}

TevTimeEdit* TevLayoutGroup::NewTimeEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                         widgets::TimeFormat aTimeFormat) {
  auto* e = new TevTimeEdit(Host());
  // 90 pixels for tfHourMinSec, 66 for tfHourMin and 42 for any other format.
  const int w = aTimeFormat == tfHourMinSec ? 90 : aTimeFormat == tfHourMin ? 66 : 42;
  e->resize(w, e->height());
  e->setTimeFormat(aTimeFormat);
  return Place(e, aVert, aHorz, QString());
}

TevComboBox* TevLayoutGroup::NewComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                         int nWidth) {
  auto* c = new TevComboBox(Host());
  const bool large = UsesDialog16();
  // 10 characters give 106 pixels, or 136 with height 26 under the dialog look.
  if (nWidth > 0) c->resize(large ? nWidth * 11 + 26 : nWidth * 8 + 26, c->height());
  if (large) c->resize(c->width(), 26);
  c->setListStyle(lsEditList);
  return Place(c, aVert, aHorz, aCaption);
}

TevComboBox* TevLayoutGroup::NewComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                         int nWidth, const QStringList& aArr, bool AllowClear) {
  TevComboBox* c = NewComboBox(aVert, aHorz, aCaption, nWidth);
  // The repository item is parented to the combo box, which then takes its Properties.
  c->setProperties(NewComboRepositoryFromArray(c, aArr, AllowClear)->Properties);
  return c;
}

TevComboBox* TevLayoutGroup::NewComboBox(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                         int nWidth, const QString& cItem) {
  TevComboBox* c = NewComboBox(aVert, aHorz, aCaption, nWidth);
  // The item list comes from comma text, and Backspace does not clear the value.
  c->setProperties(NewComboRepositoryFromText(c, cItem, false)->Properties);
  return c;
}

TevImageComboBox* TevLayoutGroup::NewImageComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                   const QString& aCaption, int nWidth) {
  auto* c = new TevImageComboBox(Host());
  if (nWidth > 0) c->resize(nWidth * 8 + 26, c->height());
  c->setClearWithBackspace(true);
  return Place(c, aVert, aHorz, aCaption);
}

TevLookupComboBox* TevLayoutGroup::NewLookupComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                     const QString& aCaption, int nWidth) {
  auto* c = new TevLookupComboBox(Host());
  // The width is set even for nWidth 0, which gives 26 pixels.
  c->resize(nWidth * 8 + 26, c->height());
  return Place(c, aVert, aHorz, aCaption);
}

TevLookupLabel* TevLayoutGroup::NewLookupLabel(widgets::AlignV aVert, widgets::AlignH aHorz,
                                               widgets::LookupComboBox* aEdit, int aIndex) {
  auto* l = new TevLookupLabel(Host());
  const widgets::LookupProperties& p = aEdit->properties();
  // Width comes from that list column's width in characters; an index outside the list keeps the
  // default width.
  if (aIndex >= 0 && aIndex < p.listWidths.size()) l->resize(p.listWidths[aIndex] * 8 + 6, l->height());
  l->setAutoSize(false);
  l->setTransparent(true);
  // The list column the label shows; LookupChanged reads it.
  l->xIndex = aIndex;
  l->SetLookupComboBox(aEdit);
  // The label goes with the combo box it follows.
  QObject::connect(aEdit, &QObject::destroyed, l, &QObject::deleteLater);
  return Place(l, aVert, aHorz, QString());
}

TevCheckComboBox* TevLayoutGroup::NewCheckComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                   const QString& aCaption,
                                                   TevEditRepositoryCheckComboBoxItem* aRepository) {
  auto* c = new TevCheckComboBox(Host());
  // Items "A" and "BB" count 3 bytes and 2 items, giving 8 × (3 + 2) + 16 = 56 pixels; a filling
  // box or a null repository keeps the default width.
  if (aRepository) {
    c->setProperties(aRepository->Properties);
    if (aHorz != ahClient) {
      int bytes = 0;
      for (const QString& s : aRepository->Properties.items) bytes += ansiLength(s);
      c->resize(8 * (bytes + static_cast<int>(aRepository->Properties.items.size())) + 16, c->height());
    }
  }
  return Place(c, aVert, aHorz, aCaption);
}

TevCheckListBox* TevLayoutGroup::NewCheckListBox(widgets::AlignV aVert, widgets::AlignH aHorz) {
  return Place(new TevCheckListBox(Host()), aVert, aHorz, QString());
}

TevListBox* TevLayoutGroup::NewListBox(widgets::AlignV aVert, widgets::AlignH aHorz) {
  return Place(new TevListBox(Host()), aVert, aHorz, QString());
}

TevListView* TevLayoutGroup::NewListView(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                         int /*nWidth: the list view keeps its fixed size*/) {
  auto* v = new TevListView(Host());
  v->resize(500, 200);
  return Place(v, aVert, aHorz, aCaption);
}

TevRadioGroup* TevLayoutGroup::NewRadioGroup(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             const QString& aCaption) {
  auto* r = new TevRadioGroup(Host());
  // The caption becomes the radio group's own title, not a layout caption.
  r->setTitle(aCaption);
  return Place(r, aVert, aHorz, QString());
}

TevRadioButton* TevLayoutGroup::NewRadioButton(widgets::AlignV aVert, widgets::AlignH aHorz,
                                               const QString& aCaption) {
  auto* r = new TevRadioButton(Host());
  r->setText(aCaption);
  return Place(r, aVert, aHorz, QString());
}

TevCheckBox* TevLayoutGroup::NewCheckBox(const QString& aCaption, widgets::AlignH aHorz, widgets::AlignV aVert) {
  auto* c = new TevCheckBox(Host());
  const bool large = UsesDialog16();
  const int n = ansiLength(aCaption);
  // Width from the caption's bytes: "Yes" gives 50 pixels, or 59 with height 26 under the dialog
  // look.
  c->resize(large ? n * 11 + 26 : n * 8 + 26, large ? 26 : c->height());
  c->setText(aCaption);
  c->setTransparent(true);
  return Place(c, aVert, aHorz, QString());
}

TevTempCheckBox* TevLayoutGroup::NewTempCheckBox(const QString& aCaption, widgets::AlignH aHorz) {
  auto* c = new TevTempCheckBox(Host());
  const bool large = UsesDialog16();
  // Counts characters, not bytes, at 16 or 22 pixels each: "OK" gives 58, or 70 under the dialog
  // look.
  const int n = static_cast<int>(aCaption.size());
  c->resize(large ? n * 22 + 26 : n * 16 + 26, large ? 26 : c->height());
  c->setText(aCaption);
  return Place(c, avTop, aHorz, QString());
}

TevKeyCheckBox* TevLayoutGroup::NewKeyCheckBox(const QString& aKey, const QString& aCaption) {
  auto* c = new TevKeyCheckBox(Host());
  c->resize(static_cast<int>(aCaption.size()) * 16 + 26, c->height());
  c->setText(aCaption);
  // The key stays on the box for the caller; the box is placed at the top left.
  c->Key = aKey;
  return Place(c, avTop, ahLeft, QString());
}

TevImageEdit* TevLayoutGroup::NewImage(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                       int nWidth) {
  auto* i = new TevImageEdit(Host());
  // nWidth is in pixels here.
  if (nWidth > 0) i->resize(nWidth, i->height());
  Place(i, aVert, aHorz, QString());
  if (!Caption().isEmpty()) i->LayoutItem->CaptionLayout(aCaption, clTop);
  return i;
}

TevHyperLink* TevLayoutGroup::NewHyperLink(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption,
                                           int nWidth) {
  auto* h = new TevHyperLink(Host());
  h->setText(aCaption);
  // The width is nWidth pixels, or the text's size hint when nWidth is 0 or less.
  if (nWidth > 0)
    h->resize(nWidth, h->height());
  else
    h->resize(h->sizeHint().width(), h->height());
  widgets::setEditorColor(h, clCream);
  h->setAutoFillBackground(false);  // transparent
  return Place(h, aVert, aHorz, QString());
}

TevProgressBar* TevLayoutGroup::NewProgressBar(widgets::AlignV aVert, widgets::AlignH aHorz) {
  return Place(new TevProgressBar(Host()), aVert, aHorz, QString());
}

TevPageControl* TevLayoutGroup::NewPageControl(widgets::AlignV aVert, widgets::AlignH aHorz) {
  auto* pc = new TevPageControl(Host());
  // Added as an item through NewControl, which also gives it the item look.
  NewControl(aVert, aHorz, pc, QString());
  return pc;
}

// Data-bound factories ------------------------------------------------------------------

TevDBTextEdit* TevLayoutGroup::NewDBTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol) {
  // The bound factories check for a TevLayOutControl first, so a group outside one throws before
  // any widget is made.
  RequireLayOutControl();
  auto* e = new TevDBTextEdit(Host());
  const bool large = UsesDialog16();
  const int dw = oCol->displayWidth();
  // A display width of 10 gives 86 pixels, or 116 with height 26 under the dialog look; the
  // field's display label becomes the caption.
  e->resize(large ? dw * 11 + 6 : dw * 8 + 6, large ? 26 : e->height());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBTextEdit* TevLayoutGroup::NewDBUpperCaseTextEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                      widgets::BoundField* oCol) {
  TevDBTextEdit* e = NewDBTextEdit(aVert, aHorz, oCol);
  e->setCharCase(widgets::CharCase::Upper);
  return e;
}

TevDBMaskEdit* TevLayoutGroup::NewDBMasktEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                              widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBMaskEdit(Host());
  const bool large = UsesDialog16();
  const int dw = oCol->displayWidth();
  e->resize(large ? dw * 11 + 6 : dw * 8 + 6, large ? 26 : e->height());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBTextEdit* TevLayoutGroup::NewDBStaticText(widgets::AlignV aVert, widgets::AlignH aHorz,
                                               widgets::BoundField* oCol, bool aShowCaption) {
  RequireLayOutControl();
  auto* e = new TevDBTextEdit(Host());
  const bool large = UsesDialog16();
  const int dw = oCol->displayWidth();
  e->resize(large ? dw * 11 + 6 : dw * 8 + 6, large ? 26 : e->height());
  makeStaticLook(e, large);
  // Shows the field's display text read-only with the static look; the caption is set but shown
  // only when aShowCaption is true.
  e->setUseDisplayText(true);
  Bind(e, oCol);
  Place(e, aVert, aHorz, oCol->displayLabel());
  e->LayoutItem->setShowCaption(aShowCaption);
  return e;
}

TevDBLabel* TevLayoutGroup::NewDBLabel(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                                       bool ShowCaption) {
  RequireLayOutControl();
  auto* l = new TevDBLabel(Host());
  l->setAutoSize(false);
  // Sized for one more character than the field shows: display width 10 gives EditWidth(11), which
  // is 114 pixels, or 132 under the dialog look.
  l->resize(EditWidth(oCol->displayWidth() + 1), EditHeight());
  widgets::setEditorColor(l, DefaultLayoutLookAndFeel()->groupColor);
  // Wraps only when the label fills both ways.
  if (aVert == avClient && aHorz == ahClient) l->setWordWrap(true);
  l->setUseDisplayText(true);
  Bind(l, oCol);
  return Place(l, aVert, aHorz, ShowCaption ? oCol->displayLabel() : QString());
}

TevDBMemoEdit* TevLayoutGroup::NewDBMemoEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol, bool aShowCaption) {
  RequireLayOutControl();
  auto* m = new TevDBMemoEdit(Host());
  m->resize(oCol->displayWidth() * 8 + 6, m->height());
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Bind(m, oCol);
  if (aShowCaption) {
    // The caption goes on a sub-group that is expandable unless the memo fills vertically.
    TevLayoutGroup* g = NewSubGroup(aVert, aHorz, oCol->displayLabel(), aVert != avClient);
    return g->Place(m, avClient, ahClient, QString());
  }
  return Place(m, aVert, aHorz, QString());
}

TevDBMemoEdit* TevLayoutGroup::NewDBStaticMemo(widgets::AlignV aVert, widgets::AlignH aHorz,
                                               widgets::BoundField* oCol, bool aIsAutoExpand, bool aIsExpanded) {
  // A transparent, read-only memo always placed inside a sub-group captioned with the field's
  // label; the expand button appears only with aIsAutoExpand, starting in the aIsExpanded state.
  RequireLayOutControl();
  auto* m = new TevDBMemoEdit(Host());
  m->resize(oCol->displayWidth() * 8 + 26, m->height());
  m->setReadOnly(true);
  m->setFocusPolicy(Qt::ClickFocus);
  m->setBorderless(true);
  m->setAutoFillBackground(false);
  QPalette pal = m->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  m->setPalette(pal);
  m->viewport()->setAutoFillBackground(false);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Bind(m, oCol);
  TevLayoutGroup* g = NewSubGroup(aVert, aHorz, oCol->displayLabel(), false);
  g->Place(m, aVert, aHorz, QString());
  if (aIsAutoExpand) {
    g->setShowExpandButton(true);
    g->setExpanded(aIsExpanded);
  }
  return m;
}

TevDBSpinEdit* TevLayoutGroup::NewDBSpinEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBSpinEdit(Host());
  e->resize(oCol->displayWidth() * 8 + 26, e->height());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBButtonEdit* TevLayoutGroup::NewDBButtonEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                 widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBButtonEdit(Host());
  e->resize(oCol->displayWidth() * 8 + 26, e->height());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBImageComboBox* TevLayoutGroup::NewDBImageComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                       widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBImageComboBox(Host());
  e->resize(oCol->displayWidth() * 8 + 26, e->height());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBCheckListBox* TevLayoutGroup::NewDBCheckListBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                     widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBCheckListBox(Host());
  e->resize(oCol->displayWidth() * 8 + 26, e->height());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBCheckComboBox* TevLayoutGroup::NewDBCheckComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                       widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBCheckComboBox(Host());
  // Keeps the default width and takes the field's label as caption.
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBImage* TevLayoutGroup::NewDBImage(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBImage(Host());
  Bind(e, oCol);
  // Placed without a caption.
  return Place(e, aVert, aHorz, QString());
}

TevDBComboBox* TevLayoutGroup::NewDBComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBComboBox(Host());
  e->resize(oCol->displayWidth() * 8 + 26, e->height());
  e->setListStyle(lsEditList);
  e->setClearWithBackspace(true);
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBComboBox* TevLayoutGroup::NewDBComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol, const QStringList& aArr,
                                             bool AllowClear) {
  TevDBComboBox* e = NewDBComboBox(aVert, aHorz, oCol);
  // The repository item is parented to this group; reload is called after the new properties are
  // set.
  e->setProperties(NewComboRepositoryFromArray(this, aArr, AllowClear)->Properties);
  e->reload();
  return e;
}

TevDBComboBox* TevLayoutGroup::NewDBComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol, const QString& cItem) {
  TevDBComboBox* e = NewDBComboBox(aVert, aHorz, oCol);
  // Here the repository item is parented to the combo box, and Backspace does not clear the value.
  e->setProperties(NewComboRepositoryFromText(e, cItem, false)->Properties);
  e->reload();
  return e;
}

TevDBLookupComboBox* TevLayoutGroup::NewDBLookupComboBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                         widgets::BoundField* oCol,
                                                         widgets::BoundField* oColName) {
  RequireLayOutControl();
  auto* e = new TevDBLookupComboBox(Host());
  // The width comes from the field's size, not its display width: size 10 gives 106 pixels.
  e->resize(oCol->size() * 8 + 26, e->height());
  e->setClearWithBackspace(true);
  // When the field has a lookup model, the list uses its key column and list columns; otherwise
  // the box keeps its default properties.
  if (QAbstractItemModel* m = oCol->lookupModel()) {
    widgets::LookupProperties p;
    p.model = m;
    p.keyColumn = oCol->lookupKeyColumn();
    p.listColumns = oCol->lookupListColumns();
    e->setProperties(p);
  }
  Bind(e, oCol);
  Place(e, aVert, aHorz, oCol->displayLabel());
  // A caption-less static text bound to oColName follows the box.
  if (oColName) NewDBStaticText(aVert, aHorz, oColName, false);
  return e;
}

TevDBLookupComboBox* TevLayoutGroup::NewDBLookups(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                  widgets::BoundField* oCol1, widgets::BoundField* oCol2,
                                                  TevEditRepositoryLookupComboBoxItem* erLookup) {
  TevDBLookupComboBox* e = NewDBLookupComboBox(aVert, aHorz, oCol1, nullptr);
  // The box is bound to oCol1 but captioned with oCol2's label; a repository item replaces the
  // lookup properties, and a caption-less label bound to oCol2 follows.
  e->LayoutItem->setCaption(oCol2->displayLabel());
  if (erLookup) {
    e->setProperties(erLookup->Properties);
    e->reload();
  }
  NewDBLabel(aVert, aHorz, oCol2, false);
  return e;
}

TevDBCheckBox* TevLayoutGroup::NewDBCheckBox(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* c = new TevDBCheckBox(Host());
  const QString label = oCol->displayLabel();
  // Width from the label's characters: "Paid" gives 4 × 16 + 26 = 90 pixels.
  c->resize(static_cast<int>(label.size()) * 16 + 26, c->height());
  c->setText(label);
  c->setTransparent(true);
  widgets::CheckBoxProperties p = c->properties();
  p.centered = true;
  c->setProperties(p);
  // FMTBCD fields with precision 1 and size 0 take the repository's properties, so they check at 1
  // and uncheck at 0 and lose the centring set just above.
  if (oCol->kind() == widgets::FieldKind::FMTBCD && oCol->precision() == 1 && oCol->size() == 0)
    c->setProperties(CheckBoxRepositoryItem()->Properties);
  Bind(c, oCol);
  return Place(c, aVert, aHorz, QString());
}

TevDBDateEdit* TevLayoutGroup::NewDBDateEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol) {
  RequireLayOutControl();
  auto* e = new TevDBDateEdit(Host(), widgets::DateEdit::Kind::Date);
  // 136 pixels under the dialog look, else 106.
  e->resize(UsesDialog16() ? 136 : 106, e->height());
  e->setDateRange(MinEditDate(), MaxEditDate());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBDateTimeEdit* TevLayoutGroup::NewDBDateTimeEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                                     widgets::BoundField* oCol, widgets::TimeFormat aTimeFormat) {
  RequireLayOutControl();
  auto* e = new TevDBDateTimeEdit(Host(), widgets::DateEdit::Kind::DateTime);
  // 17 characters for tfHourMin and 20 otherwise: 162 or 186 pixels normally, 204 or 240 under the
  // dialog look.
  e->resize(EditWidth(aTimeFormat == tfHourMin ? 17 : 20), EditHeight());
  e->setDateRange(MinEditDate(), MaxEditDate());
  Bind(e, oCol);
  return Place(e, aVert, aHorz, oCol->displayLabel());
}

TevDBTimeEdit* TevLayoutGroup::NewDBTimeEdit(widgets::AlignV aVert, widgets::AlignH aHorz,
                                             widgets::BoundField* oCol, widgets::TimeFormat aTimeFormat,
                                             bool ShowCaption) {
  RequireLayOutControl();
  // This clears the display format on the field itself, so every control showing that field loses
  // it.
  if (oCol->kind() == widgets::FieldKind::SQLTimeStamp && !oCol->displayFormat().isEmpty())
    oCol->setDisplayFormat(QString());
  auto* e = new TevDBTimeEdit(Host());
  // 5 or 8 characters: 66 or 90 pixels normally.
  e->resize(EditWidth(aTimeFormat == tfHourMin ? 5 : 8), EditHeight());
  e->setTimeFormat(aTimeFormat);
  Bind(e, oCol);
  return Place(e, aVert, aHorz, ShowCaption ? oCol->displayLabel() : QString());
}

TevLabel* TevLayoutGroup::NewDBToLabel(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol,
                                       const QColor& aColor) {
  // Fixed at creation: the field's display text at this moment, padded by PadAnsiToWidth to the
  // larger of its size and display width, and not updated for later records.
  const QString text = PadAnsiToWidth(oCol->displayText(), std::max(oCol->size(), oCol->displayWidth()));
  TevLabel* l = NewLabel(aVert, aHorz, text, 0, 0);
  l->LayoutItem->setCaption(oCol->displayLabel());
  widgets::setTextColor(l, aColor);
  return l;
}

TevMemoEdit* TevLayoutGroup::NewDBToMemo(widgets::AlignV aVert, widgets::AlignH aHorz, widgets::BoundField* oCol) {
  // The memo gets the field's text once; it is read-only, blue and not bound.
  TevMemoEdit* m = NewMemoEdit(aVert, aHorz, oCol->displayLabel());
  m->setText(oCol->asString());
  m->setFocusPolicy(Qt::ClickFocus);
  m->setReadOnly(true);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  widgets::setTextColor(m, clBlue);
  return m;
}

// ---------------------------------------------------------------------------------------
// TevLayOutControl

TevLayOutControl::TevLayOutControl(QWidget* aOwner) : widgets::LayoutControl(aOwner, false) {
  // The root group is made here; NewGroup hangs groups under it.
  setRoot(new TevLayoutGroup(this));
}

TevLayOutControl* TevLayOutControl::CreateByOwner(QWidget* aWinColtrol) {
  // Two-phase creation, so AfterConstruction runs before the control is returned.
  return ui::create<TevLayOutControl>(aWinColtrol);
}

void TevLayOutControl::AfterConstruction() {
  // The default look is set first; with a parent the control fills it and is shown, otherwise it
  // is not shown here.
  setLook(DefaultLayoutLookAndFeel());
  if (parentWidget()) {
    ui::setAlign(this, ui::Align::Client);
    show();
  }
}

TevLayoutGroup* TevLayOutControl::Root() const { return static_cast<TevLayoutGroup*>(root()); }

TevLayoutGroup* TevLayOutControl::Group() {
  // Group and HeriGroup share FGroup: the first call decides vertical or horizontal, and later
  // calls of either return that group.
  if (!FGroup) FGroup = NewGroup(avClient, ahClient, QString());
  return FGroup;
}

TevLayoutGroup* TevLayOutControl::HeriGroup() {
  if (!FGroup) FGroup = NewHoriGroup(avClient, ahClient, QString());
  return FGroup;
}

TevLayoutGroup* TevLayOutControl::ButtonGroup() {
  if (!FButtonGroup) {
    // Built inside Group(), so with no group yet it makes a vertical one; setIndex(0) puts the
    // buttons first even when other items came earlier.
    FButtonGroup = Group()->NewSubHoriGroup(avTop, ahClient, QString(), false);
    FButtonGroup->setIndex(0);
  }
  return FButtonGroup;
}

TevLayoutGroup* TevLayOutControl::NewGroup(widgets::AlignV aVert, widgets::AlignH aHorz, const QString& aCaption) {
  auto* g = new TevLayoutGroup(Root());
  // Takes the root's look choice, so the group matches the dialog look when the control uses it.
  g->setLook(Root()->GroupLook());
  g->SetCaption(aCaption);
  g->setAlignVert(aVert);
  g->setAlignHorz(aHorz);
  return g;
}

TevLayoutGroup* TevLayOutControl::NewHoriGroup(widgets::AlignV aVert, widgets::AlignH aHorz,
                                               const QString& aCaption) {
  TevLayoutGroup* g = NewGroup(aVert, aHorz, aCaption);
  g->setDirection(widgets::LayoutDirection::Horizontal);
  return g;
}

TevLayoutGroup* TevLayOutControl::NewPageGroup(widgets::AlignV aVert, widgets::AlignH aHorz,
                                               const QString& aCaption) {
  auto* g = new TevLayoutGroup(Root());
  // Tabbed, and always given the default look, even under the dialog look.
  g->setDirection(widgets::LayoutDirection::Tabbed);
  g->setLook(DefaultLayoutLookAndFeel());
  g->SetCaption(aCaption);
  g->setAlignVert(aVert);
  g->setAlignHorz(aHorz);
  return g;
}

TevAction* TevLayOutControl::NewAction(const QString& aCaption, ui::NotifyEvent aExec, ui::NotifyEvent aUpd) {
  auto* a = new TevAction(aCaption, this);
  a->OnExecute = std::move(aExec);
  a->OnUpdate = std::move(aUpd);
  return a;
}

widgets::Splitter* TevLayOutControl::NewSpliter(int nMinSize) {
  // The splitter sits on the parent and takes the side of the control's edge alignment; it is
  // deleted along with the control.
  auto* s = new widgets::Splitter(parentWidget());
  s->setControl(this);
  if (nMinSize > 0) s->setMinSize(nMinSize);
  const ui::Align a = ui::alignOf(this);
  switch (a) {
    case ui::Align::Top:
    case ui::Align::Bottom:
    case ui::Align::Left:
    case ui::Align::Right:
      s->setSide(a);
      break;
    default:
      break;  // the splitter's own side
  }
  connect(this, &QObject::destroyed, s, &QObject::deleteLater);
  s->show();
  return s;
}

// Calling this creates the dialog look, and UsesDialog16 finds it once the control's look is set
// to it.
widgets::LayoutLook* TevLayOutControl::Dialog16Layout() { return Dialog16LookAndFeel(); }

// ---------------------------------------------------------------------------------------
// Page control

TevLayOutControl* TevTabSheet::NewLayOutControl() { return TevLayOutControl::CreateByOwner(this); }

TevPageControl::TevPageControl(QWidget* AOwner) : widgets::PageControl(AOwner) {}

TevPageControl* TevPageControl::CreateByOwner(QWidget* aWinColtrol) {
  // Not two-phase: the page control is aligned to fill its owner and shown right away.
  auto* pc = new TevPageControl(aWinColtrol);
  ui::setAlign(pc, ui::Align::Client);
  pc->show();
  return pc;
}

TevTabSheet* TevPageControl::NewTabSheet(const QString& aCaption) {
  auto* s = new TevTabSheet(this);
  s->setCaption(aCaption);
  // The sheet joins this page control's pages.
  s->setPageControl(this);
  return s;
}

TevLayOutControl* TevPageControl::NewLayOutControl(const QString& aCaption) {
  // A new tab sheet with a layout control filling it.
  return NewTabSheet(aCaption)->NewLayOutControl();
}

void TevPageControl::PageChanged() {
  // A negative FMaxActiveCloseIndex leaves the close buttons as they are; with 2, pages 0 and 1
  // show no close button and from page 2 on the active tab gets one.
  if (FMaxActiveCloseIndex < 0) return;
  setCloseButtonMode(activePageIndex() >= FMaxActiveCloseIndex ? widgets::CloseButtonMode::ActiveTab
                                                               : widgets::CloseButtonMode::None);
}
