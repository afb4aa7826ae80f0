#pragma once
// The application object: screen fonts at 96 DPI, the classic look, Traditional Chinese
// (Taiwan) as the default locale and Qt's own texts in it, the title, the current hint (the hint of the control under the
// mouse), the hint style, the idle pass that runs the actions' enable rules, the exit status
// and the default exception handler.
#include <QApplication>
#include <QFont>
#include <QString>

#include <exception>

namespace ui {

// The exit status of a program that ended because it could not start, update or sign in.
constexpr int kExitFailed = 1;

struct HintStyle {
  int hideAfterMs = 10000;  // a hint disappears after this long
  int showAfterMs = 250;    // and appears after the mouse rested this long
  QFont font;               // empty family: the application font
  bool rounded = true;      // rounded call-out
};

// Prepares the process before the GUI starts: the user's runtime folder (a private one when
// the session names none, platform/os/RuntimeFolder.h), the project's fontconfig rules and
// the 96 DPI screen. Application's constructor calls it; call it yourself only before a
// QApplication of another kind is made.
void prepareEnvironment();

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // The running application object, or null when the QApplication is not ours.
  static Application* instance();

  // The application title: the caption of the message boxes and of the main window. Other
  // windows carry their own caption only (the platform adds no application name to it).
  QString title() const { return m_title; }
  void setTitle(const QString& title) { m_title = title; }
  // The program file's name without folder, cut at its first ".", every letter after the
  // first in lower case, at most 259 characters.
  static QString defaultTitle(const QString& programPath);

  bool showMainForm() const { return m_showMainForm; }
  void setShowMainForm(bool on) { m_showMainForm = on; }

  bool terminated() const { return m_terminated; }
  // Asks the application to end. A non-zero exitCode says why the program could not do its
  // work (kExitFailed); the first such code is kept and becomes the process's exit status.
  void terminate(int exitCode = 0);
  int exitCode() const { return m_exitCode; }

  // Whether Qt's own Traditional Chinese texts (standard buttons, Qt's dialogs) were loaded.
  bool qtTranslated() const { return m_qtTranslated; }

  // The hint of the control under the mouse (its tool tip), empty over none.
  QString hint() const { return m_hint; }
  void setHint(const QString& hint);

  const HintStyle& hintStyle() const { return m_hintStyle; }
  void setHintStyle(const HintStyle& style);

  // One idle pass: the enable rules of the actions run now.
  void idle();
  // Lets pending events run (the screen repaints before synchronous work).
  static void processMessages();

  bool notify(QObject* receiver, QEvent* event) override;

 signals:
  void hintChanged(const QString& hint);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onAboutToBlock();
  QString m_title;
  QString m_hint;
  HintStyle m_hintStyle;
  bool m_showMainForm = true;
  bool m_terminated = false;
  int m_exitCode = 0;
  bool m_qtTranslated = false;
  bool m_idleDirty = true;
  bool m_inIdle = false;
};

// The default exception handler: the message in the platform's message box, titled with
// the application title. Never throws.
void handleException(std::exception_ptr e);
// The message text of an exception (UTF-8 what() of a std::exception).
QString exceptionMessage(std::exception_ptr e);

}  // namespace ui
