/*
 * Ties tab sheets to a tab widget and keeps the per-tab close buttons in step with the close mode.
 * Every insertion, removal and change of the current tab reruns applyCloseButtons, which adds or
 * removes only the buttons that differ from what the mode asks for. A close button closes its page
 * through closePage, which asks OnCanClose and then frees the page once the current event is done.
 */
#include "platform/widgets/PageControl.h"

#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace widgets {

namespace {
// Asks the current style which side of a tab holds the close button, so the buttons go where the
// style places them.
QTabBar::ButtonPosition closeSide(const QTabBar* bar) {
  return static_cast<QTabBar::ButtonPosition>(
      bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
}
}  // namespace

TabSheet::TabSheet(QWidget* owner) : QWidget(owner) {}

TabSheet::~TabSheet() = default;

void TabSheet::setPageControl(PageControl* pc) {
  // Leaves the old page control before joining the new one, so moving a sheet never leaves it in
  // both; a null pc only removes it.
  if (m_pc == pc) return;
  if (m_pc) {
    const int i = m_pc->indexOf(this);
    if (i >= 0) m_pc->removeTab(i);
  }
  m_pc = pc;
  if (pc) pc->addTab(this, m_caption);
}

void TabSheet::setCaption(const QString& caption) {
  m_caption = caption;
  if (m_pc) {
    const int i = m_pc->indexOf(this);
    if (i >= 0) m_pc->setTabText(i, caption);
  }
}

// The const_cast is there only because indexOf takes a non-const pointer; the result is -1 when
// the sheet belongs to no page control or is not found in it.
int TabSheet::pageIndex() const { return m_pc ? m_pc->indexOf(const_cast<TabSheet*>(this)) : -1; }

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
  resize(289, 193);
  connect(this, &QTabWidget::currentChanged, this, &PageControl::onCurrentChanged);
}

void PageControl::setActivePage(QWidget* page) {
  const int i = indexOf(page);
  if (i >= 0) setCurrentIndex(i);
}

void PageControl::setCloseButtonMode(CloseButtonMode m) {
  m_closeMode = m;
  applyCloseButtons();
}

bool PageControl::hasCloseButton(int i) const {
  const QWidget* b = tabBar()->tabButton(i, closeSide(tabBar()));
  // Only buttons carrying the property set in applyCloseButtons count, so another widget on that
  // side of the tab is not taken for a close button.
  return b && b->property("orlimClose").toBool();
}

void PageControl::applyCloseButtons() {
  QTabBar* bar = tabBar();
  const QTabBar::ButtonPosition side = closeSide(bar);
  for (int i = 0; i < count(); ++i) {
    const bool want = m_closeMode == CloseButtonMode::All ||
                      (m_closeMode == CloseButtonMode::ActiveTab && i == currentIndex());
    QWidget* have = bar->tabButton(i, side);
    const bool has = have && have->property("orlimClose").toBool();
    if (want == has) continue;
    if (want) {
      auto* b = new QToolButton(bar);
      b->setProperty("orlimClose", true);
      b->setText(QStringLiteral("×"));
      b->setAutoRaise(true);
      b->setFocusPolicy(Qt::NoFocus);
      b->setFixedSize(16, 16);
      QWidget* page = widget(i);
      // Captures the page rather than i, so the index is looked up at click time and stays right
      // after tabs before it move or close.
      connect(b, &QToolButton::clicked, this, [this, page] { closePage(indexOf(page)); });
      bar->setTabButton(i, side, b);
    } else {
      // The button is detached first and deleted only after the current event, because this can
      // run from that button's own click through closePage and tabRemoved.
      bar->setTabButton(i, side, nullptr);
      have->deleteLater();
    }
  }
}

bool PageControl::closePage(int i) {
  if (i < 0 || i >= count()) return false;
  // Without a handler every tab may close.
  if (OnCanClose && !OnCanClose(this, i)) return false;
  QWidget* page = widget(i);
  if (i >= count() || widget(i) != page) return false;  // the handler changed the tabs
  removeTab(i);
  page->deleteLater();
  return true;
}

void PageControl::onCurrentChanged() {
  // The buttons are updated before the signal and the PageChanged hook, so both already see the
  // buttons for the new tab.
  applyCloseButtons();
  emit changed();
  PageChanged();
}

void PageControl::tabInserted(int index) {
  QTabWidget::tabInserted(index);
  applyCloseButtons();
}

void PageControl::tabRemoved(int index) {
  QTabWidget::tabRemoved(index);
  applyCloseButtons();
}

}  // namespace widgets
