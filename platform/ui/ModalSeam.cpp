#include "platform/ui/ModalSeam.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <iterator>

#include "platform/os/Shell.h"
#include "platform/ui/Action.h"
#include "platform/ui/Form.h"
#include "platform/ui/Printer.h"

namespace ui {

namespace {
ModalScript* g_script = nullptr;
bool g_scriptRequired = false;
int g_unscripted = 0;

// The answer an empty script gives.
ModalAnswer refusal(const ModalRequest& r) {
  ModalAnswer a;
  switch (r.kind) {
    case ModalRequest::Kind::Dialog:
      a.result = mrCancel;
      break;
    case ModalRequest::Kind::MessageBox:
      a.result = (r.buttons & mbCancel) ? mrCancel : (r.buttons & mbNo) ? mrNo : mrOk;
      break;
    case ModalRequest::Kind::OpenFile:
    case ModalRequest::Kind::SaveFile:
    case ModalRequest::Kind::Print:
      a.result = mrCancel;
      break;
    case ModalRequest::Kind::ShellOpen:
      a.opened = false;
      break;
  }
  return a;
}

QString describe(const ModalRequest& r) {
  static const char* kinds[] = {"dialog", "message box", "open dialog", "save dialog",
                                "shell open", "print dialog"};
  return QStringLiteral("%1 \"%2\" %3")
      .arg(QString::fromLatin1(kinds[static_cast<int>(r.kind)]), r.caption, r.text);
}

// Routes a request to the script, or counts it when scripts are required.
bool scripted(const ModalRequest& r, ModalAnswer* out) {
  if (g_script) {
    *out = g_script->take(r);
    return true;
  }
  if (g_scriptRequired) {
    ++g_unscripted;
    *out = refusal(r);
    return true;
  }
  return false;
}
}  // namespace

ModalScript::ModalScript() : m_previous(g_script) { g_script = this; }

ModalScript::~ModalScript() {
  if (g_script == this) g_script = m_previous;
}

ModalScript& ModalScript::then(ModalHandler handler) {
  m_queue.append(std::move(handler));
  return *this;
}

ModalScript& ModalScript::answer(int result) {
  return then([result](const ModalRequest&) { return ModalAnswer::of(result); });
}

ModalAnswer ModalScript::take(const ModalRequest& r) {
  m_seen.append(r);
  if (m_queue.isEmpty()) {
    m_unexpected.append(describe(r));
    return refusal(r);
  }
  ModalHandler h = m_queue.takeFirst();
  return h(r);
}

void setScriptRequired(bool required) { g_scriptRequired = required; }
int unscriptedRequests() { return g_unscripted; }

int execModal(Dialog* dialog) {
  if (!dialog) return mrNone;
  ModalRequest r;
  r.kind = ModalRequest::Kind::Dialog;
  r.dialog = dialog;
  r.caption = dialog->windowTitle();

  if (!g_script && !g_scriptRequired) {
    // The real modal loop. Enable rules run once before it starts; the idle pass keeps
    // them current while it runs.
    Action::updateAll(dialog);
    dialog->exec();
    return dialog->modalResult();
  }

  dialog->setModalResult(mrNone);
  dialog->show();
  QCoreApplication::sendPostedEvents();
  Action::updateAll(dialog);
  ModalAnswer a;
  scripted(r, &a);
  int result = dialog->modalResult();
  if (dialog->isVisible()) {
    if (a.result != mrNone) {
      result = a.result;
    } else {
      // The handler neither ended the dialog nor gave a result.
      if (g_script) g_script->take(r);  // records it as unexpected when nothing is queued
      result = mrCancel;
    }
    dialog->done(result);
  }
  dialog->hide();
  return result;
}

int messageBox(const QString& text, const QString& caption, unsigned buttons, MsgIcon icon, unsigned defaultButton) {
  if (buttons == 0) buttons = mbOK;
  ModalRequest r;
  r.kind = ModalRequest::Kind::MessageBox;
  r.caption = caption;
  r.text = text;
  r.buttons = buttons;
  r.defaultButton = defaultButton;
  r.icon = icon;
  ModalAnswer a;
  if (scripted(r, &a)) return a.result == mrNone ? refusal(r).result : a.result;

  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
  }
  struct Map { unsigned b; QMessageBox::StandardButton sb; int mr; };
  static const Map map[] = {
      {mbOK, QMessageBox::Ok, mrOk},          {mbYes, QMessageBox::Yes, mrYes},
      {mbNo, QMessageBox::No, mrNo},          {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore}};
  QMessageBox::StandardButtons sbs;
  for (const Map& m : map)
    if (buttons & m.b) sbs |= m.sb;
  box.setStandardButtons(sbs);
  for (const Map& m : map)
    if (defaultButton == m.b && (buttons & m.b)) box.setDefaultButton(m.sb);
  Action::updateAll(nullptr);
  const int clicked = box.exec();
  for (const Map& m : map)
    if (clicked == m.sb) return m.mr;
  return refusal(r).result;
}

QString toQtFilter(const QString& filter) {
  // The dialog reads the patterns from the parentheses at the end of each entry.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i].trimmed();
    const QString pats = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    const QString tail = QStringLiteral("(") + pats + QLatin1Char(')');
    out << (desc.endsWith(tail) ? desc : desc + QLatin1Char(' ') + tail);
  }
  if (out.isEmpty() && !filter.isEmpty()) out << filter;
  return out.join(QStringLiteral(";;"));
}

namespace {

// The file dialogs' folder listing, written in the client's locale and language.
// QFileSystemModel writes its size and date columns with QLocale::system(), the desktop's locale
// ("9 bytes", "13 Dec 2026 15:04:00" under LANG=C), not with the default locale the client
// sets, and Qt's data for zh_TW would name the byte in English too ("9 byte"). Its kind column
// is the mime database's name of the kind in the client's language, except for the few kinds
// the database names in English only ("TOML document"). Names, captions and the kinds of
// folders are right as they are (Qt's catalogue, see Application.cpp).
class FileListing : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // QFileSystemModel's columns.
  enum Column { kNameColumn = 0, kSizeColumn = 1, kKindColumn = 2, kDateColumn = 3 };

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() == kNameColumn)
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case kSizeColumn:
        return files->isDir(source) ? QString() : sizeText(files->size(source));
      case kKindColumn: {
        const QString kind = QIdentityProxyModel::data(index, role).toString();
        if (files->isDir(source)) return kind;
        return fileKindText(kind, QFileInfo(files->fileName(source.siblingAtColumn(kNameColumn))).suffix());
      }
      case kDateColumn: {
        const QDateTime modified = files->lastModified(source);
        return modified.isValid() ? dateText(modified) : QString();
      }
    }
    return QIdentityProxyModel::data(index, role);
  }

  // "9 位元組", "1,023 位元組", then three significant digits of the largest unit that keeps
  // one whole: "1.18 MB", "11.8 MB", "118 MB".
  static QString sizeText(qint64 bytes) {
    const QLocale locale;
    if (bytes < 1024) return QStringLiteral("%1 位元組").arg(locale.toString(bytes));
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    for (; value >= 1024 && unit + 1 < int(std::size(units)); ++unit) value /= 1024;
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
  }

  // A file's kind: the mime database's name when it has one in the client's language (it then
  // holds Chinese), else the file's suffix, as "TOML 檔案".
  static QString fileKindText(const QString& kind, const QString& suffix) {
    for (const QChar c : kind)
      if (c.script() == QChar::Script_Han) return kind;
    return suffix.isEmpty() ? QStringLiteral("檔案") : QStringLiteral("%1 檔案").arg(suffix.toUpper());
  }

  // The locale's short date and time. Qt 6.4's data for zh_TW writes the time "Bh:mm": CLDR's
  // day period, a letter Qt does not know, so it printed "2026/12/13 B15:04"; the morning or
  // afternoon text (上午, 下午) is what it stands for: "2026/12/13 下午3:04".
  static QString dateText(const QDateTime& when) {
    QString format = QLocale().dateTimeFormat(QLocale::ShortFormat);
    return QLocale().toString(when, format.replace(QLatin1Char('B'), QLatin1String("AP")));
  }

  // Texts among the widest that a column writes, for its first width: the longest sizes, the
  // longest dates and times, the kinds of the files the program opens and saves.
  static QStringList widestTexts(int column) {
    switch (column) {
      case kSizeColumn:
        return {sizeText(1023), sizeText(1023 * 1024)};
      case kKindColumn: {
        QStringList kinds;
        const QMimeDatabase mime;
        for (const char* name : {"application/pdf", "image/jpeg", "image/png", "application/vnd.ms-excel", "text/plain"})
          kinds << mime.mimeTypeForName(QLatin1String(name)).comment();
        return kinds;
      }
      case kDateColumn: {
        QStringList dates;
        for (const QTime time : {QTime(0, 58), QTime(10, 58), QTime(12, 58), QTime(23, 58)})
          dates << dateText(QDateTime(QDate(2026, 12, 28), time));
        return dates;
      }
    }
    return {};
  }
};

// Qt sizes the listing's size, kind and date columns for English samples ("10/29/81 02:02PM"):
// as the dialog shows (the widths Qt kept from the user's last file dialog restored, the view
// laid out), they are widened to the widest texts FileListing writes, and the dialog so that
// they show beside the name column without scrolling sideways, whatever the folder holds.
class ListingFit : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) fit(static_cast<QFileDialog*>(watched));
    return false;
  }

 private:
  static void fit(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));  // Qt's detail view
    if (!view) return;
    QHeaderView* header = view->header();
    const QFontMetrics metrics(view->font());
    // Beside a text the item delegate leaves the focus frame's margin and one pixel on each side.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int column : {FileListing::kSizeColumn, FileListing::kKindColumn, FileListing::kDateColumn}) {
      int width = 0;
      for (const QString& text : FileListing::widestTexts(column))
        width = std::max(width, metrics.horizontalAdvance(text) + margin);
      if (header->sectionSize(column) < width) header->resizeSection(column, width);
    }
    // The folder is listed after the dialog shows: room is left for the vertical scroll bar that a
    // folder of many names brings, which would otherwise take its width from the date column.
    const QStyle* style = view->style();
    int bar = view->verticalScrollBar()->sizeHint().width();
    if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, view))
      bar += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, view);
    const int hidden = header->length() - (view->maximumViewportSize().width() - bar);
    if (hidden > 0) dialog->resize(dialog->width() + hidden, dialog->height());
  }
};

// The program's file dialogs: Qt's own, not the desktop's (they read in the client's language,
// see Application.cpp), over the listing above.
void prepareFileDialog(QFileDialog& dlg) {
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setProxyModel(new FileListing(&dlg));
  dlg.installEventFilter(new ListingFit(&dlg));
}

// The name a save takes for the name chosen: the default extension added to a name without
// one, or put in place of another one where the options say so ("清單.txt" saved as an Excel
// file is "清單.xls").
QString savedName(const FileDialogOptions& o, const QString& chosen) {
  QString ext = o.defaultExt;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  if (ext.isEmpty() || chosen.isEmpty()) return chosen;
  const QFileInfo info(chosen);
  const QString suffix = info.suffix();
  if (suffix.isEmpty()) return chosen + QLatin1Char('.') + ext;
  if (!o.replaceOtherExt || suffix.compare(ext, Qt::CaseInsensitive) == 0) return chosen;
  QString base = chosen;
  if (!info.fileName().startsWith(QLatin1Char('.'))) base.chop(suffix.size() + 1);
  return base + QLatin1Char('.') + ext;
}

// The program's save dialog. The name the user takes becomes, in the file name field, the name
// the file is to get (savedName) before the dialog goes on with it, so that whatever the dialog
// says and returns is about that name; and before it replaces an existing file it asks through
// the seam, Enter answering "no" as Qt's own question does.
class SaveDialog : public QFileDialog {
 public:
  explicit SaveDialog(const FileDialogOptions& o)
      : QFileDialog(nullptr, o.title, o.initialDir, toQtFilter(o.filter)), m_options(o) {
    prepareFileDialog(*this);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite);  // asked in accept()
    if (!o.fileName.isEmpty()) selectFile(o.fileName);
  }

 protected:
  void accept() override {
    // ".." moves up and a folder's name opens it (Qt's own accept()); one name, not a list of
    // quoted names, is what a save takes.
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));  // Qt's file name field
    const QString typed = field ? field->text() : QString();
    if (!typed.isEmpty() && typed != QLatin1String("..") && !typed.contains(QLatin1Char('"')) &&
        !QFileInfo(selectedFiles().value(0)).isDir()) {
      const QString named = savedName(m_options, typed);
      if (named != typed) field->setText(named);
    }
    const QFileInfo target(selectedFiles().value(0));
    if (target.exists() && !target.isDir() &&
        messageBox(QStringLiteral("%1 已存在。\n是否取代？").arg(target.fileName()), windowTitle(), mbYes | mbNo,
                   MsgIcon::Warning, mbNo) != mrYes)
      return;
    QFileDialog::accept();
  }

 private:
  FileDialogOptions m_options;
};

}  // namespace

QStringList openFileDialog(const FileDialogOptions& o) {
  ModalRequest r;
  r.kind = ModalRequest::Kind::OpenFile;
  r.caption = o.title;
  r.file = o;
  ModalAnswer a;
  if (scripted(r, &a)) return a.files;
  Action::updateAll(nullptr);
  QFileDialog dlg(nullptr, o.title, o.initialDir, toQtFilter(o.filter));
  prepareFileDialog(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(o.multiSelect ? QFileDialog::ExistingFiles
                                : (o.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  if (!o.fileName.isEmpty()) dlg.selectFile(o.fileName);
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.selectedFiles();
}

QString saveFileDialog(const FileDialogOptions& o) {
  ModalRequest r;
  r.kind = ModalRequest::Kind::SaveFile;
  r.caption = o.title;
  r.file = o;
  ModalAnswer a;
  if (scripted(r, &a)) return savedName(o, a.files.value(0));
  Action::updateAll(nullptr);
  SaveDialog dlg(o);
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.selectedFiles().value(0);
}

bool shellOpen(const QString& target) {
  ModalRequest r;
  r.kind = ModalRequest::Kind::ShellOpen;
  r.text = target;
  ModalAnswer a;
  if (scripted(r, &a)) return a.opened;
  return os::shellOpen(target);
}

bool printDialog(QPrinter* printer, int pageCount, const QString& caption) {
  if (!printer) return false;
  ModalRequest r;
  r.kind = ModalRequest::Kind::Print;
  r.caption = caption;
  r.printer = printer;
  r.pageCount = pageCount;
  ModalAnswer a;
  if (scripted(r, &a)) return a.result == mrOk;
  Action::updateAll(nullptr);
  return execPrintDialog(printer, pageCount, caption);
}

}  // namespace ui
