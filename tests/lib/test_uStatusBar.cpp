// The main window's status bar: progress, counter texts, hints and the information panel.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMainWindow>
#include <QTest>

#include "lib/uStatusBar.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"

namespace {
// Each test gets a fresh 700 by 400 main window with a 16-pixel Kai font and the status bar
// NewMainStatusBar installs in it. The application hint lives on the ui::Application singleton and
// outlives the test, so tests that set it clear it again before they end.
struct Main : ::testing::Test {
  QMainWindow window;
  TStatusBar* bar = nullptr;
  void SetUp() override {
    // The font is set on the window before the bar is made, so the bar starts from 16 pixels; the
    // first test expects a height of 16 + 8 = 24.
    window.setFont(ui::screenFontPx(ui::kKaiFamily, 16));
    window.resize(700, 400);
    bar = NewMainStatusBar(&window);
  }
};
}  // namespace

TEST_F(Main, BarSitsAtTheBottomAndFollowsTheFont) {
  EXPECT_EQ(window.statusBar(), bar);
  EXPECT_EQ(bar->height(), 24);  // 16 pixels + 8
  // Changing the bar's own font resizes it at once: 20 + 8 = 28.
  bar->setFont(ui::screenFontPx(ui::kKaiFamily, 20));
  EXPECT_EQ(bar->height(), 28);
  EXPECT_EQ(bar->ProgressBar()->toolTip(), "資料處理進度");
  EXPECT_EQ(bar->findChild<QWidget*>("ProgressPanel")->width(), 150);
  EXPECT_EQ(bar->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // The hint timings are read from the application, not from the bar: a hint shows after 250 ms
  // and goes away after 10 s.
  EXPECT_EQ(ui::Application::instance()->hintStyle().hideAfterMs, 10000);
  EXPECT_EQ(ui::Application::instance()->hintStyle().showAfterMs, 250);
}

TEST_F(Main, ProgressCountsStepsAndClampsPositions) {
  // A total of 0 still gives a bar running to 100, and the text passed in becomes the hint as it
  // is.
  bar->BeginProgress(0, "資料處理中...");
  EXPECT_EQ(bar->ProgressBar()->maximum(), 100);
  EXPECT_EQ(bar->ProgressBar()->position(), 0);
  EXPECT_TRUE(bar->ProgressBar()->isTextVisible());
  EXPECT_EQ(bar->HintText(), "資料處理中...");

  // Trace with a total of 10: each StepProgress shows the position it starts from, so four empty
  // steps end at position 4 showing "3/10". The fifth step carries "第5頁", shows "第5頁(4/10)" and
  // moves the bar to 5.
  bar->BeginProgress(10, "產生文件");
  bar->StepProgress("");
  EXPECT_EQ(bar->HintText(), "0/10");  // the counter shows the position before the step
  bar->StepProgress("");
  bar->StepProgress("");
  bar->StepProgress("");
  EXPECT_EQ(bar->HintText(), "3/10");
  bar->StepProgress("第5頁");
  EXPECT_EQ(bar->HintText(), "第5頁(4/10)");
  EXPECT_EQ(bar->ProgressBar()->position(), 5);

  // A transfer larger than announced: the bar shows full, nothing fails.
  bar->PosProgress(25);
  // PosProgress keeps the position between 0 and the maximum: 25 becomes 10, and -5 below becomes
  // 0; extra steps at the end stay at 10.
  EXPECT_EQ(bar->ProgressBar()->position(), 10);
  for (int i = 0; i < 3; ++i) bar->StepProgress("");
  EXPECT_EQ(bar->ProgressBar()->position(), 10);
  bar->PosProgress(-5);
  EXPECT_EQ(bar->ProgressBar()->position(), 0);

  // Ending the progress resets the position, hides the bar's text and clears the hint.
  bar->EndProgress();
  EXPECT_EQ(bar->ProgressBar()->position(), 0);
  EXPECT_FALSE(bar->ProgressBar()->isTextVisible());
  EXPECT_EQ(bar->HintText(), "");
}

// The panel is as wide as its text in the bar's font plus 4 pixels, so it grows and shrinks with
// each SetInfo.
TEST_F(Main, InformationPanelFollowsItsText) {
  const QFontMetrics fm(bar->font());
  bar->SetInfo("使用者:王小明");
  EXPECT_EQ(bar->InfoText(), "使用者:王小明");
  EXPECT_EQ(bar->InfoWidth(), fm.horizontalAdvance("使用者:王小明") + 4);
  const int longer = bar->InfoWidth();
  bar->SetInfo("使用者:歐陽大大明");
  EXPECT_GT(bar->InfoWidth(), longer);
  bar->SetInfo("使用者:李");
  EXPECT_LT(bar->InfoWidth(), longer);
}

TEST_F(Main, HintsAndTheApplicationHint) {
  ui::Application* app = ui::Application::instance();
  bar->SetHint("存檔中");
  EXPECT_EQ(bar->HintText(), "存檔中");
  bar->ClearHint();
  EXPECT_EQ(bar->HintText(), "");

  // After creation the hint panel shows the application's hint by itself, which may
  // replace a progress hint.
  EXPECT_FALSE(bar->AutoHint());
  // Without AutoHint, an application hint set while a progress runs replaces the progress hint.
  bar->BeginProgress(5, "下載中");
  app->setHint("重新讀取清單");
  EXPECT_EQ(bar->HintText(), "重新讀取清單");
  bar->EndProgress();

  // With AutoHint the progress switches the automatic hints off until it ends.
  bar->SetAutoHint(true);
  bar->BeginProgress(5, "下載中");
  app->setHint("新案件");
  EXPECT_EQ(bar->HintText(), "下載中");
  bar->EndProgress();
  app->setHint("編輯案件");
  EXPECT_EQ(bar->HintText(), "編輯案件");
  // Clears the shared application hint so the next test starts with none.
  app->setHint(QString());
}

TEST_F(Main, HoveringAControlSetsTheApplicationHint) {
  window.show();
  // A child with a tooltip: Enter copies the tooltip into the application hint, which the bar then
  // shows; Leave clears it again.
  QWidget* w = new QWidget(&window);
  w->setToolTip("受理期間");
  w->setGeometry(10, 10, 50, 20);
  w->show();
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(w, &enter);
  EXPECT_EQ(ui::Application::instance()->hint(), "受理期間");
  EXPECT_EQ(bar->HintText(), "受理期間");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  EXPECT_EQ(ui::Application::instance()->hint(), "");
}

TEST(StatusBarItems, ItemVisibility) {
  QAction a(nullptr);
  // SetBarItemVisible is static, so it works on any action without a bar.
  TStatusBar::SetBarItemVisible(&a, false);
  EXPECT_FALSE(a.isVisible());
  TStatusBar::SetBarItemVisible(&a, true);
  EXPECT_TRUE(a.isVisible());
}
