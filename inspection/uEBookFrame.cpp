/*
 * Turns placed form-book element calls into Qt widgets. TEBookWidgetControler owns a TEBookFrame
 * page control whose tabs are TEBookSheet scroll boxes. Each NewPage adds a sheet, and AddControl
 * places controls on the last sheet's canvas. The editing controller makes editors tagged with
 * their editor number and writes every change back as a value line through EditorChanged; the
 * FShowing flag keeps values the controller shows itself from being written back. The viewing
 * controller makes labels only. The bordered controls paint a one-pixel outline over what their
 * base class draws, and font metrics are cached per font.
 */
#include "inspection/uEBookFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTabBar>
#include <QTextOption>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "inspection/uCCMActionEdit.h"
#include "platform/ui/Align.h"
#include "platform/ui/Fonts.h"

namespace {

// The name of the dynamic property under which each control made for an editor carries that
// editor's number.
const char* const kTagProperty = "ebookTag";

QColor rgb(unsigned aColor) { return QColor(static_cast<QRgb>(aColor)); }

void paintBorder(QWidget* w) {
  QPainter p(w);
  p.setPen(rgb(EBookBorderColor));
  p.setBrush(Qt::NoBrush);
  // Shrinking the rectangle by one pixel puts the outline on the widget's last row and column
  // instead of just outside them.
  p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

Qt::Alignment alignmentOf(TAlignment a, TTextLayout l) {
  // Values other than the ones tested fall back to left and top.
  Qt::Alignment h = Qt::AlignLeft;
  if (a == taRightJustify) h = Qt::AlignRight;
  if (a == taCenter) h = Qt::AlignHCenter;
  Qt::Alignment v = Qt::AlignTop;
  if (l == tlCenter) v = Qt::AlignVCenter;
  if (l == tlBottom) v = Qt::AlignBottom;
  return h | v;
}

// Whether the font database has the family (asked once per family).
bool HasFontFamily(const QString& family) {
  // The answer for each family is kept for the life of the process.
  static std::map<QString, bool> known;
  auto it = known.find(family);
  if (it == known.end()) it = known.emplace(family, QFontDatabase::hasFamily(family)).first;
  return it->second;
}

// The control on the canvas that w belongs to (w itself or an ancestor).
QWidget* controlOf(QWidget* w, const QWidget* canvas) {
  while (w && w->parentWidget() != canvas) w = w->parentWidget();
  // Null when w does not lie on the canvas.
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Presets

TevEditRepositoryTextItem* EBookTextItem() {
  // Each preset is created on first use and shared by every page for the rest of the process.
  static const std::unique_ptr<TevEditRepositoryTextItem> item(new TevEditRepositoryTextItem);
  return item.get();
}

TevEditRepositoryLabelItem* EBookLabelItem() {
  static const std::unique_ptr<TevEditRepositoryLabelItem> item(new TevEditRepositoryLabelItem);
  return item.get();
}

TevEditRepositoryCheckBoxItem* EBookCheckBoxItem() {
  static const std::unique_ptr<TevEditRepositoryCheckBoxItem> item([] {
    auto* it = new TevEditRepositoryCheckBoxItem;
    // A ticked box stores checkedValue() and an unticked one stores an empty value, which
    // WriteValue turns into removing the line.
    it->Properties.valueChecked = ebook::checkedValue();
    it->Properties.valueUnchecked = QString(QLatin1String(""));
    it->Properties.nullShowsGrayed = false;
    it->Properties.clearWithDelete = false;
    return it;
  }());
  return item.get();
}

int EBookTag(const QObject* aControl) {
  // A control with no tag gives 0, which EditorChanged and ReadLoad treat as "not an editor".
  return aControl ? aControl->property(kTagProperty).toInt() : 0;
}

void SetEBookTag(QObject* aControl, int aTag) {
  if (aControl) aControl->setProperty(kTagProperty, aTag);
}

QFont EBookQFont(const TEBookFont& aFont) {
  QFont f = ui::screenFont(aFont.Name, aFont.Size, (aFont.Styles & TEBookFont::fsBold) != 0);
  f.setItalic((aFont.Styles & TEBookFont::fsItalic) != 0);
  f.setUnderline((aFont.Styles & TEBookFont::fsUnderline) != 0);
  f.setStrikeOut((aFont.Styles & TEBookFont::fsStrikeOut) != 0);
  return f;
}

// ---------------------------------------------------------------------------------------
// Metrics

const TEBookFontMetrics::Entry& TEBookFontMetrics::Get(const TEBookFont& font) const {
  // The key is the font's name, size and styles. Each entry lives behind a unique_ptr, so
  // references returned from here stay valid as more fonts are cached.
  auto key = std::make_tuple(font.Name, font.Size, font.Styles);
  auto it = FCache.find(key);
  if (it == FCache.end()) {
    const QFont f = EBookQFont(font);
    it = FCache.emplace(std::move(key), std::make_unique<Entry>(Entry{f, QFontMetrics(f)})).first;
  }
  return *it->second;
}

int TEBookFontMetrics::TextWidth(const QString& text, const TEBookFont& font) const {
  return Get(font).metrics.horizontalAdvance(text);
}

int TEBookFontMetrics::TextHeight(const TEBookFont& font) const {
  return Get(font).metrics.height();
}

const QFont& TEBookFontMetrics::Font(const TEBookFont& font) const { return Get(font).font; }

const QFontMetrics& TEBookFontMetrics::FontMetrics(const TEBookFont& font) const {
  return Get(font).metrics;
}

// ---------------------------------------------------------------------------------------
// Controls

TEBookLabel::TEBookLabel(QWidget* parent) : TevLabel(parent) {
  // Plain text, so captions that contain markup characters show literally.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TEBookLabel::SetBordered(bool on) {
  FBordered = on;
  // The one-pixel margins keep the text off the border that paintEvent draws.
  setContentsMargins(on ? QMargins(1, 1, 1, 1) : QMargins());
  update();
}

void TEBookLabel::SetColor(const QColor& aColor) {
  QPalette p = palette();
  p.setColor(QPalette::Window, aColor);
  setPalette(p);
  // The Window colour only shows once the background is filled automatically.
  setAutoFillBackground(true);
}

void TEBookLabel::paintEvent(QPaintEvent* e) {
  TevLabel::paintEvent(e);
  if (FBordered) paintBorder(this);
}

TEBookTextEdit::TEBookTextEdit(QWidget* parent) : TevTextEdit(parent) {}

void TEBookTextEdit::paintEvent(QPaintEvent* e) {
  TevTextEdit::paintEvent(e);
  paintBorder(this);
}

TEBookButtonEdit::TEBookButtonEdit(QWidget* parent) : TevButtonEdit(parent) {}

void TEBookButtonEdit::paintEvent(QPaintEvent* e) {
  TevButtonEdit::paintEvent(e);
  paintBorder(this);
}

void TEBookButtonEdit::resizeEvent(QResizeEvent* e) {
  TevButtonEdit::resizeEvent(e);
  // The button sits inside the border: for a 100 x 25 editor it goes to x 81, y 1, with a size of
  // 18 x 23.
  button()->setGeometry(width() - 19, 1, 18, std::max(0, height() - 2));
}

TEBookComboBox::TEBookComboBox(QWidget* parent) : TevComboBox(parent) {
  // The wheel passing over the page gives no focus, so it changes no item on its way.
  setFocusPolicy(Qt::StrongFocus);
  PlaceEditField();
}

QStyleOptionComboBox TEBookComboBox::InsideOption() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Shrinking the option one pixel on every side makes the style draw the box inside the border.
  opt.rect = rect().adjusted(1, 1, -1, -1);
  return opt;
}

void TEBookComboBox::PlaceEditField() {
  // A combo box that is not editable has no edit field to place.
  if (!lineEdit()) return;
  const QStyleOptionComboBox opt = InsideOption();
  lineEdit()->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this));
}

bool TEBookComboBox::event(QEvent* e) {
  const bool done = TevComboBox::event(e);
  // QComboBox puts the edit field over the whole box on these: back inside the border.
  switch (e->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      PlaceEditField();
      break;
    default:
      break;
  }
  return done;
}

void TEBookComboBox::paintEvent(QPaintEvent*) {
  // The box as QComboBox draws it, inside the border.
  QStylePainter p(this);
  const QStyleOptionComboBox opt = InsideOption();
  // The whole rectangle is filled first, so the one-pixel ring under the border is never left
  // unpainted.
  p.fillRect(rect(), palette().brush(QPalette::Base));
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  // The style painter must end before paintBorder opens its own QPainter on the same widget.
  p.end();
  paintBorder(this);
}

TEBookMemo::TEBookMemo(QWidget* parent) : TevMemoEdit(parent) {
  // As with the combo box, the wheel passing over the memo gives it no focus.
  setFocusPolicy(Qt::StrongFocus);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette p = palette();
  // The Box frame draws in the WindowText colour, so the memo's outline matches the borders the
  // other controls paint.
  p.setColor(QPalette::WindowText, rgb(EBookBorderColor));
  setPalette(p);
}

QStringList TEBookMemo::Lines() const { return EBookMemoTextLines(toPlainText()); }

void TEBookMemo::SetLines(const QStringList& aLines) {
  QString text = aLines.join(QLatin1Char('\n'));
  // A last empty line needs its own line break, or it would not be there.
  if (!aLines.isEmpty() && aLines.last().isEmpty()) text += QLatin1Char('\n');
  setEditValue(text);
}

TEBookCheckBox::TEBookCheckBox(QWidget* parent) : TevCheckBox(parent) {}

// ---------------------------------------------------------------------------------------
// Scroll box, sheet, page control

TEBookScrollBox::TEBookScrollBox(QWidget* parent) : QScrollArea(parent), FCanvas(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  QPalette p = palette();
  p.setColor(QPalette::Window, rgb(EBookSheetColor));
  setPalette(p);
  setBackgroundRole(QPalette::Window);
  FCanvas->setAutoFillBackground(true);
  // The canvas stretches to the viewport. The minimum size set in AddControl makes the scroll bars
  // appear once the controls reach beyond it.
  setWidgetResizable(true);
  setWidget(FCanvas);
}

void TEBookScrollBox::AddControl(QWidget* aControl, const TEBookRect& aRect) {
  // The control is reparented only when it is not on the canvas already.
  if (aControl->parentWidget() != FCanvas) aControl->setParent(FCanvas);
  // A control added to a canvas on screen shows at once (unless hidden on purpose).
  if (FCanvas->isVisible() && !aControl->testAttribute(Qt::WA_WState_ExplicitShowHide))
    aControl->show();
  // Negative widths or heights are clamped to 0.
  aControl->setGeometry(aRect.Left, aRect.Top, std::max(0, aRect.Width), std::max(0, aRect.Height));
  // The extent only grows to the bottom-right corner of the furthest control: a control at (700,
  // 20) sized 80 x 25 makes it at least 780 x 45.
  const QSize reach(std::max(FExtent.width(), aRect.Left + aRect.Width),
                    std::max(FExtent.height(), aRect.Top + aRect.Height));
  if (reach != FExtent) {
    FExtent = reach;
    FCanvas->setMinimumSize(FExtent);
  }
  // Remembered for GetLastControll, which AttachActionEdit uses.
  FLast = aControl;
}

QList<QWidget*> TEBookScrollBox::Controls() const {
  // Only direct children are returned, so inner widgets such as a combo box's edit field are not.
  return FCanvas->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

TEBookSheet::TEBookSheet(QWidget* AOwner)
    : TevTabSheet(AOwner), FScrollBox(new TEBookScrollBox(this)) {
  ui::setAlign(FScrollBox, ui::Align::Client);
  // Catches wheel events over the empty parts of the canvas.
  FScrollBox->viewport()->installEventFilter(this);
}

void TEBookSheet::MouseWheelScroll(QObject*, Qt::KeyboardModifiers Shift, int WheelDelta,
                                   const QPoint&, bool& Handled) {
  // Each wheel event moves one page step, whatever its delta. Shift selects the horizontal bar.
  Handled = true;
  QScrollBar* bar = (Shift & Qt::ShiftModifier) ? FScrollBox->horizontalScrollBar()
                                                : FScrollBox->verticalScrollBar();
  // The bar moves and the box follows at once; no message is needed to end the scroll.
  bar->triggerAction(WheelDelta >= 0 ? QAbstractSlider::SliderPageStepSub
                                     : QAbstractSlider::SliderPageStepAdd);
}

void TEBookSheet::WatchWheel(QWidget* aControl) {
  aControl->installEventFilter(this);
  // A scroll-area control gets the wheel on its viewport, so the filter goes there too.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(aControl))
    area->viewport()->installEventFilter(this);
}

bool TEBookSheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return TevTabSheet::eventFilter(watched, event);
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && w != FScrollBox->viewport()) {
    QWidget* control = controlOf(w, FScrollBox->Canvas());
    // Returning false lets the focused control handle the wheel itself, so a memo or combo box in
    // use scrolls or changes as usual.
    if (control && control->hasFocus()) return false;  // the focused control takes it
  }
  auto* we = static_cast<QWheelEvent*>(event);
  const QPoint angle = we->angleDelta();
  // The vertical delta is used; the horizontal one only when the vertical is zero.
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  bool handled = false;
  MouseWheelScroll(watched, we->modifiers(), delta, we->position().toPoint(), handled);
  // A handled event is accepted and filtered out, so the control under the mouse never sees it.
  if (handled) event->accept();
  return handled;
}

TEBookFrame::TEBookFrame(TEBookControler* aControler)
    : TevPageControl(nullptr), FControler(aControler) {
  setDocumentMode(true);
  setTabBarAutoHide(true);
  // The page font, whatever the dialog the frame goes into: the controls of the page that
  // share it keep it from here (TEBookWidgetControler::TakeFont).
  setFont(EBookQFont(TEBookFont()));
}

TEBookFrame* TEBookFrame::CreateMe(TEBookControler* aControler) {
  // The frame is created without a parent; FillParent aligns it once it gets one.
  return new TEBookFrame(aControler);
}

TEBookSheet* TEBookFrame::Sheet(int i) const { return qobject_cast<TEBookSheet*>(widget(i)); }

TEBookScrollBox* TEBookFrame::ScrollBox() const {
  // The last sheet is where the most recent controls were added.
  TEBookSheet* last = count() > 0 ? Sheet(count() - 1) : nullptr;
  return last ? last->ScrollBox() : nullptr;
}

TEBookSheet* TEBookFrame::AddSheet() {
  const int n = count();
  // EBookShowTabs decides from the sheet count after this addition; document mode is off whenever
  // the tabs show.
  setDocumentMode(!EBookShowTabs(n + 1));
  tabBar()->setVisible(EBookShowTabs(n + 1));
  auto* sheet = new TEBookSheet(this);
  // The caption comes from the sheet's index, n.
  sheet->setCaption(EBookSheetCaption(n));
  sheet->setPageControl(this);
  return sheet;
}

bool TEBookFrame::event(QEvent* e) {
  const bool r = TevPageControl::event(e);
  // Each new parent gets the frame aligned to fill it, unless FillParent returns early.
  if (e->type() == QEvent::ParentChange) FillParent();
  return r;
}

void TEBookFrame::FillParent() {
  QWidget* p = parentWidget();
  // A layout control gives its controls their place itself.
  if (!p || qobject_cast<widgets::LayoutControl*>(p)) return;
  ui::setAlign(this, ui::Align::Client);
}

// ---------------------------------------------------------------------------------------
// Shared controller

TEBookWidgetControler::TEBookWidgetControler(const QString& aText, TEBookPlaceMode aMode)
    : TEBookPlacingControler(aText, aMode), FEBookFrame(TEBookFrame::CreateMe(nullptr)) {}

// Deleting the frame also deletes its sheets and every control on them.
TEBookWidgetControler::~TEBookWidgetControler() { DestroyFrame(); }

void TEBookWidgetControler::NewPage() {
  // Once the frame is gone, only the cursor is reset.
  if (FEBookFrame) FEBookFrame->AddSheet();
  TEBookControler::NewPage();
}

void TEBookWidgetControler::BeginLoad() {
  // Only a control on screen needs hiding while it fills; one without parent is not shown.
  if (FEBookFrame && FEBookFrame->parentWidget() && !FEBookFrame->isHidden()) {
    // FHiddenForLoad remembers that this load did the hiding, so EndLoad shows only what it hid
    // itself.
    FEBookFrame->hide();
    FHiddenForLoad = true;
  }
  // The first sheet is made here, so a page description needs no NewPage for its first page.
  NewPage();
}

void TEBookWidgetControler::EndLoad() {
  if (!FEBookFrame) return;
  // After the load the first page is the one shown, whichever page was added last.
  if (FEBookFrame->count() > 0) FEBookFrame->setCurrentIndex(0);
  if (FHiddenForLoad) {
    FHiddenForLoad = false;
    FEBookFrame->show();
  }
}

TEBookSheet* TEBookWidgetControler::CurrentSheet() const {
  if (!FEBookFrame) return nullptr;
  // n is the number of sheets the frame holds at this moment.
  const int n = FEBookFrame->count();
  // Elements laid out before any page start one, where the cursor stands.
  return n > 0 ? FEBookFrame->Sheet(n - 1) : FEBookFrame->AddSheet();
}

QWidget* TEBookWidgetControler::Canvas() const {
  TEBookSheet* sheet = CurrentSheet();
  return sheet ? sheet->ScrollBox()->Canvas() : nullptr;
}

// Once the frame is gone this deletes nothing.
void TEBookWidgetControler::DestroyFrame() { delete FEBookFrame.data(); }

void TEBookWidgetControler::TakeFont(QWidget* aControl) const {
  // Only where the font differs from the one it has from the page control: setting a font
  // costs a combo box most of the time it takes to make (it builds its pop-up list for it).
  const QFont& font = CurrentFont();
  if (aControl->font() != font) aControl->setFont(font);
}

void TEBookWidgetControler::AddControl(QWidget* aControl, const TEBookRect& aRect) {
  // MakeControl has already checked Canvas(), which makes a sheet if there is none, so a sheet
  // exists here.
  CurrentSheet()->ScrollBox()->AddControl(aControl, aRect);
}

// ---------------------------------------------------------------------------------------
// Editing controller

TEBookEdtControler::TEBookEdtControler(const QString& aText)
    : TEBookWidgetControler(aText, TEBookPlaceMode::Edit) {}

TEBookEdtControler::~TEBookEdtControler() {
  FShowing = true;  // nothing is written back while the editors go
  DestroyFrame();
}

void TEBookEdtControler::MakeControl(const TEBookElementCall& aCall) {
  if (!Canvas()) return;  // the page control went with its owner: nothing to show on
  const TEBookRect& r = aCall.Place.Rect;
  switch (aCall.Element) {
    case TEBookElement::LabelText: {
      auto* l = new TEBookLabel(Canvas());
      TakeFont(l);
      l->setWordWrap(true);
      l->setAlignment(alignmentOf(aCall.Alignment, aCall.TextLayout));
      // A transparent caption lets the sheet's colour show through.
      l->setTransparent(true);
      l->setText(aCall.Text);
      AddControl(l, r);
      return;
    }
    case TEBookElement::Border:
    case TEBookElement::BorderLabel: {
      auto* l = new TEBookLabel(Canvas());
      TakeFont(l);
      l->setWordWrap(EBookLabelItem()->WordWrap);
      l->setAlignment(EBookLabelItem()->Alignment);
      l->SetBordered(true);
      if (aCall.Element == TEBookElement::BorderLabel) {
        // A border label gets the caption colour; a plain border stays unfilled.
        l->SetColor(rgb(EBookCaptionColor));
        l->setText(aCall.Text);
      }
      AddControl(l, r);
      return;
    }
    case TEBookElement::FullEditText:
    case TEBookElement::EditText: {
      auto* e = new TEBookTextEdit(Canvas());
      // The tag is set first so EditorChanged can find the number. Connect comes after ShowValue,
      // so showing the stored value writes nothing back.
      SetEBookTag(e, aCall.Seq);
      TakeFont(e);
      e->setAlignment(EBookTextItem()->Alignment);
      ShowValue(e, aCall.Value);
      AddControl(e, r);
      Connect(e);
      return;
    }
    case TEBookElement::CheckBox: {
      auto* c = new TEBookCheckBox(Canvas());
      SetEBookTag(c, aCall.Seq);
      TakeFont(c);
      c->setText(aCall.Text);
      c->setTransparent(true);
      c->setProperties(EBookCheckBoxItem()->Properties);
      ShowValue(c, aCall.Value);
      AddControl(c, r);
      Connect(c);
      return;
    }
    case TEBookElement::ComboBox:
    case TEBookElement::StringComboBox: {
      auto* c = new TEBookComboBox(Canvas());
      SetEBookTag(c, aCall.Seq);
      TakeFont(c);
      const QStringList items = EBookComboItems(aCall.Text);
      FShowing = true;
      c->addItems(items);
      FShowing = false;
      // The drop-down list is as long as the item list, so it never needs a scroll bar.
      c->setDropDownRows(static_cast<int>(items.size()));
      c->setListStyle(aCall.Element == TEBookElement::ComboBox ? widgets::ListStyle::EditList
                                                                : widgets::ListStyle::EditFixedList);
      c->lineEdit()->setAlignment(Qt::AlignCenter);
      ShowValue(c, aCall.Value);
      AddControl(c, r);
      Connect(c);
      return;
    }
    case TEBookElement::Memo: {
      auto* m = new TEBookMemo(Canvas());  // the font of the page control, not the page font
      SetEBookTag(m, aCall.Seq);
      m->setTabChangesFocus(true);
      // EBookMemoCentred decides from the width. A centred memo gets no scroll bar; any other memo
      // always shows one.
      if (EBookMemoCentred(aCall.Width)) {
        QTextOption o = m->document()->defaultTextOption();
        o.setAlignment(Qt::AlignHCenter);
        m->document()->setDefaultTextOption(o);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      } else {
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      }
      ShowValue(m, aCall.Value);
      AddControl(m, r);
      // Watching the memo passes the wheel to the page while the memo has no focus.
      CurrentSheet()->WatchWheel(m);
      Connect(m);
      return;
    }
    case TEBookElement::ButtonEdit: {
      auto* e = new TEBookButtonEdit(Canvas());
      SetEBookTag(e, aCall.Seq);
      TakeFont(e);
      e->setAlignment(Qt::AlignCenter);
      ShowValue(e, aCall.Value);
      AddControl(e, r);
      Connect(e);
      return;
    }
  }
}

void TEBookEdtControler::Connect(QWidget* aEditor) {
  // Each connection uses the editor as its context object, so it ends when the editor is deleted.
  auto changed = [this, aEditor] { EditorChanged(aEditor); };
  if (auto* m = qobject_cast<TEBookMemo*>(aEditor)) {
    QObject::connect(m, &QPlainTextEdit::textChanged, m, changed);
  } else if (auto* c = qobject_cast<QComboBox*>(aEditor)) {
    QObject::connect(c, &QComboBox::currentTextChanged, c, changed);
    // Combo boxes are watched as well, so an unfocused one scrolls the page instead of changing
    // its item.
    CurrentSheet()->WatchWheel(c);
  } else if (auto* e = qobject_cast<QLineEdit*>(aEditor)) {
    QObject::connect(e, &QLineEdit::textChanged, e, changed);
  } else if (auto* b = qobject_cast<QCheckBox*>(aEditor)) {
    QObject::connect(b, &QCheckBox::toggled, b, changed);
  }
}

void TEBookEdtControler::ShowValue(QWidget* aEditor, const QString& aValue) {
  // The old flag is restored rather than cleared, so a call made while something else is already
  // showing keeps that call's protection.
  const bool was = FShowing;
  FShowing = true;
  if (auto* m = qobject_cast<TEBookMemo*>(aEditor))
    m->SetLines(EBookMemoLines(aValue));
  else if (auto* e = dynamic_cast<widgets::Editor*>(aEditor))
    e->setEditValue(aValue);
  FShowing = was;
}

void TEBookEdtControler::EditorChanged(QObject* Sender) {
  // Covers values the controller shows itself and the editors going away in the destructor.
  if (FShowing) return;
  auto* w = qobject_cast<QWidget*>(Sender);
  const int seq = EBookTag(w);
  // A null sender also gives tag 0, so it returns here too.
  if (!w || seq <= 0) return;
  if (auto* m = qobject_cast<TEBookMemo*>(w)) {
    m->postEditValue();
    WriteValue(seq, EBookMemoValue(m->Lines()));
    return;
  }
  auto* e = dynamic_cast<widgets::Editor*>(w);
  if (!e) return;
  QString text = e->editValue().toString();
  if (text.contains(u'\r') || text.contains(u'\n')) {
    // A single-line editor never holds a line break: a stored value must stay one line.
    QLineEdit* line = qobject_cast<QLineEdit*>(w);
    if (auto* c = qobject_cast<QComboBox*>(w)) line = c->lineEdit();
    // For example, "ab\r\ncd" with the cursor at 4 becomes "ab cd", and the cursor moves to 3, the
    // length of the cleaned "ab\r\n".
    const int pos = line ? line->cursorPosition() : 0;
    const QString clean = ebook::singleLine(text);
    const int cleanPos = static_cast<int>(ebook::singleLine(text.left(pos)).size());
    // ShowValue raises FShowing, so putting back the cleaned text triggers no second write.
    ShowValue(w, clean);
    if (line) line->setCursorPosition(cleanPos);
    text = clean;
  }
  // The editor's value is posted before it is stored as a value line.
  e->postEditValue();
  WriteValue(seq, text);
}

void TEBookEdtControler::ReadLoad(const QString& aText) {
  // The new lines replace the old ones first, and then every tagged control on every sheet shows
  // its number's line. Because ShowValue is used, nothing is written back.
  ReplaceData(aText);
  if (!EBookFrame()) return;
  for (int i = 0; i < EBookFrame()->count(); ++i) {
    TEBookSheet* sheet = EBookFrame()->Sheet(i);
    if (!sheet) continue;
    for (QWidget* w : sheet->ScrollBox()->Controls()) {
      const int seq = EBookTag(w);
      // A number with no line shows an empty value, which clears the control.
      if (seq > 0) ShowValue(w, ReadValue(seq));
    }
  }
}

// Expected to follow ButtonEdit in a page description, so the last control made is that button
// editor.
void TEBookEdtControler::AttachActionEdit() { ConnectActionEdit(GetLastControll()); }

QWidget* TEBookEdtControler::GetLastControll() const {
  TEBookScrollBox* box = EBookFrame() ? EBookFrame()->ScrollBox() : nullptr;
  // Null when the frame is gone or has no sheet.
  return box ? box->LastControl() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Viewing controller

TEBookVieControler::TEBookVieControler(const QString& aData)
    : TEBookWidgetControler(aData, TEBookPlaceMode::View) {}

TEBookLabel* TEBookVieControler::NewLabel(const TEBookRect& aRect, const QString& aText,
                                          Qt::Alignment aAlign, bool aBordered, bool aCopyFont) {
  auto* l = new TEBookLabel(Canvas());
  // Without aCopyFont the label keeps the font it has from the page control.
  if (aCopyFont) TakeFont(l);
  l->setWordWrap(true);
  l->setAlignment(aAlign);
  l->SetBordered(aBordered);
  l->setText(aText);
  AddControl(l, aRect);
  return l;
}

TEBookLabel* TEBookVieControler::NewValueLabel(const TEBookRect& aRect, const QString& aValue,
                                               Qt::Alignment aAlign, bool aBordered, int aIndent) {
  TEBookLabel* l = NewLabel(aRect, QString(), aAlign, aBordered, true);
  l->setWordWrap(false);
  if (aIndent > 0) l->setIndent(aIndent);
  // NewLabel has already placed the label, so its contents rectangle has the real width here.
  const int room = l->contentsRect().width() - std::max(0, aIndent);
  const QFontMetrics& fm = FontMetrics();
  // A value that fits is shown whole. A longer one is cut with an ellipsis, and the full value
  // goes into the tooltip.
  if (fm.horizontalAdvance(aValue) <= room) {
    l->setText(aValue);
  } else {
    l->setText(fm.elidedText(aValue, Qt::ElideRight, room));
    l->setToolTip(aValue);
  }
  return l;
}

void TEBookVieControler::MakeControl(const TEBookElementCall& aCall) {
  if (!Canvas()) return;  // the page control went with its owner: nothing to show on
  const TEBookRect& r = aCall.Place.Rect;
  switch (aCall.Element) {
    case TEBookElement::LabelText: {
      TEBookLabel* l =
          NewLabel(r, aCall.Text, alignmentOf(aCall.Alignment, aCall.TextLayout), false, true);
      // Opaque, so the label is filled with the sheet's colour.
      l->setTransparent(false);  // filled with the sheet's colour
      return;
    }
    case TEBookElement::Border:
      NewLabel(r, QString(), EBookLabelItem()->Alignment, true, true);
      return;
    case TEBookElement::BorderLabel:
      NewLabel(r, aCall.Text, EBookLabelItem()->Alignment, true, true)
          ->SetColor(rgb(EBookCaptionColor));
      return;
    case TEBookElement::FullEditText:
      // indented as far as the editor's text
      SetEBookTag(NewValueLabel(r, aCall.Value, Qt::AlignLeft | Qt::AlignVCenter, true, 2), aCall.Seq);
      return;
    case TEBookElement::EditText:
      SetEBookTag(NewValueLabel(r, aCall.Value, Qt::AlignCenter, false, 0), aCall.Seq);
      return;
    case TEBookElement::CheckBox: {
      const TEBookCheckGlyph g = EBookCheckGlyph(aCall.Value);
      // When the glyph's font family is not installed, the label shows the symbol in the Kai
      // family instead.
      const bool haveFont = HasFontFamily(g.FontName);
      TEBookLabel* glyph = NewLabel(r, haveFont ? g.Glyph : g.Symbol,
                                    Qt::AlignLeft | Qt::AlignVCenter, false, false);
      glyph->setWordWrap(false);
      glyph->setFont(ui::screenFont(haveFont ? g.FontName : ui::kKaiFamily, 12));
      SetEBookTag(glyph, aCall.Seq);
      // The caption goes into its own rectangle, Place.Caption, next to the glyph, and carries no
      // tag.
      NewLabel(aCall.Place.Caption, aCall.Text, Qt::AlignLeft | Qt::AlignVCenter, false, false)
          ->setWordWrap(false);
      return;
    }
    case TEBookElement::ComboBox:
    case TEBookElement::StringComboBox:
    case TEBookElement::ButtonEdit:
      SetEBookTag(NewValueLabel(r, aCall.Value, Qt::AlignCenter, true, 0), aCall.Seq);
      return;
    case TEBookElement::Memo:
      // The memo's value shows as its lines joined by line breaks, in the page control's font.
      SetEBookTag(NewLabel(r, EBookMemoLines(aCall.Value).join(QLatin1Char('\n')),
                           Qt::AlignLeft | Qt::AlignTop, true, false),
                  aCall.Seq);
      return;
  }
}
