/*
 * Builds the program's status bar with three panels: a fixed-width info panel, a stretching hint
 * panel and a panel holding a progress bar. The calls run in this order: BeginProgress, then
 * StepProgress or PosProgress, then EndProgress. When FAutoHint is set, BeginProgress takes the
 * hint panel away from the application's automatic hints and EndProgress gives it back.
 * NewMainStatusBar places a new bar and sets the application-wide hint style.
 */
#include "lib/uStatusBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QMainWindow>

#include "lib/uLayOut.h"
#include "platform/ui/Align.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"

TStatusBar::TStatusBar(QWidget* AOwner) : widgets::StatusBar(AOwner) {
  InfoPanel = addTextPanel();
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  InfoPanel->setFixedPanelWidth(4);
  HintPanel = addTextPanel();
  HintPanel->setObjectName(QStringLiteral("HintPanel"));
  HintPanel->setStretch();
  HintPanel->setAutoHint(true);  // the application's hint shows by itself
  ProgressPanel = addContainerPanel(150);
  ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
  FProgressBar = new widgets::ProgressBar;
  FProgressBar->setShowText(false);
  FProgressBar->setToolTip(QStringLiteral("資料處理進度"));
  ProgressPanel->setControl(FProgressBar);
}

void TStatusBar::SetAutoHint(bool on) {
  FAutoHint = on;
  HintPanel->setAutoHint(on);
}

void TStatusBar::BeginProgress(int nCnt, const QString& aHint) {
  FProgressBar->setPosition(0);
  // A count of 0 gives a maximum of 100.
  FProgressBar->setMax(nCnt == 0 ? 100 : nCnt);
  FProgressBar->setPosition(0);
  FProgressBar->setShowText(true);
  FProgressBar->repaint();
  if (FAutoHint) HintPanel->setAutoHint(false);
  HintPanel->setText(aHint);
  repaint();
}

void TStatusBar::StepProgress(const QString& cTxt) {
  // The counter shows the position before this step, so with nCnt 5 and text "Load" the first call
  // shows "Load(0/5)" and leaves the position at 1.
  const QString counter =
      QStringLiteral("%1/%2").arg(FProgressBar->position()).arg(FProgressBar->maximum());
  SetHint(cTxt.isEmpty() ? counter : cTxt + QStringLiteral("(") + counter + QStringLiteral(")"));
  FProgressBar->setPosition(FProgressBar->position() + 1);
  FProgressBar->repaint();
}

void TStatusBar::PosProgress(int i) {
  FProgressBar->setPosition(i);
  FProgressBar->repaint();
}

void TStatusBar::EndProgress() {
  if (FAutoHint) HintPanel->setAutoHint(true);
  SetHint(QString());
  FProgressBar->setShowText(false);
  FProgressBar->setPosition(0);
  FProgressBar->repaint();
}

void TStatusBar::SetInfo(const QString& cTxt) {
  // The text is measured in the bar's own font, so the panel is sized to this text on every call.
  const int w = QFontMetrics(font()).horizontalAdvance(cTxt);
  // Frame (1 + 1) and indent (2) take exactly the 4 pixels.
  InfoPanel->setFixedPanelWidth(w + 4);
  InfoPanel->setText(cTxt);
}

void TStatusBar::SetHint(const QString& cTxt) {
  HintPanel->setText(cTxt);
  repaint();
}

void TStatusBar::ClearHint() { SetHint(QString()); }

void TStatusBar::SetBarItemVisible(QAction* aItem, bool aVisible) {
  if (aItem) aItem->setVisible(aVisible);
}

QString TStatusBar::HintText() const { return HintPanel->text(); }
QString TStatusBar::InfoText() const { return InfoPanel->text(); }
int TStatusBar::InfoWidth() const { return InfoPanel->width(); }

TStatusBar* NewMainStatusBar(QWidget* AOwner) {
  auto* bar = new TStatusBar(AOwner);
  // Inside a QMainWindow the bar becomes its status bar. Under any other owner it is docked at the
  // bottom, and with no owner it is not placed.
  if (auto* mw = qobject_cast<QMainWindow*>(AOwner)) {
    mw->setStatusBar(bar);
  } else if (AOwner) {
    ui::setAlign(bar, ui::Align::Bottom);
  }
  widgets::setTextColor(bar, clBlue);
  // The text colour is set on the bar and on each panel separately.
  for (int i = 0; i < bar->panelCount(); ++i) widgets::setTextColor(bar->panel(i), clBlue);
  // The hint style applies to the whole application, so every new bar sets it again: hints appear
  // after 250 ms and hide after 10 s.
  if (ui::Application* app = ui::Application::instance()) {
    ui::HintStyle style;
    style.hideAfterMs = 10000;
    style.showAfterMs = 250;
    style.font = ui::screenFont(ui::kKaiFamily, 12);
    style.rounded = true;
    app->setHintStyle(style);
  }
  bar->show();
  return bar;
}
