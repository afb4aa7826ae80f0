// The application object, the modal seam, actions, dialogs, placement by side and bars.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <stdexcept>

#include "platform/ui/Action.h"
#include "platform/ui/Align.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"

TEST(Fonts, ScreenFontsMapToTheArPlFontsAt96Dpi) {
  const QFontInfo kai(ui::screenFont(ui::kKaiFamily, 12));
  EXPECT_EQ(kai.family(), "AR PL UKai TW");
  EXPECT_EQ(kai.pixelSize(), 16);
  const QFontInfo ming(ui::screenFontPx(ui::kMingFamily, 15));
  EXPECT_EQ(ming.family(), "AR PL UMing TW");
  EXPECT_EQ(ming.pixelSize(), 15);
  EXPECT_EQ(ui::pointsToPixels(14), 19);
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), "AR PL UKai TW");
  EXPECT_TRUE(ui::fontConfigText("/etc/fonts/fonts.conf").contains("<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"));
}

TEST(ApplicationObject, DefaultTitle) {
  EXPECT_EQ(ui::Application::defaultTitle("/opt/orlim/OrlimCln"), "Orlimcln");
  EXPECT_EQ(ui::Application::defaultTitle("C:/x/ORLIMCLN.EXE"), "Orlimcln");
  EXPECT_EQ(ui::Application::defaultTitle("a.b.c"), "a");
  EXPECT_EQ(ui::Application::defaultTitle(QString(300, 'X')).size(), 259);
}

TEST(ApplicationObject, QtsOwnButtonsAndDialogsReadInTraditionalChinese) {
  ASSERT_TRUE(ui::Application::instance()->qtTranslated());
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  const struct {
    QMessageBox::StandardButton button;
    const char* english;
  } buttons[] = {{QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Cancel"}, {QMessageBox::Yes, "Yes"},
                 {QMessageBox::No, "No"}};
  for (const auto& b : buttons) {
    const QString text = box.button(b.button)->text().remove(QLatin1Char('&'));
    EXPECT_NE(text, QLatin1String(b.english));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << b.english << " reads " << text.toStdString();
  }
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("確定"));
  // Qt's own dialogs: the file dialog's labels and the colour dialog's title.
  QFileDialog files(nullptr, QString(), QString(), QString());
  files.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_TRUE(files.labelText(QFileDialog::LookIn).contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
      << files.labelText(QFileDialog::LookIn).toStdString();
  QColorDialog colours;
  colours.setOption(QColorDialog::DontUseNativeDialog);
  EXPECT_TRUE(colours.windowTitle().contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
      << colours.windowTitle().toStdString();
}

// Whatever the desktop's language (ctest runs this program with LANG=C), Qt's own widgets
// speak Traditional Chinese (Taiwan): a calendar's month and day names.
TEST(ApplicationObject, TheDefaultLocaleIsTraditionalChineseWhateverTheDesktopSays) {
  EXPECT_EQ(QLocale().language(), QLocale::Chinese);
  EXPECT_EQ(QLocale().territory(), QLocale::Taiwan);
  QCalendarWidget calendar;
  calendar.setCurrentPage(2026, 12);
  calendar.show();
  auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_TRUE(month);
  EXPECT_TRUE(month->text().contains(QStringLiteral("12月"))) << month->text().toStdString();
  EXPECT_EQ(calendar.locale().standaloneMonthName(1), QStringLiteral("1月"));
  EXPECT_TRUE(calendar.locale().dayName(1, QLocale::ShortFormat).contains(QStringLiteral("一")))
      << calendar.locale().dayName(1, QLocale::ShortFormat).toStdString();
  if (qgetenv("LC_ALL") == "C") {
    EXPECT_NE(QLocale::system().language(), QLocale::Chinese) << "the desktop's own locale stays as it is";
  }
}

TEST(ApplicationObject, WindowsCarryOnlyTheirOwnCaption) {
  // The platform appends the application display name, when one is set, to every caption.
  ui::Application* app = ui::Application::instance();
  const QString before = app->title();
  app->setTitle(QStringLiteral("澄岳市防火管理及其他自主申報系統"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  app->setTitle(before);
}

TEST(ModalSeam, ScriptsAnswerInTurnAndRecordTheUnexpected) {
  ui::ModalScript script;
  script.answer(ui::mrYes);
  EXPECT_EQ(ui::messageDlg("繼續?", ui::MsgIcon::Question, ui::mbYes | ui::mbNo), ui::mrYes);
  ASSERT_EQ(script.requests().size(), 1);
  EXPECT_EQ(script.requests()[0].text, "繼續?");
  EXPECT_EQ(script.requests()[0].caption, ui::Application::instance()->title());
  // Nothing queued: answered as closed, and recorded.
  EXPECT_EQ(ui::messageDlg("再一次?", ui::MsgIcon::Question, ui::mbYes | ui::mbNo), ui::mrNo);
  EXPECT_EQ(ui::messageBox("x", "t", ui::mbOK, ui::MsgIcon::None), ui::mrOk);
  EXPECT_EQ(script.unexpected().size(), 2);
  {
    ui::ModalScript inner;  // the newest script answers
    inner.answer(ui::mrCancel);
    EXPECT_EQ(ui::messageBox("x", "t", ui::mbOK | ui::mbCancel, ui::MsgIcon::None), ui::mrCancel);
  }
  EXPECT_EQ(script.requests().size(), 3);
}

TEST(ModalSeam, FileDialogsAndShellOpen) {
  ui::ModalScript script;
  ui::FileDialogOptions o;
  o.filter = "xls files (*.xls)|*.xls";
  o.defaultExt = ".xls";
  script.then([](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::SaveFile);
    EXPECT_EQ(r.file.filter, "xls files (*.xls)|*.xls");
    return ui::ModalAnswer::choose({"/tmp/list"});
  });
  EXPECT_EQ(ui::saveFileDialog(o), "/tmp/list.xls");
  script.then([](const ui::ModalRequest&) { return ui::ModalAnswer::choose({"/tmp/a.XLS"}); });
  EXPECT_EQ(ui::saveFileDialog(o), "/tmp/a.XLS");
  script.then([](const ui::ModalRequest&) { return ui::ModalAnswer(); });
  EXPECT_EQ(ui::saveFileDialog(o), "");  // cancelled
  script.then([](const ui::ModalRequest&) { return ui::ModalAnswer::choose({"/a", "/b"}); });
  EXPECT_EQ(ui::openFileDialog(o), QStringList({"/a", "/b"}));
  script.then([](const ui::ModalRequest& r) {
    EXPECT_EQ(r.text, "http://example.org/CG");
    return ui::ModalAnswer();
  });
  EXPECT_TRUE(ui::shellOpen("http://example.org/CG"));
  EXPECT_FALSE(ui::shellOpen("/tmp/x.pdf"));  // nothing queued: not opened
  EXPECT_EQ(ui::toQtFilter("xls files (*.xls)|*.xls"), "xls files (*.xls)");
  EXPECT_EQ(ui::toQtFilter("圖檔|*.jpg;*.png|全部|*.*"), "圖檔 (*.jpg *.png);;全部 (*.*)");
}

// The program's open dialog, shown for real (no script): under LC_ALL=C its "Date Modified"
// column reads as the client's locale writes a date and time, not as the desktop's locale does
// ("13 Dec 2026 15:04:00").
TEST(ModalSeam, TheFileDialogsDateColumnReadsInTheClientsLocale) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = QStringLiteral("申報書.pdf");
  QFile file(dir.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QDateTime modified(QDate(2026, 12, 13), QTime(15, 4));
  ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  file.close();

  QString header, date;
  bool shown = false;
  // Runs inside the dialog's modal loop: reads the row of the file once the dialog's model has
  // read the folder, then opens the file by its name.
  std::function<void(int)> look = [&](int tries) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (tries > 0) QTimer::singleShot(20, [&look, tries] { look(tries - 1); });
      return;
    }
    shown = true;
    QTreeView* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view) {
      (void)QTest::qWaitFor(
          [&] {
            const QAbstractItemModel* m = view->model();
            for (int row = 0; row < m->rowCount(view->rootIndex()); ++row) {
              const QModelIndex at = m->index(row, 0, view->rootIndex());
              if (at.data().toString() != name) continue;
              date = m->index(row, 3, view->rootIndex()).data().toString();
              return true;
            }
            return false;
          },
          10000);
      header = view->model()->headerData(3, Qt::Horizontal).toString();
    }
    // Typed into the file name field, as a user would, and opened.
    if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) field->setText(name);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its Open button
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog did not take the file";
      dialog->reject();
    }
  };
  QTimer::singleShot(0, [&look] { look(250); });
  ui::setScriptRequired(false);
  ui::FileDialogOptions o;
  o.initialDir = dir.path();
  o.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
  const QStringList chosen = ui::openFileDialog(o);
  ui::setScriptRequired(true);

  ASSERT_TRUE(shown) << "no file dialog came";
  EXPECT_EQ(chosen, QStringList{dir.filePath(name)});
  EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << header.toStdString();
  EXPECT_EQ(date.toStdString(), "2026/12/13 下午3:04");
}

TEST(ModalSeam, ThePrintDialogHandsThePrinterToTheScript) {
  QPrinter printer;
  {
    ui::ModalScript script;
    script.then([&printer](const ui::ModalRequest& r) {
      EXPECT_EQ(r.kind, ui::ModalRequest::Kind::Print);
      EXPECT_EQ(r.printer, &printer);
      EXPECT_EQ(r.pageCount, 4);
      EXPECT_EQ(r.caption, "列印");
      return ui::ModalAnswer::of(ui::mrOk);
    });
    script.answer(ui::mrCancel);
    EXPECT_TRUE(ui::printDialog(&printer, 4, "列印"));
    EXPECT_FALSE(ui::printDialog(&printer, 4, "列印"));
    EXPECT_FALSE(ui::printDialog(&printer, 4));  // nothing queued: not printed
    EXPECT_EQ(script.unexpected().size(), 1);
  }
  // Without a script, under the test program's rule, it is refused and counted.
  const int before = ui::unscriptedRequests();
  EXPECT_FALSE(ui::printDialog(&printer, 1));
  EXPECT_EQ(ui::unscriptedRequests(), before + 1);
  EXPECT_FALSE(ui::printDialog(nullptr, 1));
}

TEST(Actions, ExecuteOnlyWhenEnabledAndNeverInsideItself) {
  ui::Action a("執行");
  int runs = 0, nested = -1;
  bool allowed = false;
  a.OnUpdate = [&](QObject* s) { static_cast<QAction*>(s)->setEnabled(allowed); };
  a.OnExecute = [&](QObject*) {
    ++runs;
    nested = a.execute() ? 1 : 0;
  };
  EXPECT_FALSE(a.execute());
  allowed = true;
  EXPECT_TRUE(a.execute());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(nested, 0);
  EXPECT_FALSE(a.isRunning());
  a.OnExecute = [](QObject*) { throw std::runtime_error("x"); };
  EXPECT_THROW(a.execute(), std::runtime_error);
  EXPECT_FALSE(a.isRunning());
}

TEST(Actions, IdlePassRunsTheRulesOfVisibleWindowsAndOfADialogAboutToShow) {
  QWidget shown, hidden, dialog;
  shown.show();
  auto* a = new ui::Action(&shown);
  auto* b = new ui::Action(&hidden);
  auto* c = new ui::Action(&dialog);
  int ra = 0, rb = 0, rc = 0;
  a->OnUpdate = [&](QObject*) { ++ra; };
  b->OnUpdate = [&](QObject*) { ++rb; };
  c->OnUpdate = [&](QObject*) { ++rc; };
  ui::Action::updateAll(&dialog);
  EXPECT_EQ(ra, 1);
  EXPECT_EQ(rb, 0);
  EXPECT_EQ(rc, 1);
  // A failing rule goes to the default handler.
  b->OnUpdate = nullptr;
  a->OnUpdate = [](QObject*) { throw std::runtime_error("規則錯誤"); };
  ui::ModalScript script;
  script.answer(ui::mrOk);
  ui::Application::instance()->idle();
  ASSERT_EQ(script.requests().size(), 1);
  EXPECT_EQ(script.requests()[0].text, "規則錯誤");
}

TEST(Dialog, EnterAndEscDoNothingByThemselvesAndTheCloseBoxCancels) {
  ui::Dialog d;
  auto* e = new QLineEdit(&d);
  d.SetWidth(300);
  d.SetHeight(200);
  EXPECT_EQ(d.Width(), 300);
  EXPECT_EQ(d.Height(), 200);
  EXPECT_EQ(d.width(), 300 - 2 * ui::kDialogFrame);
  EXPECT_EQ(d.height(), 200 - 2 * ui::kDialogFrame - ui::kDialogCaption);
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.dialog, &d);
    QTest::keyClick(e, Qt::Key_Escape);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    d.close();
    return ui::ModalAnswer::keep();
  });
  EXPECT_EQ(d.ShowModal(), ui::mrCancel);
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::of(ui::mrYes); });
  EXPECT_EQ(d.ShowModal(), ui::mrYes);
  EXPECT_FALSE(d.isVisible());
  // A handler that neither ends the dialog nor answers leaves it to be cancelled.
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::keep(); });
  EXPECT_EQ(d.ShowModal(), ui::mrCancel);
  EXPECT_EQ(script.unexpected().size(), 1);
}

namespace {
class Preview : public ui::Dialog {
 public:
  QList<int> keys;
  bool consume = true;
  QWidget* target = nullptr;
  bool FormKeyDown(QKeyEvent* e) override {
    keys << e->key();
    target = keyTarget();
    return consume;
  }
};
}  // namespace

TEST(Dialog, KeyPreviewSeesKeysBeforeTheControls) {
  Preview d;
  d.setKeyPreview(true);
  auto* e = new QLineEdit(&d);
  d.show();
  QTest::keyClick(e, Qt::Key_A);
  EXPECT_EQ(d.keys, QList<int>{Qt::Key_A});
  EXPECT_EQ(d.target, e);
  EXPECT_EQ(e->text(), "");  // consumed
  d.consume = false;
  QTest::keyClick(e, Qt::Key_B);
  EXPECT_EQ(e->text(), "b");
  QLineEdit elsewhere;  // keys of other windows are not seen
  elsewhere.show();
  QTest::keyClick(&elsewhere, Qt::Key_C);
  EXPECT_EQ(d.keys.size(), 2);
}

TEST(Align, SidesInOrderAndTheClientTakesTheRest) {
  QWidget p;
  p.resize(400, 300);
  auto* top = new QWidget(&p);
  top->resize(10, 30);
  auto* bottom = new QWidget(&p);
  bottom->resize(10, 24);
  auto* left = new QWidget(&p);
  left->resize(50, 10);
  auto* client = new QWidget(&p);
  ui::setAlign(client, ui::Align::Client);
  ui::setAlign(bottom, ui::Align::Bottom);
  ui::setAlign(left, ui::Align::Left);
  ui::setAlign(top, ui::Align::Top);
  EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 30));
  EXPECT_EQ(bottom->geometry(), QRect(0, 276, 400, 24));
  EXPECT_EQ(left->geometry(), QRect(0, 30, 50, 246));
  EXPECT_EQ(client->geometry(), QRect(50, 30, 350, 246));
  EXPECT_EQ(ui::alignOf(left), ui::Align::Left);
  p.resize(500, 300);
  p.layout()->setGeometry(p.rect());
  EXPECT_EQ(client->geometry(), QRect(50, 30, 450, 246));
}

TEST(Bars, CheckButtonsOfAGroupAreDownOneAtATime) {
  ui::Bar bar("使用中視窗");
  QObject owner;
  QList<ui::BarButton*> bs;
  for (int i = 0; i < 3; ++i) {
    auto* b = new ui::BarButton(&owner);
    b->setCheckButton(true);
    b->setGroupIndex(i < 2 ? 88 : 0);
    bar.addItem(b);
    bs << b;
  }
  bs[0]->setDown(true);
  bs[2]->setDown(true);
  bs[1]->setDown(true);
  EXPECT_FALSE(bs[0]->down());
  EXPECT_TRUE(bs[1]->down());
  EXPECT_TRUE(bs[2]->down());  // another group
  bs[0]->trigger();
  EXPECT_TRUE(bs[0]->down());
  EXPECT_FALSE(bs[1]->down());
  delete bs[0];
  EXPECT_EQ(bar.buttons().size(), 2);
  bar.beginUpdate();
  EXPECT_FALSE(bar.updatesEnabled());
  bar.endUpdate();
  EXPECT_TRUE(bar.updatesEnabled());
}
