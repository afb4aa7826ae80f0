/*
 * Keeps the main window's open-windows bar in a guarded pointer and builds the case-window classes
 * around it. Each TMDIBASE adds a check button tagged with itself to that bar, finds it again by
 * that tag, presses it on activation and deletes it on destruction. TBaseFrame keeps itself
 * aligned to whatever parent it gets. ShowTabSheetByID reuses a tab with a matching key or builds
 * one.
 */
#include "lib/uMDIBase.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/ui/Align.h"
#include "platform/ui/Fonts.h"

namespace {
// A QPointer becomes null by itself when the bar is destroyed, so MDIWindowBar never returns a
// destroyed bar.
QPointer<ui::Bar> g_windowBar;
}

void SetMDIWindowBar(ui::Bar* aBar) {
  g_windowBar = aBar;
  if (aBar) aBar->show();
}

ui::Bar* MDIWindowBar() { return g_windowBar; }

// ---------------------------------------------------------------------------------------

TMDIBASE::TMDIBASE(ui::MdiFrame* AOwner) : ui::MdiChild(AOwner) {
  // The stored look of the case windows.
  setFont(ui::screenFontPx(ui::kKaiFamily, 16));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  if (subWindow()) {
    subWindow()->move(300, 292);
    subWindow()->resize(521 + 8, 148 + 30);
  }
}

TMDIBASE::~TMDIBASE() {
  if (ui::BarButton* b = WindowButton()) delete b;  // its link leaves the bar
}

void TMDIBASE::AfterConstruction() {
  ui::MdiChild::AfterConstruction();
  auto* button = new ui::BarButton(this);
  button->setText(windowTitle());
  button->setTag(this);
  button->setCheckButton(true);
  button->setGroupIndex(kMDIWindowButtonGroup);
  // Clicking the button keeps it down and brings its window forward through Show.
  connect(button, &QAction::triggered, this, [this, button] {
    button->setDown(true);
    Show();
  });
  if (ui::Bar* bar = MDIWindowBar()) {
    // endUpdate has to follow beginUpdate even when addItem throws, so the catch ends the update
    // before rethrowing.
    bar->beginUpdate();
    try {
      bar->addItem(button);
      button->setDown(true);
    } catch (...) {
      bar->endUpdate();
      throw;
    }
    bar->endUpdate();
  }
  Maximize();
}

ui::BarButton* TMDIBASE::WindowButton() const {
  ui::Bar* bar = MDIWindowBar();
  if (!bar) return nullptr;
  for (ui::BarButton* b : bar->buttons())
    if (b->tag() == this) return b;
  return nullptr;
}

void TMDIBASE::Activate() {
  ui::MdiChild::Activate();
  // Unlike WindowButton, this presses every button tagged with this window, not just the first
  // one.
  if (ui::Bar* bar = MDIWindowBar())
    for (ui::BarButton* b : bar->buttons())
      if (b->tag() == this) b->setDown(true);
}

void TMDIBASE::FormClose(ui::CloseAction& action) {
  // Free makes closing destroy the window, and the destructor then deletes its bar button.
  action = ui::CloseAction::Free;
  ui::MdiChild::FormClose(action);
}

// ---------------------------------------------------------------------------------------

TxxFrame::TxxFrame(QWidget* AOwner) : QWidget(AOwner) { resize(320, 240); }

TBaseFrame::TBaseFrame(QWidget* AOwner) : TxxFrame(AOwner) {
  setFont(ui::screenFont(ui::kKaiFamily, 12));
  alignToParent();
}

// With no parent, the frame keeps its own size and stays hidden until it is reparented.
void TBaseFrame::alignToParent() {
  if (parentWidget()) {
    ui::setAlign(this, ui::Align::Client);
    show();
  }
}

bool TBaseFrame::event(QEvent* e) {
  const bool r = TxxFrame::event(e);
  // The base handler runs first, and then a reparented frame fills its new parent.
  if (e->type() == QEvent::ParentChange) alignToParent();
  return r;
}

TevLayOutControl* TBaseFrame::NewLayOutControl() { return TevLayOutControl::CreateByOwner(this); }

// ---------------------------------------------------------------------------------------

TxxTabSheet::TxxTabSheet(widgets::PageControl* aPC, const QString& aID, const QString& aCaption)
    : widgets::TabSheet(aPC), ID(aID) {
  setCaption(aCaption);
  setPageControl(aPC);
}

QString GetTabSheetID(QWidget* aSheet) {
  const auto* s = qobject_cast<TxxTabSheet*>(aSheet);
  return s ? s->ID : QString();
}

widgets::TabSheet* ShowTabSheetByID(widgets::PageControl* aPC, const QString& aCaption, const QString& aID,
                                    const TControlClass& aControlClass) {
  for (int i = 0; i < aPC->pageCount(); ++i) {
    QWidget* page = aPC->page(i);
    // A page that is not a TxxTabSheet yields an empty key, so an empty aID can match such a page
    // too.
    if (GetTabSheetID(page) == aID) {
      aPC->setActivePage(page);
      return qobject_cast<widgets::TabSheet*>(page);
    }
  }
  auto* sheet = new TxxTabSheet(aPC, aID, aCaption);
  try {
    if (aControlClass) {
      QWidget* c = aControlClass(sheet);
      // A control made under some other parent is moved into the sheet, so that it fills the sheet
      // and is deleted with it.
      if (c->parentWidget() != sheet) c->setParent(sheet);
      ui::setAlign(c, ui::Align::Client);
      c->show();
    }
    aPC->setActivePage(sheet);
  } catch (...) {
    delete sheet;
    throw;
  }
  return sheet;
}
