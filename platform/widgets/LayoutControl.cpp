/*
 * Lays out a tree of groups and items, each item holding a caption and a child widget, inside a
 * QWidget container. Every setter calls changed(), which marks the container dirty and posts a
 * single LayoutRequest. ensureLayout then runs doLayout: measure walks the tree and stores natural
 * sizes, then arrange places each element top-down inside the widget's rect. Groups stack their
 * shown children vertically or horizontally, or show one of them as a tab page. The container
 * paints group frames, caption bands, tabs and captions, and handles clicks on expand buttons and
 * tabs and drags on splitters. m_inLayout is set while the layout moves widgets, so item event
 * filters can tell those changes from the owner's.
 */
#include "platform/widgets/LayoutControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "platform/ui/Fonts.h"

namespace widgets {

namespace {
constexpr int kCaptionGapSide = 4;  // caption left or right of the control
constexpr int kCaptionGapOver = 2;  // caption above or below the control
// Side of the square a splitter takes on both axes, in pixels.
constexpr int kSplitterSize = 7;
// Name of the dynamic property set on a control to ask for a frame around it, read back by
// hasLayoutBorder.
constexpr char kBorderProperty[] = "orlimLayoutBorder";

// Width of the widest line, so "ab\nabcd" measures as "abcd".
int textWidth(const QFont& f, const QString& s) {
  QFontMetrics fm(f);
  int w = 0;
  for (const QString& line : s.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}
// Line height times line count; an empty or default string still counts as one line.
int textHeight(const QFont& f, const QString& s = QString()) {
  QFontMetrics fm(f);
  return fm.height() * std::max<int>(1, static_cast<int>(s.count(QLatin1Char('\n'))) + 1);
}
// Client alignment draws text from the left or top edge, since the stretching is done by the
// rectangle, not the text.
Qt::Alignment qtAlign(AlignH h, AlignV v) {
  Qt::Alignment a;
  switch (h) {
    case AlignH::Left: case AlignH::Client: a |= Qt::AlignLeft; break;
    case AlignH::Center: a |= Qt::AlignHCenter; break;
    case AlignH::Right: a |= Qt::AlignRight; break;
  }
  switch (v) {
    case AlignV::Top: case AlignV::Client: a |= Qt::AlignTop; break;
    case AlignV::Center: a |= Qt::AlignVCenter; break;
    case AlignV::Bottom: a |= Qt::AlignBottom; break;
  }
  return a;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Looks

const LayoutLook& LayoutLook::standard() {
  // Built once, on the first call; fields not set here keep LayoutLook's defaults.
  static const LayoutLook look = [] {
    LayoutLook l;
    l.kind = Kind::Web;
    l.groupCaptionFont = ui::screenFont(ui::kKaiFamily, 12, true);
    l.groupCaptionColor = QColor(0xC0, 0xDC, 0xC0);
    l.groupColor = QColor(0xFF, 0xFB, 0xF0);
    l.groupBorderColor = QColor(0x80, 0x80, 0x80);
    l.itemCaptionFont = ui::screenFont(ui::kKaiFamily, 12);
    l.controlBorderColor = QColor(0x00, 0x00, 0xFF);
    l.itemsAreaOffsetHorz = 1;
    l.itemsAreaOffsetVert = 1;
    return l;
  }();
  return look;
}

void setLayoutBorder(QWidget* control, bool on) {
  // Stored on the widget itself, so the flag stays with the control if it moves to another item.
  if (control) control->setProperty(kBorderProperty, on);
}
bool hasLayoutBorder(const QWidget* control) {
  return control && control->property(kBorderProperty).toBool();
}

// ---------------------------------------------------------------------------------------
// LayoutElement

LayoutElement::LayoutElement(LayoutControl* container, LayoutGroup* parent)
    : QObject(parent ? static_cast<QObject*>(parent) : static_cast<QObject*>(container)),
      m_container(container),
      m_parent(parent) {
  // New elements go to the end of the parent's list, which is also their layout order.
  if (m_parent) m_parent->m_children.append(this);
  changed();
}

LayoutElement::~LayoutElement() {
  if (m_parent) {
    m_parent->m_children.removeOne(this);
    // The drag target is cleared so that mouseMoveEvent never touches a deleted element.
    if (m_container && m_container->m_dragTarget == this) m_container->m_dragTarget = nullptr;
    changed();
  }
}

void LayoutElement::changed() const {
  // Nothing is invalidated while the container is being destroyed, so tearing down the tree posts
  // no layout request.
  if (m_container && !m_container->m_destroying) m_container->invalidate();
}

void LayoutElement::setAlignHorz(AlignH a) {
  if (a == m_alignH) return;
  m_alignH = a;
  changed();
}

void LayoutElement::setAlignVert(AlignV a) {
  if (a == m_alignV) return;
  m_alignV = a;
  changed();
}

void LayoutElement::setVisible(bool on) {
  if (on == m_visible) return;
  m_visible = on;
  changed();
}

// Walks up the ancestors, with child tracking the element on the path below g. The element is
// hidden if any ancestor is invisible or collapsed, or if a tabbed ancestor has another page
// selected.
bool LayoutElement::isShown() const {
  if (!m_visible) return false;
  const LayoutElement* child = this;
  for (const LayoutGroup* g = m_parent; g; child = g, g = g->m_parent) {
    if (!g->m_visible) return false;
    if (g->m_showExpand && !g->m_expanded) return false;
    if (g->m_direction == LayoutDirection::Tabbed) {
      const QList<LayoutElement*> shown = g->shownChildren();
      // The selection is clamped to the shown pages, so an index of 5 with 3 pages selects page 2.
      // max(0, ...) keeps the range valid when there are none, and the isEmpty test below then
      // rejects the element.
      const int sel = std::clamp(g->m_itemIndex, 0, std::max(0, int(shown.size()) - 1));
      if (shown.isEmpty() || shown[sel] != child) return false;
    }
  }
  return true;
}

int LayoutElement::index() const { return m_parent ? m_parent->m_children.indexOf(const_cast<LayoutElement*>(this)) : 0; }

void LayoutElement::setIndex(int i) {
  if (!m_parent) return;
  QList<LayoutElement*>& list = m_parent->m_children;
  list.removeOne(this);
  // The clamp applies after removal, so -3 moves the element to the front and anything past the
  // end moves it to the back.
  list.insert(std::clamp(i, 0, int(list.size())), this);
  changed();
}

// Null and self are ignored, and an index out of range appends. The QObject parent follows as
// well, so the new group owns the element.
void LayoutElement::moveTo(LayoutGroup* group, int i) {
  if (!group || group == this) return;
  if (m_parent) m_parent->m_children.removeOne(this);
  m_parent = group;
  setParent(group);
  QList<LayoutElement*>& list = group->m_children;
  if (i < 0 || i > list.size()) i = list.size();
  list.insert(i, this);
  changed();
}

QRect LayoutElement::bounds() const {
  // Lays out first when dirty, so the rectangle is current.
  if (m_container) m_container->ensureLayout();
  return m_bounds;
}

// Elements without geometry of their own have nothing to clear.
void LayoutElement::conceal() {}

// ---------------------------------------------------------------------------------------
// LayoutItem

LayoutItem::LayoutItem(LayoutGroup* group) : LayoutElement(group->m_container, group) {}

LayoutItem::~LayoutItem() {
  // The item owns its control and deletes it along with itself.
  if (m_control) {
    m_control->removeEventFilter(this);
    delete m_control.data();
  }
}

void LayoutItem::setControl(QWidget* control) {
  if (control == m_control) return;
  if (m_control) {
    m_control->removeEventFilter(this);
    delete m_control.data();
  }
  m_control = control;
  if (control) {
    // A widget that has never been shown is also flagged hidden. Only a hide() called by the owner
    // also sets ExplicitShowHide, so only that case counts as the owner's hide.
    m_userHidden = control->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                   control->testAttribute(Qt::WA_WState_Hidden);
    m_designSize = control->size();
    // An applied size of (-1, -1) matches no real size, so the next measure takes the control's
    // size as its design size.
    m_appliedSize = QSize(-1, -1);
    // Setting m_inLayout keeps eventFilter from taking this ParentChange as the control being
    // moved away and dropping it.
    const bool was = m_container->m_inLayout;
    m_container->m_inLayout = true;  // the re-parenting is ours
    if (control->parentWidget() != m_container) control->setParent(m_container);
    m_container->m_inLayout = was;
    control->installEventFilter(this);
    // A control deleted elsewhere triggers a relayout.
    connect(control, &QObject::destroyed, this, [this] { changed(); });
  }
  changed();
}

void LayoutItem::setCaption(const QString& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  changed();
}

void LayoutItem::setShowCaption(bool on) {
  if (on == m_showCaption) return;
  m_showCaption = on;
  changed();
}

void LayoutItem::setCaptionLayout(CaptionPos pos) {
  if (pos == m_captionPos) return;
  m_captionPos = pos;
  changed();
}

void LayoutItem::setCaptionAlignHorz(AlignH a) {
  m_captionAlignH = a;
  changed();
}

void LayoutItem::setCaptionAlignVert(AlignV a) {
  m_captionAlignV = a;
  changed();
}

void LayoutItem::setLook(const LayoutLook* look) {
  m_look = look;
  changed();
}

const LayoutLook& LayoutItem::effectiveLook() const {
  if (m_look) return *m_look;
  // Own look first, then the container's, then the standard one.
  return m_container ? m_container->effectiveLook() : LayoutLook::standard();
}

QRect LayoutItem::captionRect() const {
  if (m_container) m_container->ensureLayout();
  return m_captionRect;
}

QRect LayoutItem::controlRect() const {
  if (m_container) m_container->ensureLayout();
  return m_controlRect;
}

int LayoutItem::captionWidth() const {
  return hasCaption() ? textWidth(effectiveLook().itemCaptionFont, m_caption) : 0;
}

// Natural size. Side captions add their width plus a 4 px gap before the control; top and bottom
// captions add their height plus a 2 px gap. Example: a left caption 60 wide and a 100x20 control
// with zero offsets give 164 x max(capH, 20). A forced axis (>= 0, set by a splitter drag)
// replaces the computed one.
QSize LayoutItem::measure() {
  const LayoutLook& L = effectiveLook();
  QSize ctrl(0, 0);
  const bool hasCtl = m_control && !m_userHidden;
  if (hasCtl) {
    // A size different from the last one the layout applied was set by the owner and becomes the
    // new design size.
    if (m_control->size() != m_appliedSize) m_designSize = m_control->size();
    ctrl = QSize(m_designSize.width() + 2 * L.controlOffsetHorz,
                 m_designSize.height() + 2 * L.controlOffsetVert);
  }
  int capW = 0, capH = 0, gap = 0;
  if (hasCaption()) {
    // m_alignedCaptionWidth widens the caption to the widest in its column, so controls line up.
    capW = std::max(captionWidth(), m_alignedCaptionWidth);
    capH = textHeight(L.itemCaptionFont, m_caption);
  }
  QSize s;
  if (m_captionPos == CaptionPos::Left || m_captionPos == CaptionPos::Right) {
    if (capW > 0 && hasCtl) gap = kCaptionGapSide;
    s = QSize(capW + gap + ctrl.width(), std::max(capH, ctrl.height()));
  } else {
    if (capH > 0 && hasCtl) gap = kCaptionGapOver;
    s = QSize(std::max(capW, ctrl.width()), capH + gap + ctrl.height());
  }
  if (m_forced.width() >= 0) s.setWidth(m_forced.width());
  if (m_forced.height() >= 0) s.setHeight(m_forced.height());
  m_natural = s;
  return s;
}

// The caption takes a strip on its side across the full other axis. The gap is kept only when
// there is a control, and what remains, minus the look's control offsets, goes to the control.
void LayoutItem::arrange(const QRect& r) {
  m_bounds = r;
  const LayoutLook& L = effectiveLook();
  const bool hasCtl = m_control && !m_userHidden;
  QRect area = r;
  m_captionRect = QRect();
  if (hasCaption()) {
    const int capW = std::max(captionWidth(), m_alignedCaptionWidth);
    const int capH = textHeight(L.itemCaptionFont, m_caption);
    switch (m_captionPos) {
      case CaptionPos::Left:
        m_captionRect = QRect(r.left(), r.top(), capW, r.height());
        area.setLeft(r.left() + capW + (hasCtl ? kCaptionGapSide : 0));
        break;
      case CaptionPos::Right:
        m_captionRect = QRect(r.right() + 1 - capW, r.top(), capW, r.height());
        area.setRight(r.right() - capW - (hasCtl ? kCaptionGapSide : 0));
        break;
      case CaptionPos::Top:
        m_captionRect = QRect(r.left(), r.top(), r.width(), capH);
        area.setTop(r.top() + capH + (hasCtl ? kCaptionGapOver : 0));
        break;
      case CaptionPos::Bottom:
        m_captionRect = QRect(r.left(), r.bottom() + 1 - capH, r.width(), capH);
        area.setBottom(r.bottom() - capH - (hasCtl ? kCaptionGapOver : 0));
        break;
    }
  }
  m_controlRect = QRect();
  if (!hasCtl) return;
  QRect g = area.adjusted(L.controlOffsetHorz, L.controlOffsetVert, -L.controlOffsetHorz,
                          -L.controlOffsetVert);
  // Widths and heights never go negative when the rectangle is smaller than the offsets.
  g.setWidth(std::max(0, g.width()));
  g.setHeight(std::max(0, g.height()));
  // A caption beside the control follows the control's own height when the row is taller.
  if ((m_captionPos == CaptionPos::Left || m_captionPos == CaptionPos::Right) &&
      m_alignV != AlignV::Client && g.height() > m_designSize.height()) {
    const int h = m_designSize.height();
    // Example: a row 40 high with a design height of 20 puts the control 10 px down, at height 20.
    g = QRect(g.left(), g.top() + (g.height() - h) / 2, g.width(), h);
  }
  m_controlRect = g;
  // Remembered so that eventFilter and the next measure can tell this geometry from a size the
  // owner sets.
  m_appliedSize = g.size();
  if (m_control->geometry() != g) m_control->setGeometry(g);
  // Shows controls that conceal hid earlier.
  if (m_control->isHidden()) m_control->show();
}

// Runs only inside doLayout, where m_inLayout is set, so the HideToParent it causes is not read as
// the owner's hide. Controls the owner hid stay as they are.
void LayoutItem::conceal() {
  m_bounds = QRect();
  m_captionRect = QRect();
  m_controlRect = QRect();
  if (m_control && !m_userHidden && !m_control->isHidden()) m_control->hide();
}

void LayoutItem::paint(QPainter& p) {
  const LayoutLook& L = effectiveLook();
  if (!m_captionRect.isEmpty()) {
    p.setFont(L.itemCaptionFont);
    p.setPen(L.itemCaptionTextColor.isValid() ? L.itemCaptionTextColor
                                               : m_container->palette().color(QPalette::WindowText));
    AlignV v = m_captionAlignV;
    QRect cr = m_captionRect;
    if ((m_captionPos == CaptionPos::Left || m_captionPos == CaptionPos::Right) && !m_controlRect.isEmpty()) {
      // Beside a control the caption lines up with the control, not with the whole row.
      cr.setTop(m_controlRect.top());
      cr.setHeight(m_controlRect.height());
    }
    p.drawText(cr, int(qtAlign(m_captionAlignH, v)), m_caption);
  }
  // The frame runs one pixel outside the control's geometry on every side.
  if (m_control && !m_controlRect.isEmpty() && hasLayoutBorder(m_control) && m_control->isVisible()) {
    p.setPen(L.controlBorderColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_control->geometry().adjusted(-1, -1, 0, 0));
  }
}

// Reacts only to changes made outside the layout. Returning false always lets the control receive
// the event.
bool LayoutItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_control || !m_container) return false;
  const bool ours = m_container->m_inLayout;
  switch (event->type()) {
    case QEvent::Resize:
      // An owner resize to a size other than the applied one relays out, and measure then adopts
      // it as the design size.
      if (!ours && static_cast<QResizeEvent*>(event)->size() != m_appliedSize) changed();
      break;
    case QEvent::ShowToParent:
      // Follows the owner's show() and hide(), which decide whether the item's control takes room.
      if (!ours && m_userHidden) {
        m_userHidden = false;
        changed();
      }
      break;
    case QEvent::HideToParent:
      if (!ours && !m_userHidden) {
        m_userHidden = true;
        changed();
      }
      break;
    case QEvent::ParentChange:
      if (!ours && m_control->parentWidget() != m_container) {
        // The control moved elsewhere: the item lets it go.
        m_control->removeEventFilter(this);
        // The pointer is dropped without deleting the control, which now belongs elsewhere.
        m_control = nullptr;
        changed();
      }
      break;
    default:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// LayoutSplitterItem

LayoutSplitterItem::LayoutSplitterItem(LayoutGroup* group) : LayoutItem(group) {}

QSize LayoutSplitterItem::measure() {
  // A fixed square whatever its caption or control.
  m_natural = QSize(kSplitterSize, kSplitterSize);
  return m_natural;
}

void LayoutSplitterItem::paint(QPainter& p) {
  const QRect r = m_bounds;
  if (r.isEmpty()) return;
  p.fillRect(r, m_container->palette().color(QPalette::Button));
  p.setPen(m_container->palette().color(QPalette::Dark));
  const QPoint c = r.center();
  // Five grip dots, 3 px apart, drawn across the drag direction: in a column for a horizontal
  // group, in a row otherwise.
  for (int i = -6; i <= 6; i += 3) {
    if (m_parent && m_parent->direction() == LayoutDirection::Horizontal)
      p.drawPoint(c.x(), c.y() + i);
    else
      p.drawPoint(c.x() + i, c.y());
  }
}

// ---------------------------------------------------------------------------------------
// LayoutGroup

LayoutGroup::LayoutGroup(LayoutGroup* parent) : LayoutElement(parent->m_container, parent) {}

LayoutGroup::LayoutGroup(LayoutControl* container) : LayoutElement(container, nullptr) {
  // The root group fills the container on both axes.
  m_alignH = AlignH::Client;
  m_alignV = AlignV::Client;
}

LayoutGroup::~LayoutGroup() {
  // Children go first, while this group is still whole.
  const QList<LayoutElement*> kids = m_children;
  for (LayoutElement* e : kids) delete e;
}

void LayoutGroup::setDirection(LayoutDirection d) {
  if (d == m_direction) return;
  m_direction = d;
  changed();
}

void LayoutGroup::setCaption(const QString& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  changed();
}

void LayoutGroup::setShowBorder(bool on) {
  if (on == m_showBorder) return;
  m_showBorder = on;
  changed();
}

void LayoutGroup::setShowExpandButton(bool on) {
  if (on == m_showExpand) return;
  m_showExpand = on;
  changed();
}

void LayoutGroup::setExpandButtonSize(int px) {
  // Never below 7 px.
  m_expandSize = std::max(7, px);
  changed();
}

void LayoutGroup::setExpanded(bool on) {
  if (on == m_expanded) return;
  m_expanded = on;
  changed();
}

void LayoutGroup::setLook(const LayoutLook* look) {
  m_look = look;
  changed();
}

const LayoutLook& LayoutGroup::effectiveLook() const {
  if (m_look) return *m_look;
  return m_container ? m_container->effectiveLook() : LayoutLook::standard();
}

void LayoutGroup::setItemIndex(int i) {
  if (i == m_itemIndex) return;
  // Stored unclamped; every reader clamps it to the shown children.
  m_itemIndex = i;
  changed();
}

QRect LayoutGroup::tabRect(int i) const {
  if (m_container) m_container->ensureLayout();
  // Indices follow shownChildren; an index out of range gives an empty rectangle.
  return m_tabRects.value(i);
}

// Page indices, tab rectangles and layout all use this list rather than m_children.
QList<LayoutElement*> LayoutGroup::shownChildren() const {
  QList<LayoutElement*> out;
  for (LayoutElement* e : m_children) {
    if (!e->m_visible) continue;
    if (!e->isGroup()) {
      auto* it = static_cast<LayoutItem*>(e);
      // An item whose control its owner hid, and that has nothing else to show, takes no room.
      if (it->m_userHidden && !it->hasCaption()) continue;
    }
    out.append(e);
  }
  return out;
}

bool LayoutGroup::drawsBorder() const {
  if (!m_showBorder) return false;
  // A page of a tabbed group draws no frame; its tab stands in for the caption band.
  return !(m_parent && m_parent->m_direction == LayoutDirection::Tabbed);
}

int LayoutGroup::bandHeight() const {
  const LayoutLook& L = effectiveLook();
  int h = textHeight(L.groupCaptionFont) + 4;
  // Example: a 7 px expand button makes the band at least 11 px high.
  if (m_showExpand) h = std::max(h, m_expandSize + 4);
  return h;
}

int LayoutGroup::tabBarHeight() const { return textHeight(effectiveLook().itemCaptionFont) + 8; }

// Margins between the group's rectangle and its content: root offsets, then the 1 px frame plus
// the look's offsets, with the caption band on top, then the tab strip. Example with the standard
// look and no tabs: left 2, top bandHeight() + 2.
QMargins LayoutGroup::frame() const {
  const LayoutLook& L = effectiveLook();
  QMargins m(0, 0, 0, 0);
  if (isRoot())
    m = QMargins(L.rootItemsAreaOffsetHorz, L.rootItemsAreaOffsetVert, L.rootItemsAreaOffsetHorz,
                 L.rootItemsAreaOffsetVert);
  if (drawsBorder())
    m += QMargins(1 + L.itemsAreaOffsetHorz, bandHeight() + 1 + L.itemsAreaOffsetVert,
                  1 + L.itemsAreaOffsetHorz, 1 + L.itemsAreaOffsetVert);
  if (m_direction == LayoutDirection::Tabbed) m += QMargins(2, tabBarHeight() + 2, 2, 2);
  return m;
}

QRect LayoutGroup::captionBandRect() const {
  if (m_container) m_container->ensureLayout();
  if (!drawsBorder() || m_bounds.isEmpty()) return QRect();
  QRect r = m_bounds;
  if (isRoot()) {
    const LayoutLook& L = effectiveLook();
    r.adjust(L.rootItemsAreaOffsetHorz, L.rootItemsAreaOffsetVert, -L.rootItemsAreaOffsetHorz,
             -L.rootItemsAreaOffsetVert);
  }
  // One pixel inside the frame, matching where paint draws the band.
  return QRect(r.left() + 1, r.top() + 1, r.width() - 2, bandHeight());
}

QRect LayoutGroup::expandButtonRect() const {
  if (!m_showExpand) return QRect();
  const QRect band = captionBandRect();
  if (band.isEmpty()) return QRect();
  return QRect(band.left() + 2, band.top() + (band.height() - m_expandSize) / 2, m_expandSize,
               m_expandSize);
}

// The content size is the sum along the main axis, with itemOffset between children, and the
// maximum across it. Tabbed groups take their largest page, made at least as wide as the tab
// strip. A collapsed group measures only its band, which needs a drawn frame to carry the button.
QSize LayoutGroup::measure() {
  const LayoutLook& L = effectiveLook();
  const QList<LayoutElement*> kids = shownChildren();
  const bool collapsed = m_showExpand && !m_expanded && drawsBorder();
  QSize content(0, 0);
  m_tabRects.clear();
  if (!collapsed) {
    if (m_direction == LayoutDirection::Vertical) {
      // Captions at the left of the items of one column line up.
      int maxCap = -1;
      for (LayoutElement* e : kids) {
        if (e->isGroup()) continue;
        auto* it = static_cast<LayoutItem*>(e);
        it->m_alignedCaptionWidth = -1;
        if (it->hasCaption() && it->m_captionPos == CaptionPos::Left && it->m_control &&
            (it->m_alignH == AlignH::Left || it->m_alignH == AlignH::Client))
          maxCap = std::max(maxCap, it->captionWidth());
      }
      for (LayoutElement* e : kids) {
        if (e->isGroup()) continue;
        auto* it = static_cast<LayoutItem*>(e);
        if (it->hasCaption() && it->m_captionPos == CaptionPos::Left && it->m_control &&
            (it->m_alignH == AlignH::Left || it->m_alignH == AlignH::Client))
          it->m_alignedCaptionWidth = maxCap;
      }
    } else {
      for (LayoutElement* e : kids)
        if (!e->isGroup()) static_cast<LayoutItem*>(e)->m_alignedCaptionWidth = -1;
    }
    int n = 0;
    for (LayoutElement* e : kids) {
      const QSize s = e->measure();
      switch (m_direction) {
        case LayoutDirection::Vertical:
          content.setWidth(std::max(content.width(), s.width()));
          content.setHeight(content.height() + s.height() + (n ? L.itemOffset : 0));
          break;
        case LayoutDirection::Horizontal:
          content.setHeight(std::max(content.height(), s.height()));
          content.setWidth(content.width() + s.width() + (n ? L.itemOffset : 0));
          break;
        case LayoutDirection::Tabbed:
          // Pages overlap, so the content takes the largest width and height of any page.
          content = content.expandedTo(s);
          break;
      }
      ++n;
    }
    if (m_direction == LayoutDirection::Tabbed) {
      int tabs = 0;
      for (LayoutElement* e : kids) {
        const QString cap = e->isGroup() ? static_cast<LayoutGroup*>(e)->m_caption
                                         : static_cast<LayoutItem*>(e)->m_caption;
        // Each tab is its caption width plus 16 px, the same formula arrange uses to place them.
        tabs += textWidth(L.itemCaptionFont, cap) + 16;
      }
      content.setWidth(std::max(content.width(), tabs));
    }
  }
  const QMargins f = frame();
  QSize s(content.width() + f.left() + f.right(), content.height() + f.top() + f.bottom());
  if (collapsed)  // the caption band and the border only
    s.setHeight(f.top() - L.itemsAreaOffsetVert + 1 + (isRoot() ? L.rootItemsAreaOffsetVert : 0));
  if (drawsBorder()) {
    // The frame stays wide enough for its caption plus 10 px, and for the expand button when there
    // is one.
    int capW = textWidth(L.groupCaptionFont, m_caption) + 10 + (m_showExpand ? m_expandSize + 4 : 0);
    if (isRoot()) capW += 2 * L.rootItemsAreaOffsetHorz;
    s.setWidth(std::max(s.width(), capW));
  }
  if (m_forced.width() >= 0) s.setWidth(m_forced.width());
  if (m_forced.height() >= 0) s.setHeight(m_forced.height());
  m_natural = s;
  return s;
}

namespace {
// Places the children of a vertical (vert = true) or horizontal group along its main axis.
struct Span {
  LayoutElement* e;
  int pos;
  int len;
};
}  // namespace

// Children that are not shown are concealed first, so their controls hide. The content rectangle
// is then split among the shown children.
void LayoutGroup::arrange(const QRect& r) {
  m_bounds = r;
  const LayoutLook& L = effectiveLook();
  const QList<LayoutElement*> kids = shownChildren();
  for (LayoutElement* e : m_children)
    if (!kids.contains(e)) e->conceal();
  const bool collapsed = m_showExpand && !m_expanded && drawsBorder();
  if (collapsed) {
    for (LayoutElement* e : kids) e->conceal();
    return;
  }
  const QRect c = r.marginsRemoved(frame());

  if (m_direction == LayoutDirection::Tabbed) {
    m_tabRects.clear();
    int x = r.left() + 2;
    // The strip sits in the top margin that frame() reserved for it, just above the content.
    const int top = c.top() - tabBarHeight() - 2;
    for (LayoutElement* e : kids) {
      const QString cap = e->isGroup() ? static_cast<LayoutGroup*>(e)->m_caption
                                       : static_cast<LayoutItem*>(e)->m_caption;
      const int w = textWidth(L.itemCaptionFont, cap) + 16;
      m_tabRects.append(QRect(x, top, w, tabBarHeight()));
      x += w;
    }
    // Only the selected page is arranged; the others are concealed, which hides their controls.
    const int sel = std::clamp(m_itemIndex, 0, std::max(0, int(kids.size()) - 1));
    for (int i = 0; i < kids.size(); ++i) {
      if (i == sel)
        kids[i]->arrange(c);
      else
        kids[i]->conceal();
    }
    return;
  }

  const bool vert = m_direction == LayoutDirection::Vertical;
  const int avail = vert ? c.height() : c.width();
  const int start = vert ? c.top() : c.left();
  // Ranks a child by its main-axis alignment: 0 start, 1 centre, 2 client (stretch), 3 end.
  auto mainAlign = [vert](LayoutElement* e) {
    if (vert) {
      switch (e->m_alignV) {
        case AlignV::Top: return 0;
        case AlignV::Center: return 1;
        case AlignV::Client: return 2;
        case AlignV::Bottom: return 3;
      }
    } else {
      switch (e->m_alignH) {
        case AlignH::Left: return 0;
        case AlignH::Center: return 1;
        case AlignH::Client: return 2;
        case AlignH::Right: return 3;
      }
    }
    return 0;
  };
  auto len = [vert](LayoutElement* e) { return vert ? e->m_natural.height() : e->m_natural.width(); };

  QList<LayoutElement*> heads, middle, tails;
  int clients = 0;
  for (LayoutElement* e : kids) {
    const int a = mainAlign(e);
    if (a == 0) heads.append(e);
    else if (a == 3) tails.append(e);
    else {
      middle.append(e);
      if (a == 2) ++clients;
    }
  }
  int total = 0;
  for (LayoutElement* e : kids) total += len(e);
  total += L.itemOffset * std::max(0, int(kids.size()) - 1);
  // Negative when the children's natural lengths and gaps exceed the room.
  const int free = avail - total;

  QList<Span> spans;
  int pos = start;
  for (LayoutElement* e : heads) {
    spans.append({e, pos, len(e)});
    pos += len(e) + L.itemOffset;
  }
  int headEnd = pos;
  // The tail block ends at the far edge.
  int tailLen = 0;
  for (LayoutElement* e : tails) tailLen += len(e) + L.itemOffset;
  // Example: avail 300 from 0, with two 20 px tails and itemOffset 5, gives tailLen 50 and
  // tailStart 255, so the tails sit at 255 and 280 and end at 300.
  int tailStart = start + avail - (tailLen ? tailLen - L.itemOffset : 0);
  if (tailStart < headEnd) tailStart = headEnd;  // no room: the tail follows on
  // The middle block: client elements share the free length; without them the block is
  // centred between head and tail.
  int midLen = 0;
  for (LayoutElement* e : middle) midLen += len(e) + L.itemOffset;
  if (clients == 0 && !middle.isEmpty()) {
    const int room = tailStart - headEnd - (midLen - L.itemOffset);
    // Example: heads ending at 50, tail at 250 and middle 100 long leave room 100, so the middle
    // starts at 100.
    pos = headEnd + std::max(0, room / 2);
  }
  // Client elements share what the others leave: more than their natural length when
  // there is room, less when there is not (never below nothing).
  int clientNatural = 0;
  for (LayoutElement* e : middle)
    if (mainAlign(e) == 2) clientNatural += len(e);
  const int clientRoom = std::max(0, clientNatural + free);
  int given = 0, handed = 0;
  for (LayoutElement* e : middle) {
    int l = len(e);
    if (mainAlign(e) == 2 && clients > 0) {
      ++given;
      if (free >= 0) {
        const int share = free / clients;
        // Growing: the last client takes the remainder, so with free 10 and 3 clients the shares
        // are 3, 3, 4.
        l += (given == clients) ? free - share * (clients - 1) : share;
      } else {
        // Short of room: each takes its part of the room in proportion to its length.
        l = (given == clients) ? clientRoom - handed
                               : (clientNatural > 0 ? int(qint64(clientRoom) * l / clientNatural) : 0);
        handed += l;
      }
    }
    spans.append({e, pos, l});
    pos += l + L.itemOffset;
  }
  // When the middle runs past the tail block, the tails follow it instead of overlapping.
  pos = std::max(pos, tailStart);
  for (LayoutElement* e : tails) {
    spans.append({e, pos, len(e)});
    pos += len(e) + L.itemOffset;
  }

  // On the cross axis, client children take the full content width or height; the others keep
  // their natural size at the start, centre or end.
  for (const Span& s : spans) {
    LayoutElement* e = s.e;
    QRect g;
    if (vert) {
      int w = e->m_natural.width(), x = c.left();
      switch (e->m_alignH) {
        case AlignH::Left: break;
        case AlignH::Client: w = c.width(); break;
        case AlignH::Right: x = c.right() + 1 - w; break;
        case AlignH::Center: x = c.left() + (c.width() - w) / 2; break;
      }
      g = QRect(x, s.pos, w, s.len);
    } else {
      int h = e->m_natural.height(), y = c.top();
      switch (e->m_alignV) {
        case AlignV::Top: break;
        case AlignV::Client: h = c.height(); break;
        case AlignV::Bottom: y = c.bottom() + 1 - h; break;
        case AlignV::Center: y = c.top() + (c.height() - h) / 2; break;
      }
      g = QRect(s.pos, y, s.len, h);
    }
    e->arrange(g);
  }
}

// Hides the whole subtree's controls and clears the group's own bounds.
void LayoutGroup::conceal() {
  m_bounds = QRect();
  for (LayoutElement* e : m_children) e->conceal();
}

// Fills the frame and band, draws the outline and the separator under the band, then the expand
// button and caption. The button shows a minus sign, plus a vertical stroke when collapsed. Tabbed
// groups then draw their tab strip.
void LayoutGroup::paint(QPainter& p) {
  const LayoutLook& L = effectiveLook();
  if (drawsBorder()) {
    QRect r = m_bounds;
    if (isRoot())
      r.adjust(L.rootItemsAreaOffsetHorz, L.rootItemsAreaOffsetVert, -L.rootItemsAreaOffsetHorz,
               -L.rootItemsAreaOffsetVert);
    p.fillRect(r, L.groupColor);
    const QRect band(r.left() + 1, r.top() + 1, r.width() - 2, bandHeight());
    p.fillRect(band, L.groupCaptionColor);
    p.setPen(L.groupBorderColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawLine(band.left(), band.bottom() + 1, band.right(), band.bottom() + 1);
    int textLeft = band.left() + 4;
    if (m_showExpand) {
      const QRect b = expandButtonRect();
      p.fillRect(b, Qt::white);
      p.drawRect(b.adjusted(0, 0, -1, -1));
      const QPoint mid = b.center();
      const int arm = std::max(2, b.width() / 2 - 3);
      p.setPen(Qt::black);
      p.drawLine(mid.x() - arm, mid.y(), mid.x() + arm, mid.y());
      if (!m_expanded) p.drawLine(mid.x(), mid.y() - arm, mid.x(), mid.y() + arm);
      textLeft = b.right() + 5;
    }
    p.setFont(L.groupCaptionFont);
    p.setPen(m_container->palette().color(QPalette::WindowText));
    p.drawText(QRect(textLeft, band.top(), band.right() - textLeft, band.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_caption);
  }
  if (m_direction == LayoutDirection::Tabbed) {
    const QList<LayoutElement*> kids = shownChildren();
    const int sel = std::clamp(m_itemIndex, 0, std::max(0, int(kids.size()) - 1));
    p.setFont(L.itemCaptionFont);
    for (int i = 0; i < m_tabRects.size() && i < kids.size(); ++i) {
      QRect t = m_tabRects[i];
      // Unselected tabs sit 2 px lower and get the button colour. The selected tab's outline
      // reaches one pixel further down.
      if (i != sel) t.adjust(0, 2, 0, 0);
      p.fillRect(t, i == sel ? L.groupColor : m_container->palette().color(QPalette::Button));
      p.setPen(L.groupBorderColor);
      p.drawRect(t.adjusted(0, 0, -1, i == sel ? 0 : -1));
      p.setPen(m_container->palette().color(QPalette::WindowText));
      const QString cap = kids[i]->isGroup() ? static_cast<LayoutGroup*>(kids[i])->m_caption
                                             : static_cast<LayoutItem*>(kids[i])->m_caption;
      p.drawText(t, Qt::AlignCenter, cap);
    }
  }
}

// ---------------------------------------------------------------------------------------
// LayoutControl

LayoutControl::LayoutControl(QWidget* parent, bool withRoot) : QWidget(parent) {
  // paintEvent fills the whole rectangle itself.
  setAutoFillBackground(false);
  if (withRoot) setRoot(new LayoutGroup(this));
}

LayoutControl::~LayoutControl() {
  // Set before deleting the tree, so element destructors skip invalidate.
  m_destroying = true;
  delete m_root;
  m_root = nullptr;
}

void LayoutControl::setRoot(LayoutGroup* root) {
  if (root == m_root) return;
  // The container owns its root and deletes the old one.
  delete m_root;
  m_root = root;
  invalidate();
}

void LayoutControl::setLook(const LayoutLook* look) {
  m_look = look;
  invalidate();
}

const LayoutLook& LayoutControl::effectiveLook() const { return m_look ? *m_look : LayoutLook::standard(); }

// Posts at most one LayoutRequest until event() handles it. updateGeometry lets a parent layout
// ask for sizeHint again.
void LayoutControl::invalidate() {
  if (m_destroying) return;
  m_dirty = true;
  if (!m_requested) {
    m_requested = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  updateGeometry();
  update();
}

void LayoutControl::ensureLayout() {
  // The m_inLayout test stops calls from bounds() and similar getters during a layout from
  // starting another.
  if (m_dirty && !m_inLayout) doLayout();
}

void LayoutControl::doLayout() {
  if (!m_root || m_inLayout) return;
  m_inLayout = true;
  m_dirty = false;
  // measure must come first: arrange reads the m_natural and m_alignedCaptionWidth values that
  // measure sets.
  m_root->measure();
  m_root->arrange(rect());
  m_inLayout = false;
  update();
}

QSize LayoutControl::sizeHint() const {
  if (!m_root) return QSize(0, 0);
  auto* self = const_cast<LayoutControl*>(this);
  const bool was = self->m_inLayout;
  // While set, any ensureLayout reached from measure does not start a full layout. The measure
  // does update the elements' natural sizes.
  self->m_inLayout = true;
  const QSize s = m_root->measure();
  self->m_inLayout = was;
  return s;
}

// Zero lets the control shrink below its content; client children then give up room.
QSize LayoutControl::minimumSizeHint() const { return QSize(0, 0); }

bool LayoutControl::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest) {
    // Cleared first so the next invalidate posts a new request.
    m_requested = false;
    ensureLayout();
    return true;
  }
  return QWidget::event(e);
}

void LayoutControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A new size always needs a new arrangement, done at once rather than through the posted event.
  m_dirty = true;
  ensureLayout();
}

void LayoutControl::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ensureLayout();
}

void LayoutControl::paintGroup(QPainter& p, LayoutGroup* g) {
  // Concealed groups have empty bounds and are skipped, but the root is always painted.
  if (g->m_bounds.isEmpty() && !g->isRoot()) return;
  g->paint(p);
  for (LayoutElement* e : g->m_children) {
    if (!e->isShown()) continue;
    if (e->isGroup())
      paintGroup(p, static_cast<LayoutGroup*>(e));
    else if (!e->m_bounds.isNull())
      static_cast<LayoutItem*>(e)->paint(p);
  }
}

void LayoutControl::paintEvent(QPaintEvent*) {
  ensureLayout();
  QPainter p(this);
  p.fillRect(rect(), effectiveLook().groupColor);
  if (m_root && m_root->m_visible) paintGroup(p, m_root);
}

// Returns the first shown child in list order containing pos, descending into groups. A group's
// expand button or tab takes the click before its children.
LayoutElement* LayoutControl::hit(LayoutGroup* g, const QPoint& pos) const {
  for (LayoutElement* e : g->m_children) {
    if (!e->isShown() || !e->m_bounds.contains(pos)) continue;
    if (e->isGroup()) {
      auto* sub = static_cast<LayoutGroup*>(e);
      if (sub->expandButtonRect().contains(pos)) return sub;
      for (const QRect& t : sub->m_tabRects)
        if (t.contains(pos)) return sub;
      if (LayoutElement* deeper = hit(sub, pos)) return deeper;
      return sub;
    }
    return e;
  }
  return nullptr;
}

void LayoutControl::mousePressEvent(QMouseEvent* e) {
  ensureLayout();
  const QPoint pos = e->position().toPoint();
  if (!m_root) return;
  // The root's own button is tested first because hit only searches children.
  LayoutElement* el = m_root->expandButtonRect().contains(pos) ? m_root : hit(m_root, pos);
  // A click on no child still reaches the root when it has tabs, so its strip can be tested.
  if (!el && !m_root->m_tabRects.isEmpty()) el = m_root;
  if (!el) return;
  if (el->isGroup()) {
    auto* g = static_cast<LayoutGroup*>(el);
    if (g->expandButtonRect().contains(pos)) {
      g->setExpanded(!g->expanded());
      return;
    }
    for (int i = 0; i < g->m_tabRects.size(); ++i)
      if (g->m_tabRects[i].contains(pos)) {
        g->setItemIndex(i);
        return;
      }
    return;
  }
  if (auto* sp = qobject_cast<LayoutSplitterItem*>(el)) {
    LayoutGroup* g = sp->m_parent;
    const QList<LayoutElement*> kids = g->shownChildren();
    const int i = kids.indexOf(sp);
    // A splitter resizes the shown element just before it; a splitter with nothing before it
    // starts no drag.
    if (i > 0) {
      m_drag = sp;
      m_dragTarget = kids[i - 1];
      m_dragStart = pos;
      m_dragSize = m_dragTarget->m_bounds.size();
    }
  }
}

void LayoutControl::mouseMoveEvent(QMouseEvent* e) {
  if (!m_drag || !m_dragTarget) return;
  const QPoint d = e->position().toPoint() - m_dragStart;
  // The target's length on the main axis becomes its size at press plus the mouse offset, never
  // below 0. Example: 120 wide dragged 30 right gives 150. -1 leaves the other axis natural.
  if (m_drag->m_parent->direction() == LayoutDirection::Horizontal)
    m_dragTarget->m_forced = QSize(std::max(0, m_dragSize.width() + d.x()), -1);
  else
    m_dragTarget->m_forced = QSize(-1, std::max(0, m_dragSize.height() + d.y()));
  invalidate();
  // Lays out immediately instead of waiting for the posted request, so the drag follows the mouse.
  ensureLayout();
}

void LayoutControl::mouseReleaseEvent(QMouseEvent*) {
  // Ends the drag; the forced size stays on the element.
  m_drag = nullptr;
  m_dragTarget = nullptr;
}

}  // namespace widgets
