// Lays out an inspection check table with the editing controller on the running X display,
// fills a few cells as a user would, and saves a picture of the window for the
// documentation:
//   xvfb-run -s "-screen 0 800x700x24" ebook_shot docs/ebook-edit.png
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>

#include "inspection/uEBookFrame.h"
#include "inspection/uSafeBook.h"
#include "platform/ui/Application.h"

namespace {

// A part of an indoor hydrant check table.
class HydrantPage : public TSafeBook {
 public:
  // The page is 675 pixels wide: every row below fills it exactly, e.g. 160 + 380 + 135 for the
  // result header and 25 + 135 + 200 + 45 + 135 + 135 for each item row.
  void CreateControls() override {
    TEBookControler& c = *Controler();
    c.nMaxWidth = 675;
    c.BorderLabel(675, 1, QStringLiteral("室 內 消 防 栓 設 備 檢 查 表"), false);
    c.Script(675, 1, QStringLiteral("區劃名稱:              設備方式:#全區##局部##移動#"));
    c.LineFeed(1);
    c.BorderLabel(80, 2, QStringLiteral("檢修設\n備名稱"), false);
    c.BorderLabel(80, 2, QStringLiteral("幫浦"), false);
    c.BorderLabel(70, 1, QStringLiteral("製造廠："), false);
    c.FullEditText(175, 0);
    // The caption and edit just placed take 70 + 175 = 245 pixels, so this steps back to the start
    // of that pair and one row down, putting the model line under the maker line.
    c.OffSet(-245, 1);
    c.BorderLabel(70, 1, QStringLiteral("型  號："), false);
    c.FullEditText(175, 0);
    // Moves back up the one row the model line went down.
    c.OffSet(0, -1);
    c.BorderLabel(70, 2, QStringLiteral("電動機"), false);
    // The two label/edit pairs between Push and Pop take 70 + 130 + 70 + 130 = 400 pixels.
    c.Push();
    c.BorderLabel(70, 1, QStringLiteral("製造廠："), false);
    c.FullEditText(130, 0);
    c.BorderLabel(70, 1, QStringLiteral("型  號："), false);
    c.FullEditText(130, 0);
    c.Pop();
    c.BorderLabel(160, 2, QStringLiteral("檢 修 項 目"), false);
    c.Push();
    c.BorderLabel(380, 1, QStringLiteral("檢 修 結 果"), false);
    c.BorderLabel(135, 1, QStringLiteral("處置措施"), false);
    c.BorderLabel(200, 1, QStringLiteral("種別、容量等內容"), false);
    c.BorderLabel(45, 1, QStringLiteral("判定"), false);
    c.BorderLabel(135, 1, QStringLiteral("不良狀況"), false);
    c.Border(135, 1, true);
    c.Pop();
    const QStringList items = {QStringLiteral("周圍狀況"), QStringLiteral("外形"),
                               QStringLiteral("水量"), QStringLiteral("水位計"),
                               QStringLiteral("閥類"), QStringLiteral("自動給水裝置")};
    // The label is as many rows high as there are items (6 here), so it spans one row per item
    // beside them.
    c.BorderLabel(25, static_cast<int>(items.size()), QStringLiteral("水源"), false);
    c.Push();
    for (const QString& item : items) {
      c.BorderLabel(135, 1, item, false);
      // Each item row ends up with five editors: the content edit, the judgment combo, the defect
      // edit and the action button edit.
      c.FullEditText(200, 1);
      AddJudgeCombo(45, 1);
      c.FullEditText(135, 1);
      c.ButtonEdit(135, 1);
    }
    c.Pop();
    c.BorderLabel(160, 3, QStringLiteral("備註"), false);
    c.Memo(515, 3, false);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("OrlimCln"));
  ui::Application app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ebook-edit.png");

  // The values are "number=value" lines joined by "\r\n". The value of 33 is quoted where it holds
  // a comma, followed by more text after the closing quote.
  TEBookEdtControler c(QStringLiteral(
      "1=A棟地下一層\r\n2=Y\r\n5=天鷹機械\r\n6=TP-100\r\n8=EM-7.5\r\n9=無異狀\r\n10=○\r\n"
      "13=無損傷\r\n14=○\r\n17=18立方公尺\r\n18=Ｘ\r\n19=水量不足\r\n20=補充水源\r\n"
      "22=/\r\n26=○\r\n33=\"已改善,待複查\",另附照片\r\n"));
  QWidget window;
  window.setWindowTitle(QStringLiteral("檢修申報書"));
  window.resize(700, 345);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The frame is built from the values before it goes into the layout. The loop below then finds
  // the editors it made among the scroll box's controls.
  c.LoadEBook(std::make_unique<HydrantPage>());
  layout->addWidget(c.EBookFrame());
  // Edits as a user makes them: they are written back to the value lines at once.
  for (QWidget* w : c.EBookFrame()->ScrollBox()->Controls()) {
    // Relies on editor 3 being a check box and editor 21 a line edit. The casts are used without a
    // check.
    if (EBookTag(w) == 3) qobject_cast<QCheckBox*>(w)->setChecked(true);
    if (EBookTag(w) == 21) qobject_cast<QLineEdit*>(w)->setText(QStringLiteral("指示正常"));
  }
  window.show();
  // About one second of event processing in 25 ms steps. This lets the window be mapped and
  // painted on the display before it is read back from the screen.
  for (int i = 0; i < 40; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(25);
  }
  // Reads the window's pixels off the screen, which is why this needs a running X display.
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  const bool saved = shot.save(out);
  // SortedData is printed after the picture, so the output also shows the edits written back into
  // the value lines.
  std::printf("%s %s %dx%d\n%s", saved ? "saved" : "failed", qPrintable(out), shot.width(),
              shot.height(), qPrintable(c.SortedData()));
  return saved ? 0 : 1;
}
