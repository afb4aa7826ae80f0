#pragma once
// OrlimMSvr admin --data DIR FAMILY STEP [ARGUMENTS] [--OPTION VALUE ...]
//
// The bureau's own steps on the cases of a data folder: listing cases, sending a case to be
// signed, receiving, accepting, returning and archiving it. The command opens the folder's
// database like the server (so it runs beside a serving OrlimMSvr, waiting out its writes)
// and runs one step in one transaction. Each case family adds its steps from its own source
// file (ServerPart::admin); a step checks that the case's stored status allows it and throws
// AdminError otherwise, which rolls the transaction back: a refused step changes nothing.
//
// Exit codes: 0 done, 1 refused (the message says why), 2 the command line is wrong.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <stdexcept>

namespace svr {

class Database;

// A step refused: the message is for the operator.
class AdminError : public std::runtime_error {
 public:
  explicit AdminError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// The arguments after FAMILY STEP: positional ones in order, and "--name value" options.
class AdminArgs {
 public:
  // Refuses (AdminError) an option not in `allowed` and an option without its value.
  AdminArgs(const QStringList& args, const QStringList& allowed);

  int count() const { return int(positional_.size()); }
  // Positional argument i; AdminError "缺少<what>" when it is missing.
  QString at(int i, const QString& what) const;
  // The option's value, or `fallback` when it was not given.
  QString option(const QString& name, const QString& fallback = {}) const;
  bool has(const QString& name) const { return options_.contains(name); }

 private:
  QStringList positional_;
  QHash<QString, QString> options_;
};

struct AdminStep {
  QString family;  // "ccm", "cgm", "chm"
  QString name;    // "list", "sign", "receive", "accept", "return", "archive"
  QString usage;   // arguments and options, as --help shows them
  QString help;    // what the step does, one line
  QStringList options;  // option names it takes, without "--"
  // Runs inside the step's transaction; writes its report to out.
  std::function<void(Database&, const AdminArgs&, QTextStream& out)> run;
};

class AdminSteps {
 public:
  // std::logic_error for a step named twice.
  void add(AdminStep step);
  const AdminStep* find(const QString& family, const QString& name) const;
  const QList<AdminStep>& all() const { return steps_; }

 private:
  QList<AdminStep> steps_;
};

// The key of the case an operator typed (help: "in full or by their first characters"): the
// whole key with or without its braces, or, as a convenience, its first characters (at
// least 4) when they begin one key of `table` only. Compared exactly, letter case included.
// AdminError otherwise.
QString ResolveCaseKey(Database& db, const QString& table, const QString& keyColumn, const QString& typed);

// The steps of every part of the server (ServerParts()).
AdminSteps ServerAdminSteps();

// Runs the command line after "admin". Steps are looked up in `steps`.
int RunAdmin(const QStringList& args, const AdminSteps& steps, QTextStream& out, QTextStream& err);

}  // namespace svr
