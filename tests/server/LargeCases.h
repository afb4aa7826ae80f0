#pragma once
// kOwner's fire-prevention cases against a real OrlimMSvr, stored, read and given attachments
// the way the client's case window does, for the tests of large values: memos of a chosen
// length and script, and attachment rows.
#include "tests/platform/text/PrintQString.h"
#include "tests/server/DeltaLevel.h"
#include "tests/server/SignedInModule.h"
#include "tests/server/SmallBudget.h"

#include <QRandomGenerator>
#include <QUuid>

#include <functional>
#include <string>
#include <vector>

namespace largecases {

using data::TDataPacket;
using data::TDeltaRow;
using deltatest::Level;

inline QString U(const char* s) { return QString::fromUtf8(s); }

inline const QString kOwner = U("6789王大明");
inline const QStringList kSmallBudget = SmallBudgetArgs();

// The refusals of a save that these tests expect, by what they say.
inline const QString kRowPastOneRead = U("超過伺服器一次能讀回的");
inline const QString kCasePastOneRead = U("這筆案件連同");
inline const QString kChangedSinceRead = U("這筆資料在讀取後已被修改");
inline const QString kRequestPastLimit = U("請求的資料超過伺服器一次能接受的");

// A memo of n characters: plain letters (a byte each as stored), or Chinese (three bytes each
// as stored, two in the message).
enum class Script { Latin, Chinese };
inline QString Memo(Script s, qsizetype n) { return QString(n, s == Script::Latin ? QChar(u'a') : QChar(u'中')); }

// n letters drawn at random from 64 (digits, letters, two signs), which deflate shrinks by a
// quarter at most: a message about as large as the text.
inline QString RandomText(qsizetype n, quint32 seed) {
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
  QRandomGenerator g(seed);
  QString s(n, Qt::Uninitialized);
  for (QChar& c : s) c = QChar(kLetters[g.generate() & 63]);
  return s;
}

inline QString NewKey() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// The messages of the refused rows of an apply; an exception as "Class: message". The refused
// rows themselves go to `errors` when given.
inline QStringList Refusals(const std::function<data::TApplyResult()>& apply, std::vector<data::TApplyError>* errors = nullptr) {
  QStringList out;
  try {
    const data::TApplyResult r = apply();
    for (const auto& e : r.Errors) out << e.Message;
    if (errors) *errors = r.Errors;
  } catch (const Exception& e) {
    out << e.ClassName() + U(": ") + e.Message();
  }
  return out;
}

// "Class: message" of a read that was refused; empty when it came.
template <typename Read>
inline std::string Refused(Read read) {
  try {
    read();
    return {};
  } catch (const Exception& e) {
    return (e.ClassName() + U(": ") + e.Message()).toStdString();
  }
}

// kOwner's fire-prevention cases, stored through the case provider and read through the case
// and the list provider.
class Owner {
 public:
  explicit Owner(const ServerProcess& server) : module_(server, kOwner, QStringLiteral("ICGMRM")) {}

  TDataPacket caseOf(const QString& key) { return module_->GetRecords(QStringLiteral("pCGM"), {ro::StringParam(QStringLiteral("CGMID"), key)}); }
  // The list under a condition; by default as the case window first reads it (every case not
  // yet accepted, the seeded ones among them).
  TDataPacket list(const QString& where = U("M.CGMSTATUS <> '已受理'")) {
    return module_->GetRecords(QStringLiteral("pCGMList"), {ro::StringParam({}, where)});
  }
  // A new case in editing with this memo; the messages of the refused rows.
  QStringList store(const QString& key, const QString& memo) {
    const Level top{caseOf(key).Fields};
    return apply(top, {top.insert(1, {{"CGMID", key}, {"CGMSTATUS", U("編輯中")}, {"CGMMEMO", memo}})});
  }
  // The case's memo changed, the rest as read.
  QStringList update(const QString& key, const QString& memo) {
    const TDataPacket p = caseOf(key);
    const Level top{p.Fields};
    return apply(top, {top.modify(1, p.Rows.at(0), {{"CGMMEMO", memo}})});
  }
  // The cases' memos changed by one save whose old values are not those stored: only their keys
  // (every row is tried: MaxErrors -1). The memos of the current values the refusals carry go
  // to `current`, a null string where none came.
  QStringList updateStale(const QStringList& keys, const QString& memo, QStringList* current) {
    const Level top{caseOf(keys[0]).Fields};
    std::vector<TDeltaRow> rows;
    for (const QString& key : keys) {
      rows.push_back(top.row(int(rows.size()) + 1, data::TUpdateKind::ukModify));
      rows.back().OldValues[deltatest::indexOf(top.defs, "CGMID")] = key;
      top.assign(rows.back(), {{"CGMMEMO", memo}});
    }
    std::vector<data::TApplyError> errors;
    const QStringList refused = apply(top, std::move(rows), &errors, -1);
    current->clear();
    for (const data::TApplyError& e : errors)
      *current << (e.HasCurrent ? e.CurrentValues.value(deltatest::indexOf(top.defs, "CGMMEMO")).toString() : QString());
    return refused;
  }
  // The case renamed, the rest as read (its old values go with the save, as the client sends
  // them).
  QStringList rename(const QString& key, const QString& name) {
    const TDataPacket p = caseOf(key);
    const Level top{p.Fields};
    return apply(top, {top.modify(1, p.Rows.at(0), {{"CGMNAME", name}})});
  }
  // A file of `size` random bytes uploaded ahead of the attachment row that will name it, as
  // the client does: "stored", or the refusal.
  std::string upload(qsizetype size) {
    const QString none = NewKey();
    const Level files{module_->GetRecords(QStringLiteral("pCGMFiles"), {ro::StringParam(QStringLiteral("CGMATTSGUID"), none)}).Fields};
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    data::TDelta d;
    d.Fields = files.defs;
    d.Rows = {files.insert(1, {{"CGMATTSGUID", NewKey()}, {"CGMFILE", bytes}})};
    const QStringList refused =
        Refusals([&] { return module_->ApplyUpdates(QStringLiteral("pCGMFiles"), d, -1); });
    return refused.isEmpty() ? "stored" : refused.join(U("; ")).toStdString();
  }
  // `count` attachment rows added to the case, each with a name of 30 Chinese characters.
  QStringList attach(const QString& key, int count) {
    const TDataPacket p = caseOf(key);
    const Level top{p.Fields};
    const Level atts = top.child("qCGMAtts");
    TDeltaRow carrier = top.modify(1, p.Rows.at(0), {});
    size_t k = 0;
    for (const data::TFieldDef& d : top.defs) {
      if (d.Name == QStringLiteral("qCGMAtts")) break;
      k += d.DataType == data::TFieldType::ftDataSet;
    }
    for (int i = 0; i < count; ++i)
      carrier.Details[k].push_back(atts.insert(2 + i, {{"CGMATTSGUID", NewKey()}, {"CGMATTSNAME", Memo(Script::Chinese, 30)}}));
    return apply(top, {carrier});
  }

 private:
  QStringList apply(const Level& top, std::vector<TDeltaRow> rows, std::vector<data::TApplyError>* errors = nullptr,
                    int maxErrors = 0) {
    data::TDelta d;
    d.Fields = top.defs;
    d.Rows = std::move(rows);
    return Refusals([&] { return module_->ApplyUpdates(QStringLiteral("pCGM"), d, maxErrors); }, errors);
  }
  SignedInModule module_;
};

// The memo in the row of `key` in the packet, or a null string when the packet has no such row.
inline QString MemoIn(const TDataPacket& p, const QString& key) {
  const Level level{p.Fields};
  for (const auto& row : p.Rows)
    if (level.value(row, "CGMID").toString() == key) return level.value(row, "CGMMEMO").toString();
  return QString();
}

inline bool AllSay(const QStringList& refusals, const QString& what) {
  if (refusals.isEmpty()) return false;
  for (const QString& m : refusals)
    if (!m.contains(what)) return false;
  return true;
}

// kOwner's inspection cases: pages saved through the case provider, a few at a time as the
// case editor saves them, the case read by its key and printed.
class Inspector {
 public:
  explicit Inspector(const ServerProcess& server) : module_(server, kOwner, QStringLiteral("ICCMRM")) {}

  TDataPacket caseOf(const QString& key) { return module_->GetRecords(QStringLiteral("pCCM"), {ro::StringParam(QStringLiteral("CCMID"), key)}); }
  // A new case; `method`, when given, is its description (FMETHOD).
  QStringList newCase(const QString& key, const QString& method = QString()) {
    const Level top{caseOf(key).Fields};
    return apply(top, {top.insert(1, {{"CCMID", key}, {"IBSTATUS", U("編輯中")}, {"MID", U("A123456789")},
                                      {"MNAME", U("王大明")}, {"FMETHOD", method.isEmpty() ? QVariant() : method}})});
  }
  // Pages of these kinds added to the case, each holding `data`.
  QStringList addPages(const QString& key, const QList<int>& kinds, const QString& data) {
    TDataPacket p;
    if (const std::string read = Refused([&] { p = caseOf(key); }); !read.empty())
      return {U("the case did not open: ") + QString::fromStdString(read)};
    const Level top{p.Fields};
    const Level pages = top.child("qCCMPage");
    TDeltaRow carrier = top.modify(1, p.Rows.at(0), {});
    int id = 2;
    for (int kind : kinds)
      carrier.Details[0].push_back(
          pages.insert(id++, {{"CCMPAGEGUID", NewKey()}, {"CCMCODEID", QString::number(kind)}, {"CCMDATA", data}}));
    return apply(top, {carrier});
  }
  // The case's method memo (FMETHOD) changed through the list, as read there.
  QStringList methodFromList(const QString& key, const QString& memo) {
    const TDataPacket p = module_->GetRecords(QStringLiteral("pCCMList"), {ro::StringParam({}, QStringLiteral("M.CCMID = '%1'").arg(key))});
    const Level rows{p.Fields};
    return apply(QStringLiteral("pCCMList"), rows, {rows.modify(1, p.Rows.at(0), {{"FMETHOD", memo}})});
  }
  // "pdf", or "Class: message" of the refusal.
  std::string print(const QString& key) {
    try {
      return module_.service().PrintCCM(key).startsWith("%PDF") ? "pdf" : "not a PDF";
    } catch (const Exception& e) {
      return (e.ClassName() + U(": ") + e.Message()).toStdString();
    }
  }

 private:
  QStringList apply(const Level& top, std::vector<TDeltaRow> rows) { return apply(QStringLiteral("pCCM"), top, std::move(rows)); }
  QStringList apply(const QString& provider, const Level& top, std::vector<TDeltaRow> rows) {
    data::TDelta d;
    d.Fields = top.defs;
    d.Rows = std::move(rows);
    return Refusals([&] { return module_->ApplyUpdates(provider, d, 0); });
  }
  SignedInModule module_;
};

}  // namespace largecases
