/*
 * Runs one admin step from a command line. RunAdmin checks the arguments and finds the step, then
 * opens the database and runs the step under the database lock inside one transaction. The step
 * writes its report to a buffer, which reaches `out` only when the step succeeds. AdminArgs splits
 * the step's own arguments into positional ones and options. ResolveCaseKey turns a full or
 * shortened case key into the stored key.
 */
#include "server/Admin.h"

#include "server/Database.h"
#include "server/Modules.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace svr {

// Each "--name" takes the next argument as its value, even when that argument starts with "--".
// Repeating an option keeps the last value. For example, ["A", "--note", "x", "B"] gives
// positional A and B, and note = x.
AdminArgs::AdminArgs(const QStringList& args, const QStringList& allowed) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!a.startsWith(QLatin1String("--"))) {
      positional_ << a;
      continue;
    }
    const QString name = a.mid(2);
    if (!allowed.contains(name)) throw AdminError(QStringLiteral("這個步驟沒有選項 %1").arg(a));
    if (i + 1 >= args.size()) throw AdminError(QStringLiteral("選項 %1 缺少值").arg(a));
    options_.insert(name, args[++i]);
  }
}

QString AdminArgs::at(int i, const QString& what) const {
  if (i >= positional_.size()) throw AdminError(QStringLiteral("缺少") + what);
  return positional_[i];
}

QString AdminArgs::option(const QString& name, const QString& fallback) const {
  return options_.value(name, fallback);
}

// Steps are found by a linear scan, so a step named twice is caught here. The order in which steps
// are added is the order --help lists them.
void AdminSteps::add(AdminStep step) {
  if (find(step.family, step.name))
    throw std::logic_error("admin step declared twice: " + (step.family + QLatin1Char(' ') + step.name).toStdString());
  steps_.append(std::move(step));
}

const AdminStep* AdminSteps::find(const QString& family, const QString& name) const {
  for (const AdminStep& s : steps_)
    if (s.family == family && s.name == name) return &s;
  return nullptr;
}

// At most one brace is stripped from each end, and the length check comes after stripping. "{1234"
// becomes "1234", which passes; "{12}" becomes "12", which fails.
QString ResolveCaseKey(Database& db, const QString& table, const QString& keyColumn, const QString& typed) {
  QString k = typed.trimmed();
  if (k.startsWith(QLatin1Char('{'))) k.remove(0, 1);
  if (k.endsWith(QLatin1Char('}'))) k.chop(1);
  if (k.size() < 4) throw AdminError(QStringLiteral("案件鍵號「%1」太短,至少要打 4 個字").arg(typed));
  // Keys are compared as they are stored, letter case included: a key in other letters is
  // another case's, whichever user wrote it.
  Statement whole(db.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(keyColumn, table));
  // The exact match is tried first, against the braced form. A full key that is also the prefix of
  // a longer key therefore still resolves.
  whole.bind(1, QLatin1Char('{') + k + QLatin1Char('}'));
  if (whole.step()) return whole.text(0);
  // substr(key, 2, n) skips the stored opening brace and compares the next n characters with k.
  // LIMIT 2 is enough to tell one match from several.
  Statement st(db.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE substr(%1, 2, ?) = ? LIMIT 2").arg(keyColumn, table));
  st.bindAll({qlonglong(k.size()), k});
  if (!st.step()) throw AdminError(QStringLiteral("沒有案件 %1").arg(typed));
  const QString key = st.text(0);
  if (st.step()) throw AdminError(QStringLiteral("案件鍵號「%1」符合不只一件,請多打幾個字").arg(typed));
  return key;
}

AdminSteps ServerAdminSteps() {
  AdminSteps steps;
  for (const ServerPart& p : ServerParts())
    if (p.admin) p.admin(steps);
  return steps;
}

namespace {

// A blank line is printed each time the family changes. Steps of one family are grouped only if
// they were added one after another.
void printHelp(const AdminSteps& steps, QTextStream& out) {
  out << "usage: OrlimMSvr admin --data DIR FAMILY STEP [ARGUMENTS] [--OPTION VALUE ...]\n"
         "  --data  the server's data folder (DIR/orlim.db); the server may be running\n"
         "A step that does not fit the case's status is refused and changes nothing.\n"
         "Case keys are given in full, as the list shows them, or by their first characters\n"
         "(at least 4, letter case as listed) when those begin one case only.\n\n"
         "steps:\n";
  QString family;
  for (const AdminStep& s : steps.all()) {
    if (s.family != family) {
      family = s.family;
      out << "\n";
    }
    QString head = QStringLiteral("  %1 %2").arg(s.family, s.name);
    if (!s.usage.isEmpty()) head += QLatin1Char(' ') + s.usage;
    out << head << "\n      " << s.help << "\n";
  }
  out.flush();
}

}  // namespace

int RunAdmin(const QStringList& args, const AdminSteps& steps, QTextStream& out, QTextStream& err) {
  QString dataDir;
  QStringList rest;
  // "--help" or "-h" wins wherever it appears, even where it would be an option's value. "--data"
  // is read only before FAMILY. After that it passes through as a step option.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
      printHelp(steps, out);
      return 0;
    }
    if (args[i] == QLatin1String("--data") && rest.isEmpty()) {
      // A "--data" with no value stops the scan. rest is still empty here, so the usage text
      // follows with exit code 2.
      if (i + 1 >= args.size()) break;
      dataDir = args[++i];
      continue;
    }
    rest << args[i];
  }
  if (dataDir.isEmpty() || rest.size() < 2) {
    printHelp(steps, err);
    return 2;
  }
  const AdminStep* step = steps.find(rest[0], rest[1]);
  if (!step) {
    err << "OrlimMSvr admin: no step \"" << rest[0] << ' ' << rest[1] << "\" (see OrlimMSvr admin --help)\n";
    err.flush();
    return 2;
  }
  // A folder without orlim.db is refused before any database is opened, with the command-line exit
  // code.
  if (!QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("orlim.db")))) {
    err << "OrlimMSvr admin: " << dataDir << " holds no database (orlim.db)\n";
    err.flush();
    return 2;
  }
  try {
    // The arguments are parsed inside the try block, so an unknown option or a missing value exits
    // with 1 and its message, not with the usage text.
    const AdminArgs a(rest.mid(2), step->options);
    Database db(dataDir);
    QString report;
    QTextStream buffer(&report);
    {
      std::lock_guard<std::mutex> g(db.lock());
      inTransaction(db, [&] { step->run(db, a, buffer); });
    }
    buffer.flush();
    out << report;
    out.flush();
    return 0;
  } catch (const AdminError& e) {
    err << e.message() << "\n";
    err.flush();
    return 1;
  } catch (const std::exception& e) {
    err << "OrlimMSvr admin: " << QString::fromUtf8(e.what()) << "\n";
    err.flush();
    return 1;
  }
}

}  // namespace svr
