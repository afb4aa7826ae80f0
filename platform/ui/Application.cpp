#include "platform/ui/Application.h"

#include "platform/os/ProgramPath.h"
#include "platform/os/RuntimeFolder.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include "platform/ui/Action.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/PlatformNoise.h"

namespace ui {

namespace {

// The classic desktop look, with the hint timing of the application.
class ClassicStyle : public QProxyStyle {
 public:
  explicit ClassicStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ToolTip_WakeUpDelay) {
      if (Application* a = Application::instance()) return a->hintStyle().showAfterMs;
    }
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QString hintOf(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (!w->toolTip().isEmpty()) return w->toolTip();
    if (w->isWindow()) break;
  }
  return QString();
}

// Qt's catalogue, with the texts that Qt 6 asks for in a context of its own while the
// catalogue still holds them where Qt 5 kept them: the kinds of the file icon provider
// ("Folder", "Drive", "Shortcut", "Unknown", "File"), asked for as QAbstractFileIconProvider and
// held as QFileDialog. Without them the file dialogs' kind column reads "Folder"
// (test_ui: TheFileDialogsSpeakTheClientsLanguageAndShowTheirTextsWhole).
class QtCatalogue : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty()) {
      for (const Moved& m : kMoved)
        if (qstrcmp(context, m.asked) == 0) text = QTranslator::translate(m.held, source, disambiguation, n);
    }
    return text;
  }

 private:
  struct Moved {
    const char* asked;  // the context Qt asks for
    const char* held;   // the context the catalogue holds the texts in
  };
  static constexpr Moved kMoved[] = {{"QAbstractFileIconProvider", "QFileDialog"}};
};

// Qt's own texts (standard buttons, the file, print and colour dialogs) in Traditional
// Chinese, from Qt's translation catalogues ("qt_zh_TW" gathers qtbase and the modules'). The
// screens of the program are Chinese whatever the desktop's language, and so are these.
bool installQtTranslation(QCoreApplication* app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QtCatalogue(app);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                        QStringLiteral("qt"), QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    qWarning("Qt's Traditional Chinese translations (qt_zh_TW.qm) are not in %s: Qt's own buttons and "
             "dialogs read in English",
             qPrintable(folder));
    return false;
  }
  return true;
}

}  // namespace

void prepareEnvironment() {
  quietPlatformNoise();
  // Before Qt looks for it: it would warn and choose a folder of its own.
  os::setUpRuntimeFolder();
  installFontConfig();
  // The screens are laid out for 96 DPI.
  if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

Application::Application(int& argc, char** argv)
    : QApplication((prepareEnvironment(), argc), argv) {
  m_title = defaultTitle(applicationFilePath());
  // No application display name: the platform would add it to every window's caption.
  // The client speaks Traditional Chinese (Taiwan) whatever the desktop's language: Qt's
  // own widgets (the calendar's month and day names) read it too. The system's date and
  // number texts do not depend on it: they go through platform/text's formats.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  m_qtTranslated = installQtTranslation(this);
  if (QStyle* base = QStyleFactory::create(QStringLiteral("Windows"))) {
    auto* style = new ClassicStyle(base);
    setStyle(style);
    setPalette(style->standardPalette());
  }
  setFont(screenFont(kKaiFamily, 12));
  m_hintStyle.font = screenFont(kKaiFamily, 12);
  QToolTip::setFont(m_hintStyle.font);
  installEventFilter(this);
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &Application::onAboutToBlock);
}

Application::~Application() { removeEventFilter(this); }

Application* Application::instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

QString Application::defaultTitle(const QString& programPath) { return os::defaultTitle(programPath); }

void Application::terminate(int exitCode) {
  m_terminated = true;
  if (m_exitCode == 0) m_exitCode = exitCode;
  quit();
}

void Application::setHint(const QString& hint) {
  if (hint == m_hint) return;
  m_hint = hint;
  emit hintChanged(m_hint);
}

void Application::setHintStyle(const HintStyle& style) {
  m_hintStyle = style;
  QToolTip::setFont(style.font.family().isEmpty() ? font() : style.font);
}

void Application::idle() {
  if (m_inIdle) return;
  m_inIdle = true;
  Action::updateAll();
  m_inIdle = false;
  m_idleDirty = false;
}

void Application::onAboutToBlock() {
  if (m_idleDirty) idle();
}

void Application::processMessages() { QCoreApplication::processEvents(); }

bool Application::notify(QObject* receiver, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::LayoutRequest:
      break;
    default:
      if (!m_inIdle) m_idleDirty = true;
  }
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    handleException(std::current_exception());
    return false;
  }
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowTitleChange:
      // A window without a caption of its own shows the application's title. Qt's platform
      // plugins would name it by the application name, the program file's ("OrlimCln"), and
      // the application display name, which would name it so, they add to every caption. The
      // desktop is given the title; the widget's caption, which forms and scripts read, stays.
      if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
          w->windowTitle().isEmpty()) {
        if (QWindow* window = w->windowHandle()) window->setTitle(m_title);
      }
      break;
    case QEvent::Enter:
      setHint(hintOf(w));
      break;
    case QEvent::Leave:
      if (!w->isWindow()) setHint(hintOf(w->parentWidget()));
      else setHint(QString());
      break;
    case QEvent::ToolTip: {
      const QString text = w->toolTip();
      if (text.isEmpty()) return false;
      auto* he = static_cast<QHelpEvent*>(event);
      QToolTip::showText(he->globalPos(), text, w, QRect(), m_hintStyle.hideAfterMs);
      return true;
    }
    default:
      break;
  }
  return false;
}

QString exceptionMessage(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
  return QString();
}

void handleException(std::exception_ptr e) {
  static bool inside = false;
  if (inside || !e) return;
  inside = true;
  try {
    const Application* app = Application::instance();
    messageBox(exceptionMessage(e), app ? app->title() : QString(), mbOK, MsgIcon::Error);
  } catch (...) {
  }
  inside = false;
}

}  // namespace ui
