#pragma once
// Helpers of the data set tests: packet builders and an in-memory provider.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/data/Variant.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant& v, std::ostream* os) {
  if (data::VarIsUnassigned(v)) *os << "Unassigned";
  else if (!v.isValid()) *os << "Null";
  else *os << v.typeName() << "(" << v.toString().toStdString() << ")";
}

namespace testdata {

using namespace data;

inline TFieldDef Def(const QString& name, TFieldType type, int size = 0,
                     uint16_t flags = pfInUpdate | pfInWhere) {
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  d.Size = size;
  d.Flags = flags;
  return d;
}

inline TFieldDef Nested(const QString& name, QList<TFieldDef> children) {
  TFieldDef d = Def(name, TFieldType::ftDataSet);
  d.Children = std::move(children);
  return d;
}

inline TPacketRow Row(QList<QVariant> values, std::vector<std::vector<TPacketRow>> details = {}) {
  TPacketRow r;
  r.Values = std::move(values);
  r.Details = std::move(details);
  return r;
}

// Serves packets by provider name and records every call; applies accept every row unless
// onApply says otherwise.
class TFakeProvider : public IDataProvider {
 public:
  std::map<QString, TDataPacket> packets;
  std::function<TDataPacket(const QString&, const TParams&)> onGet;
  std::function<TApplyResult(const QString&, const TDelta&, int)> onApply;
  int getCalls = 0;
  std::vector<TParams> params;
  std::vector<TDelta> deltas;
  std::vector<int> maxErrors;

  TDataPacket GetRecords(const QString& providerName, const TParams& p) override {
    ++getCalls;
    params.push_back(p);
    if (onGet) return onGet(providerName, p);
    auto it = packets.find(providerName);
    if (it == packets.end()) throw EDatabaseError(QStringLiteral("no provider ") + providerName);
    return it->second;
  }
  TApplyResult ApplyUpdates(const QString& providerName, const TDelta& delta, int max) override {
    deltas.push_back(delta);
    maxErrors.push_back(max);
    if (onApply) return onApply(providerName, delta, max);
    return TApplyResult{};
  }
};

// The value of a field in every record, first to last (the cursor ends on the last record).
inline QStringList Column(TClientDataSet& ds, const QString& field) {
  QStringList out;
  for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName(field)->AsString();
  return out;
}

// Index of the field named name among the delta's fields.
inline int Col(const QList<TFieldDef>& defs, const QString& name) {
  for (int i = 0; i < defs.size(); ++i)
    if (defs[i].Name == name) return i;
  return -1;
}

}  // namespace testdata
