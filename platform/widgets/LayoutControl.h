#pragma once
// The layout control: a tree of groups and items that places the controls of a screen.
//
// A group lays its children out vertically, horizontally or as tabs. In a vertical group
// the children aligned to the top come first in creation order, those aligned to the
// bottom sit at the bottom in creation order (also when they were created first), and the
// client-aligned ones share the height between; across, each child is placed left, right,
// centred or stretched. A horizontal group does the same turned by a right angle. A group
// with a caption draws a border and a caption band; a group without one is a bare
// container. An item holds one control with an optional caption at its left, top, right
// or bottom; a caption item holds no control. The control keeps the size it was given
// unless its item is stretched.
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainter;

namespace widgets {

enum class AlignH { Left, Center, Right, Client };
enum class AlignV { Top, Center, Bottom, Client };
enum class LayoutDirection { Vertical, Horizontal, Tabbed };
enum class CaptionPos { Left, Top, Right, Bottom };

// A look shared by layout controls, groups and items.
struct LayoutLook {
  enum class Kind { Web, Cx };
  Kind kind = Kind::Web;
  QFont groupCaptionFont;
  QColor groupCaptionColor;  // the caption band
  QColor groupColor;         // the inside of a group
  QColor groupBorderColor;
  QFont itemCaptionFont;
  QColor itemCaptionTextColor;  // invalid: the palette's text colour
  QColor controlBorderColor;    // the border drawn round an edit control
  int controlOffsetHorz = 1;
  int controlOffsetVert = 1;
  int itemOffset = 1;            // space between neighbouring items
  int itemsAreaOffsetHorz = 0;   // inside a group with a border
  int itemsAreaOffsetVert = 0;
  int rootItemsAreaOffsetHorz = 2;
  int rootItemsAreaOffsetVert = 1;

  // The built-in look used where no look is set.
  static const LayoutLook& standard();
};

// Marks a control as one round which the layout draws the control border (edit
// controls without a frame of their own).
void setLayoutBorder(QWidget* control, bool on);
bool hasLayoutBorder(const QWidget* control);

class LayoutControl;
class LayoutGroup;

class LayoutElement : public QObject {
  Q_OBJECT
 public:
  ~LayoutElement() override;

  LayoutGroup* parentGroup() const { return m_parent; }
  LayoutControl* container() const { return m_container; }
  virtual bool isGroup() const { return false; }

  AlignH alignHorz() const { return m_alignH; }
  AlignV alignVert() const { return m_alignV; }
  void setAlignHorz(AlignH a);
  void setAlignVert(AlignV a);

  // The element's own visibility flag.
  bool visible() const { return m_visible; }
  void setVisible(bool on);
  // Visible on screen: its own flag, its groups' flags, expanded groups, selected tabs.
  bool isShown() const;

  // Position among the children of its group.
  int index() const;
  void setIndex(int index);
  // Moves the element into another group (of the same layout control) at index (-1: last).
  void moveTo(LayoutGroup* group, int index = -1);

  // Place after the last layout pass, in the layout control's coordinates.
  QRect bounds() const;

 protected:
  LayoutElement(LayoutControl* container, LayoutGroup* parent);
  void changed() const;

  // Layout pass.
  virtual QSize measure() = 0;            // natural size, cached in m_natural
  virtual void arrange(const QRect& r) = 0;
  virtual void conceal();                 // hides the controls below this element

  friend class LayoutGroup;
  friend class LayoutControl;
  LayoutControl* m_container;
  LayoutGroup* m_parent;
  AlignH m_alignH = AlignH::Left;
  AlignV m_alignV = AlignV::Top;
  bool m_visible = true;
  QSize m_natural;
  QRect m_bounds;
  QSize m_forced{-1, -1};  // size set by dragging a splitter item
};

class LayoutItem : public LayoutElement {
  Q_OBJECT
 public:
  // An item at the end of group.
  explicit LayoutItem(LayoutGroup* group);
  ~LayoutItem() override;

  QWidget* control() const { return m_control; }
  // The item takes the control over: it becomes a child of the layout control, is deleted
  // with the item, and keeps the size it has now until it is resized.
  void setControl(QWidget* control);

  QString caption() const { return m_caption; }
  void setCaption(const QString& caption);
  bool showCaption() const { return m_showCaption; }
  void setShowCaption(bool on);
  CaptionPos captionLayout() const { return m_captionPos; }
  void setCaptionLayout(CaptionPos pos);
  AlignH captionAlignHorz() const { return m_captionAlignH; }
  void setCaptionAlignHorz(AlignH a);
  AlignV captionAlignVert() const { return m_captionAlignV; }
  void setCaptionAlignVert(AlignV a);

  // Look of the item (caption font, control offsets); null follows the layout control.
  const LayoutLook* look() const { return m_look; }
  void setLook(const LayoutLook* look);
  const LayoutLook& effectiveLook() const;

  // The size the control keeps unless stretched.
  QSize controlSize() const { return m_designSize; }
  // Where the caption was drawn in the last layout pass (empty without caption).
  QRect captionRect() const;
  QRect controlRect() const;

 protected:
  QSize measure() override;
  void arrange(const QRect& r) override;
  void conceal() override;
  virtual void paint(QPainter& p);
  bool eventFilter(QObject* watched, QEvent* event) override;
  int captionWidth() const;  // own caption text width

 public:
  // A caption is shown (set and not switched off).
  bool hasCaption() const { return m_showCaption && !m_caption.isEmpty(); }

 protected:

  friend class LayoutControl;
  friend class LayoutGroup;
  QPointer<QWidget> m_control;
  QString m_caption;
  bool m_showCaption = true;
  CaptionPos m_captionPos = CaptionPos::Left;
  AlignH m_captionAlignH = AlignH::Left;
  AlignV m_captionAlignV = AlignV::Center;
  const LayoutLook* m_look = nullptr;
  QSize m_designSize;
  QSize m_appliedSize{-1, -1};
  int m_alignedCaptionWidth = -1;  // set by a vertical group that lines captions up
  bool m_userHidden = false;       // the control was hidden by its owner
  QRect m_captionRect;
  QRect m_controlRect;
};

// A splitter between two items: dragging it resizes the item before it.
class LayoutSplitterItem : public LayoutItem {
  Q_OBJECT
 public:
  explicit LayoutSplitterItem(LayoutGroup* group);

 protected:
  QSize measure() override;
  void paint(QPainter& p) override;
};

class LayoutGroup : public LayoutElement {
  Q_OBJECT
 public:
  // A group at the end of parent.
  explicit LayoutGroup(LayoutGroup* parent);
  ~LayoutGroup() override;
  bool isGroup() const override { return true; }
  bool isRoot() const { return m_parent == nullptr; }

  LayoutDirection direction() const { return m_direction; }
  void setDirection(LayoutDirection d);

  QString caption() const { return m_caption; }
  void setCaption(const QString& caption);
  bool showBorder() const { return m_showBorder; }
  void setShowBorder(bool on);

  // Expand button in the caption band; a collapsed group shows only its band.
  bool showExpandButton() const { return m_showExpand; }
  void setShowExpandButton(bool on);
  int expandButtonSize() const { return m_expandSize; }
  void setExpandButtonSize(int px);
  bool expanded() const { return m_expanded; }
  void setExpanded(bool on);

  const LayoutLook* look() const { return m_look; }
  void setLook(const LayoutLook* look);
  const LayoutLook& effectiveLook() const;

  int count() const { return m_children.size(); }
  LayoutElement* child(int i) const { return m_children.value(i); }
  const QList<LayoutElement*>& children() const { return m_children; }

  // Tabbed groups: the selected child.
  int itemIndex() const { return m_itemIndex; }
  void setItemIndex(int i);
  QRect tabRect(int i) const;  // header of tab i after layout

  QRect captionBandRect() const;
  QRect expandButtonRect() const;

 protected:
  // The root group of a layout control.
  explicit LayoutGroup(LayoutControl* container);
  QSize measure() override;
  void arrange(const QRect& r) override;
  void conceal() override;
  virtual void paint(QPainter& p);
  QMargins frame() const;        // border, caption band and padding
  bool drawsBorder() const;      // a border and a caption band (not as a tab page)
  int bandHeight() const;
  int tabBarHeight() const;
  QList<LayoutElement*> shownChildren() const;

  friend class LayoutElement;
  friend class LayoutItem;
  friend class LayoutControl;
  LayoutDirection m_direction = LayoutDirection::Vertical;
  QString m_caption;
  bool m_showBorder = false;
  bool m_showExpand = false;
  int m_expandSize = 13;
  bool m_expanded = true;
  const LayoutLook* m_look = nullptr;
  QList<LayoutElement*> m_children;
  int m_itemIndex = 0;
  QList<QRect> m_tabRects;
};

class LayoutControl : public QWidget {
  Q_OBJECT
 public:
  // withRoot false: the subclass makes the root itself with setRoot.
  explicit LayoutControl(QWidget* parent = nullptr, bool withRoot = true);
  ~LayoutControl() override;

  LayoutGroup* root() const { return m_root; }

  const LayoutLook* look() const { return m_look; }
  void setLook(const LayoutLook* look);
  const LayoutLook& effectiveLook() const;

  // Runs a pending layout pass now.
  void ensureLayout();
  // Marks the layout as changed; the pass runs when events are processed or on demand.
  void invalidate();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void setRoot(LayoutGroup* root);
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class LayoutElement;
  friend class LayoutItem;
  friend class LayoutGroup;
  void doLayout();
  void paintGroup(QPainter& p, LayoutGroup* g);
  LayoutElement* hit(LayoutGroup* g, const QPoint& pos) const;
  LayoutGroup* m_root = nullptr;
  const LayoutLook* m_look = nullptr;
  bool m_dirty = true;
  bool m_requested = false;
  bool m_inLayout = false;
  bool m_destroying = false;
  LayoutSplitterItem* m_drag = nullptr;
  QPoint m_dragStart;
  QSize m_dragSize;
  LayoutElement* m_dragTarget = nullptr;
};

}  // namespace widgets
