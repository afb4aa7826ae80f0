// The application object, the modal seam, actions, dialogs, placement by side and bars.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <sys/time.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/ui/Action.h"
#include "platform/ui/Align.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"
#include "tests/support/HangGuard.h"
#include "platform/ui/PlatformNoise.h"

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

// A window without a caption of its own (a question dialog) shows the application's title on
// the desktop ("Orlimcln" for OrlimCln), not the program file's name that Qt's platform plugins
// show for a window without a title ("OrlimCln"); the window's own caption, which scripts and
// forms read, stays empty.
TEST(ApplicationObject, AWindowWithoutACaptionShowsTheApplicationsTitle) {
  ui::Application* app = ui::Application::instance();
  const QString before = app->title();
  const QString title = ui::Application::defaultTitle(QStringLiteral("/opt/orlim/OrlimCln"));
  app->setTitle(title);
  ui::Dialog dialog;
  dialog.show();
  ASSERT_TRUE(dialog.windowHandle());
  EXPECT_EQ(dialog.windowHandle()->title(), title);
  EXPECT_EQ(dialog.windowTitle(), QString());
  const struct {
    QString caption;
    QString shown;
  } captions[] = {{QStringLiteral("請確認"), QStringLiteral("請確認")}, {QString(), title}};
  for (const auto& c : captions) {
    dialog.setWindowTitle(c.caption);
    EXPECT_EQ(dialog.windowHandle()->title(), c.shown) << "caption \"" << c.caption.toStdString() << '"';
  }
  dialog.hide();
  app->setTitle(before);
}

// The offscreen platform's warning that it cannot pass size limits on is kept out of what the
// program prints; every other message goes on to the handler before.
TEST(ApplicationObject, OnlyThePlatformsKnownNoiseIsKeptQuiet) {
  static QStringList passed;
  const QtMessageHandler before = ui::platformnoise::next;
  ui::platformnoise::next = [](QtMsgType, const QMessageLogContext&, const QString& message) { passed << message; };
  qWarning("This plugin does not support propagateSizeHints()");
  qWarning("This plugin does not support grabbing the keyboard");
  qWarning("This plugin does not support raise()");
  qWarning("This plugin does not support setParent()");
  qCritical("This plugin does not support propagateSizeHints() either");
  ui::platformnoise::next = before;
  EXPECT_EQ(passed, QStringList({"This plugin does not support setParent()",
                                 "This plugin does not support propagateSizeHints() either"}));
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

namespace {

// A Latin word with a small letter in it ("Folder", "bytes", "kB", "MiB"): English where the
// dialog should speak Chinese. Capitals alone ("PDF", "KB") are names and units.
const QRegularExpression kEnglishWord(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));
const QRegularExpression kHan(QStringLiteral("\\p{Han}"));

// How a test uses one of the program's open or save dialogs, shown for real (no script), as a
// user who never opened one meets it (no settings of Qt's file dialog kept).
struct FileDialogUse {
  bool save = false;
  ui::FileDialogOptions options;  // initialDir: the folder it opens on
  QStringList names;              // names the listing must hold (with their kinds) before it is read
  bool scrolls = false;           // the folder holds more names than the listing shows at once
  QString typed;                  // typed into the file name field key by key, then Enter
  // The question before an existing file is replaced: the seam's real question box, answered
  // "yes"; or, with scriptAnswers, a script installed while the dialog shows, that answers it with
  // question (none queued where no question is to come).
  bool scriptAnswers = false;
  ui::ModalHandler question;
};

// What the dialog showed at its first size, read inside its modal loop, and what it returned.
struct FileDialogReading {
  bool shown = false;
  QStringList headers;               // the listing's column captions
  QHash<QString, QStringList> rows;  // a name in the folder -> its size, kind and date texts
  QStringList cut;                   // "caption: pixels its widest cell needs / its width"
  int hiddenWidth = 0;               // pixels of the listing past the right edge of its view
  bool verticalBar = false;          // the listing's scroll bars, as shown
  bool horizontalBar = false;
  QStringList words;                 // the dialog's own texts: title, labels, buttons, tooltips, menus
  QStringList questions;             // the questions asked before a file is replaced
  bool questionDefaultsToNo = false;  // the real question box: Enter answers "no"
  QStringList unscripted;            // questions that passed the seam by, requests the script missed
  bool stayedOpen = false;           // the dialog was still open after Enter
  QStringList chosen;                // what the dialog returned
};

// Types text into a widget key by key, as a user does; a character no key names (Chinese) comes
// as the text of a key, as an input method gives it.
void typeInto(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(field, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

FileDialogReading useFileDialog(const FileDialogUse& use) {
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog"));
  FileDialogReading seen;
  auto textsOf = [&seen](QWidget* w) {
    for (auto* label : w->findChildren<QLabel*>())
      if (label->isVisibleTo(w)) seen.words << label->text();
    for (auto* button : w->findChildren<QAbstractButton*>())
      if (button->isVisibleTo(w)) seen.words << button->text();
    for (auto* child : w->findChildren<QWidget*>())
      if (child->isVisibleTo(w)) seen.words << child->toolTip();
    for (auto* action : w->findChildren<QAction*>()) seen.words << action->text() << action->toolTip();
  };
  // A question box that shows: read and answered "yes", or, where the script is to answer the
  // question, recorded as one that passed the seam by and answered "no".
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (use.scriptAnswers) {
      seen.unscripted << box->text();
      box->done(QMessageBox::No);
      return;
    }
    seen.questions << box->text();
    seen.questionDefaultsToNo = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No);
    textsOf(box);
    box->button(QMessageBox::Yes)->click();
  });
  QTimer dialogs;
  QObject::connect(&dialogs, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogs.stop();
    seen.shown = true;
    QTreeView* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) {
      ADD_FAILURE() << "the dialog has no detail view";
      dialog->reject();
      return;
    }
    const QAbstractItemModel* m = view->model();
    // The listing's sizes, kinds and dates come from a thread of the dialog's own, which on a busy
    // machine may wait seconds for its turn: waited for up to a minute, ending once they are in.
    (void)QTest::qWaitFor(
        [&] {
          seen.rows.clear();
          for (int row = 0; row < m->rowCount(view->rootIndex()); ++row) {
            QStringList texts;
            for (int column = 1; column < 4; ++column) texts << m->index(row, column, view->rootIndex()).data().toString();
            seen.rows.insert(m->index(row, 0, view->rootIndex()).data().toString(), texts);
          }
          for (const QString& name : use.names)
            if (!seen.rows.contains(name) || seen.rows[name][1].isEmpty()) return false;
          return true;
        },
        testsupport::kHangMs);
    // The listing laid out with its rows: its scroll bars as the user sees them.
    if (use.scrolls) (void)QTest::qWaitFor([view] { return view->verticalScrollBar()->isVisible(); }, testsupport::kHangMs);
    QCoreApplication::sendPostedEvents();
    seen.verticalBar = view->verticalScrollBar()->isVisible();
    seen.horizontalBar = view->horizontalScrollBar()->isVisible();
    for (int column = 0; column < 4; ++column) seen.headers << m->headerData(column, Qt::Horizontal).toString();
    for (int column = 1; column < 4; ++column) {
      const int needed = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);  // the widest cell
      if (needed > view->columnWidth(column))
        seen.cut << QStringLiteral("%1: %2 / %3").arg(seen.headers[column]).arg(needed).arg(view->columnWidth(column));
    }
    seen.hiddenWidth = view->header()->length() - view->viewport()->width();
    seen.words << dialog->windowTitle();
    textsOf(dialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; types && i < types->count(); ++i) seen.words << types->itemText(i);
    // The places beside the listing that are no folder's name (a folder's tooltip is its path).
    if (auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar")))
      for (int row = 0; row < places->model()->rowCount(); ++row)
        if (places->model()->index(row, 0).data(Qt::ToolTipRole).toString().isEmpty())
          seen.words << places->model()->index(row, 0).data().toString();

    // Typed over whatever the file name field holds, as a user would, and taken with Enter.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field) {
      ADD_FAILURE() << "the dialog has no file name field";
      dialog->reject();
      return;
    }
    std::optional<ui::ModalScript> script;
    if (use.scriptAnswers) script.emplace();
    if (use.question) script->then(use.question);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    typeInto(field, use.typed);
    QTest::keyClick(field, Qt::Key_Return);
    seen.stayedOpen = dialog->isVisible();
    if (script) {
      for (const ui::ModalRequest& r : script->requests())
        if (r.kind == ui::ModalRequest::Kind::MessageBox) seen.questions << r.text;
      seen.unscripted << script->unexpected();
      if (script->pending() > 0) seen.unscripted << QStringLiteral("(no question asked)");
    }
    if (dialog->isVisible()) dialog->reject();
  });
  boxes.start(20);
  dialogs.start(20);
  ui::setScriptRequired(false);
  if (use.save)
    seen.chosen = QStringList{ui::saveFileDialog(use.options)};
  else
    seen.chosen = ui::openFileDialog(use.options);
  ui::setScriptRequired(true);
  seen.words.removeAll(QString());
  return seen;
}

bool setModified(const QString& path, const QDateTime& when) {
  const timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
  return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// The program's open and save dialogs, shown for real (no script) under LC_ALL=C as a user who
// never opened one meets them: every text of theirs is Chinese (the listing's captions, kinds
// and sizes, labels, buttons, tooltips, the filter entry, the menus, the question before a file
// is replaced), the listing's dates are written as the client's locale writes them (not
// "13 Dec 2026 15:04:00"), sizes change their unit at its bound, and its size, kind and date
// columns show their texts whole, side by side with the names and without a horizontal scroll
// bar, at the dialog's first size, in a short folder and in one whose listing scrolls.
TEST(ModalSeam, TheFileDialogsSpeakTheClientsLanguageAndShowTheirTextsWhole) {
  const struct {
    const char* name;
    qint64 bytes;  // -1: a folder
    QDateTime modified;
    const char* size;
    const char* kind;
    const char* date;
  } files[] = {
      {"子資料夾", -1, QDateTime(QDate(2026, 12, 13), QTime(15, 4)), "", "資料夾", "2026/12/13 下午3:04"},
      {"申報書.pdf", 9, QDateTime(QDate(2026, 12, 13), QTime(15, 4)), "9 位元組", "PDF 文件", "2026/12/13 下午3:04"},
      {"設定.toml", 1023, QDateTime(QDate(2026, 10, 30), QTime(9, 50)), "1,023 位元組",
       "TOML 檔案",  // the mime database names it in English only ("TOML document")
       "2026/10/30 上午9:50"},
      {"清冊.txt", 1234567, QDateTime(QDate(2026, 12, 28), QTime(12, 58)), "1.18 MB", "純文字文件", "2026/12/28 下午12:58"},
      // The bounds of the units: the last size of one and the first of the next.
      {"一千二十四.txt", 1024, QDateTime(QDate(2026, 12, 28), QTime(1, 5)), "1.00 KB", "純文字文件", "2026/12/28 上午1:05"},
      {"一千二十三K.txt", 1023 * 1024, QDateTime(QDate(2026, 12, 28), QTime(1, 5)), "1,023 KB", "純文字文件",
       "2026/12/28 上午1:05"},
      {"一M.txt", 1024 * 1024, QDateTime(QDate(2026, 12, 28), QTime(1, 5)), "1.00 MB", "純文字文件", "2026/12/28 上午1:05"},
  };
  const QString chosen = QStringLiteral("申報書.pdf");
  const struct {
    const char* name;
    int more;  // files beside those above
  } folders[] = {{"a short folder", 0}, {"a folder whose listing scrolls", 60}};
  const struct {
    const char* name;
    bool save;
  } dialogs[] = {{"the open dialog", false}, {"the save dialog", true}};

  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList names;
    for (const auto& f : files) {
      const QString path = dir.filePath(QString::fromUtf8(f.name));
      if (f.bytes < 0)
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(f.name)));
      else
        ASSERT_TRUE(writeFile(path, QByteArray(f.bytes, 'x'))) << f.name;
      ASSERT_TRUE(setModified(path, f.modified)) << f.name;
      names << QString::fromUtf8(f.name);
    }
    for (int i = 0; i < folder.more; ++i) {
      const QString name = QStringLiteral("案件%1.txt").arg(i, 2, 10, QLatin1Char('0'));
      ASSERT_TRUE(writeFile(dir.filePath(name), "x"));
      names << name;
    }

    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.name);
      FileDialogUse use;
      use.save = d.save;
      use.options.initialDir = dir.path();
      use.names = names;
      use.scrolls = folder.more > 0;
      use.typed = chosen;
      const FileDialogReading seen = useFileDialog(use);
      ASSERT_TRUE(seen.shown) << "no file dialog came";
      EXPECT_EQ(seen.chosen, QStringList{dir.filePath(chosen)});
      EXPECT_FALSE(seen.stayedOpen) << "the dialog did not take the file";
      for (const auto& f : files) {
        const QStringList row = seen.rows.value(QString::fromUtf8(f.name));
        EXPECT_EQ(row.join(" | ").toStdString(), QStringLiteral("%1 | %2 | %3").arg(f.size, f.kind, f.date).toStdString())
            << "size | kind | date of " << f.name;
      }
      EXPECT_EQ(seen.verticalBar, use.scrolls) << "the folder is to scroll exactly when it holds more";
      EXPECT_EQ(seen.cut.join("; ").toStdString(), "") << "columns that cut their texts";
      EXPECT_LE(seen.hiddenWidth, 0) << "the listing runs past its view";
      EXPECT_FALSE(seen.horizontalBar) << "the listing scrolls sideways";
      // English in a text, the names of the folder's files aside.
      auto english = [&names](QString text) {
        for (const QString& name : names) text.remove(name);
        return text.contains(kEnglishWord);
      };
      for (const QString& header : seen.headers) EXPECT_TRUE(header.contains(kHan)) << header.toStdString();
      for (const QString& word : seen.words) {
        EXPECT_TRUE(word.contains(kHan)) << word.toStdString();
        EXPECT_FALSE(english(word)) << word.toStdString();
      }
      for (const QStringList& row : seen.rows)
        for (const QString& cell : row) EXPECT_FALSE(english(cell)) << cell.toStdString();
      if (d.save) {
        EXPECT_EQ(seen.questions.join("; ").toStdString(), QStringLiteral("%1 已存在。\n是否取代？").arg(chosen).toStdString());
        EXPECT_TRUE(seen.questionDefaultsToNo) << "Enter on the question replaces the file";
      }
    }
  }
}

// Every save of the program (存檔(xls) of the lists, the preview and the receipt of a case and
// the report preview's PDF, a document saved when no program opens it) asks before it replaces
// an existing file, whether the user typed the file's whole name or left its extension to the
// dialog, and takes the file only when the answer is "yes"; a new name is taken without a
// question. Keys are typed into the real dialog; the seam's script answers the question.
TEST(ModalSeam, TheSaveDialogAsksBeforeReplacingAFileHoweverItsNameWasTyped) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList existing = {"cases.xls", "preview.pdf", "keep.txt", "keep.pdf"};
  for (const QString& name : existing) ASSERT_TRUE(writeFile(dir.filePath(name), "kept"));
  const struct {
    const char* save;
    const char* defaultExt;
    bool replaceOtherExt;
    const char* typed;
    int answer;         // ui::mrNone: no question is to come
    const char* asked;  // the file the question names
    const char* taken;  // the file the dialog returns; "" when it stays open on "no"
  } cases[] = {
      {"存檔(xls)", ".xls", true, "cases", ui::mrYes, "cases.xls", "cases.xls"},
      {"存檔(xls)", ".xls", true, "cases", ui::mrNo, "cases.xls", ""},
      {"存檔(xls)", ".xls", true, "cases.xls", ui::mrYes, "cases.xls", "cases.xls"},
      {"存檔(xls)", ".xls", true, "cases.txt", ui::mrYes, "cases.xls", "cases.xls"},  // an Excel file all the same
      {"存檔(xls)", ".xls", true, "new", ui::mrNone, "", "new.xls"},
      {"申報書預覽", "pdf", false, "preview", ui::mrYes, "preview.pdf", "preview.pdf"},
      {"申報書預覽", "pdf", false, "preview.pdf", ui::mrNo, "preview.pdf", ""},
      {"存成PDF", "pdf", false, "preview", ui::mrNo, "preview.pdf", ""},
      {"附件存檔", "txt", false, "keep", ui::mrNo, "keep.txt", ""},
      {"附件存檔", "txt", false, "keep", ui::mrYes, "keep.txt", "keep.txt"},
      {"附件存檔", "txt", false, "keep.pdf", ui::mrYes, "keep.pdf", "keep.pdf"},  // the name as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.save) + ": " + c.typed + (c.answer == ui::mrYes ? ", yes" : c.answer == ui::mrNo ? ", no" : ""));
    FileDialogUse use;
    use.save = true;
    use.options.initialDir = dir.path();
    use.options.defaultExt = QString::fromUtf8(c.defaultExt);
    use.options.replaceOtherExt = c.replaceOtherExt;
    use.names = existing;
    use.typed = QString::fromUtf8(c.typed);
    const int answer = c.answer;
    use.scriptAnswers = true;
    if (answer != ui::mrNone)
      use.question = [answer](const ui::ModalRequest& r) {
        EXPECT_EQ(r.kind, ui::ModalRequest::Kind::MessageBox);
        EXPECT_EQ(r.buttons, ui::mbYes | ui::mbNo);
        EXPECT_EQ(r.defaultButton, ui::mbNo);  // Enter keeps the file
        return ui::ModalAnswer::of(answer);
      };
    const FileDialogReading seen = useFileDialog(use);
    ASSERT_TRUE(seen.shown) << "no file dialog came";
    const QString taken = QString::fromUtf8(c.taken);
    EXPECT_EQ(seen.chosen.join("; ").toStdString(), (taken.isEmpty() ? QString() : dir.filePath(taken)).toStdString());
    EXPECT_EQ(seen.stayedOpen, taken.isEmpty());
    const QString asked = QString::fromUtf8(c.asked);
    EXPECT_EQ(seen.questions.join("; ").toStdString(),
              asked.isEmpty() ? std::string() : QStringLiteral("%1 已存在。\n是否取代？").arg(asked).toStdString());
    EXPECT_EQ(seen.unscripted.join("; ").toStdString(), "") << "questions the script did not answer";
  }
  for (const QString& name : existing) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept") << "a dialog only names the file";
  }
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
