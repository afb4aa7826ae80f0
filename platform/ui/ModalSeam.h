#pragma once
// The one seam through which every modal dialog, message box, file dialog and shell open
// of the program passes. In the program it runs the real modal loop or the desktop's
// opener; tests install a ModalScript that answers each request in turn, so nothing blocks.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

namespace ui {

class Dialog;

// Modal results, with the numbers of the desktop platform.
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrHelp = 9,
  mrTryAgain = 10,
  mrContinue = 11,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};

// Buttons of a message box (combined with |).
enum MsgButton : unsigned {
  mbOK = 1u << 0,
  mbCancel = 1u << 1,
  mbYes = 1u << 2,
  mbNo = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};

enum class MsgIcon { None, Information, Warning, Error, Question };

struct FileDialogOptions {
  QString title;
  QString filter;      // "xls files (*.xls)|*.xls" (pairs of description and pattern)
  QString defaultExt;  // ".xls" or "xls": added when the chosen name has no extension
  bool replaceOtherExt = false;  // save dialogs: a name with another extension takes defaultExt in its place
  QString fileName;    // proposed name
  QString initialDir;
  bool multiSelect = false;
  bool mustExist = true;  // open dialogs: path and file must exist
};

struct ModalRequest {
  enum class Kind { Dialog, MessageBox, OpenFile, SaveFile, ShellOpen, Print };
  Kind kind = Kind::Dialog;
  Dialog* dialog = nullptr;  // Kind::Dialog: the dialog, shown and laid out
  QString caption;           // window caption
  QString text;              // message text; the target of a shell open
  unsigned buttons = 0;      // message box buttons
  unsigned defaultButton = 0;  // message box: the button Enter presses (0: the box's own choice)
  MsgIcon icon = MsgIcon::None;
  FileDialogOptions file;  // file dialogs
  // Print dialog: the printer being set up. A script answers mrOk after setting it as the
  // user would (tests point it at a PDF file); any other result cancels the printing.
  QPrinter* printer = nullptr;
  int pageCount = 0;  // print dialog: pages of the document, for its page range
};

struct ModalAnswer {
  // Dialog: the modal result to end it with, or mrNone to keep the result that the
  // handler's own interaction gave the dialog (clicks, keys). Message box: the button.
  int result = mrNone;
  QStringList files;    // file dialogs: the chosen files; empty means cancelled
  bool opened = true;   // shell open: whether the opener started

  static ModalAnswer of(int r) { ModalAnswer a; a.result = r; return a; }
  static ModalAnswer keep() { return ModalAnswer(); }
  static ModalAnswer choose(const QStringList& f) { ModalAnswer a; a.result = mrOk; a.files = f; return a; }
};

using ModalHandler = std::function<ModalAnswer(const ModalRequest&)>;

// A queue of answers; constructing one installs it, destroying it removes it (scripts
// nest: the newest one answers). A request that finds the queue empty is recorded in
// unexpected() and answered with Cancel (an empty file list, a failed shell open).
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  ModalScript& then(ModalHandler handler);
  ModalScript& answer(int result);  // the next request gets this result

  int pending() const { return m_queue.size(); }
  // Every request seen, in order (the dialog pointer is valid only during the request).
  const QList<ModalRequest>& requests() const { return m_seen; }
  const QStringList& unexpected() const { return m_unexpected; }

  // Used by the seam.
  ModalAnswer take(const ModalRequest& r);

 private:
  QList<ModalHandler> m_queue;
  QList<ModalRequest> m_seen;
  QStringList m_unexpected;
  ModalScript* m_previous = nullptr;
};

// When set, a request with no script installed is not shown either: it is answered as an
// empty script would answer it and counted (test programs set this so nothing can block).
void setScriptRequired(bool required);
int unscriptedRequests();

// The modal loop of a dialog: runs the enable rules of the actions once the dialog shows,
// then waits for its modal result. Returns the modal result.
int execModal(Dialog* dialog);

// A message box, with defaultButton (one of buttons) the one Enter presses. Returns the modal
// result of the button pressed (mrCancel or mrNo when closed otherwise).
int messageBox(const QString& text, const QString& caption, unsigned buttons, MsgIcon icon,
               unsigned defaultButton = 0);

// File dialogs: the chosen files, empty when cancelled. The save dialog returns the name the
// file is to take (its extension as the options give it) and has asked, through this seam,
// before that name replaces an existing file. A script's answer is the name the user chose; the
// extension is settled on it as the dialog settles it.
QStringList openFileDialog(const FileDialogOptions& options);
QString saveFileDialog(const FileDialogOptions& options);

// Opens a file, folder or URL with the desktop's handler. False when nothing could start.
bool shellOpen(const QString& target);

// The system's print dialog over printer (a document of pageCount pages). True when the user
// chose to print; the printer then holds the choices (device, copies, page range, file).
bool printDialog(QPrinter* printer, int pageCount, const QString& caption = QString());

// Converts a filter of the form "desc|pattern|desc|pattern" to the dialog's form.
QString toQtFilter(const QString& filter);

}  // namespace ui
