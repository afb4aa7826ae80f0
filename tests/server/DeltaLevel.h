/*
 * Builds delta rows for one level of a data packet from that level's field definitions, addressing
 * values by field name. Level::row sizes a row's old values, new values, Assigned bits and nested
 * Details lists according to the row's kind. insert, modify and remove then fill those in, and
 * child gives the Level of a nested field so its detail rows can be built the same way.
 */
#pragma once
// Deltas for a provider's level, built by field name: the rows a client data set would send.
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

#include <QBitArray>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace deltatest {

using data::TDeltaRow;
using data::TFieldDef;
using data::TFieldType;
using data::TPacketRow;
using data::TUpdateKind;

// This is a linear search by name. An unknown name records a test failure and falls back to field
// 0, so the caller carries on.
inline int indexOf(const QList<TFieldDef>& defs, const char* name) {
  for (int i = 0; i < defs.size(); ++i)
    if (defs[i].Name == QLatin1String(name)) return i;
  ADD_FAILURE() << "no field " << name;
  return 0;
}

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// Rows of a delta for a level with the given field definitions.
struct Level {
  QList<TFieldDef> defs;
  int nested() const {
    int n = 0;
    for (const TFieldDef& d : defs) n += d.DataType == TFieldType::ftDataSet;
    return n;
  }
  // An insert carries no old values, and a delete has no new values or Assigned bits. Assigned
  // marks which new values were set.
  TDeltaRow row(int id, TUpdateKind kind) const {
    TDeltaRow r;
    r.RowId = id;
    r.Kind = kind;
    if (kind != TUpdateKind::ukInsert) r.OldValues = QList<QVariant>(defs.size());
    if (kind != TUpdateKind::ukDelete) {
      r.NewValues = QList<QVariant>(defs.size());
      r.Assigned = QBitArray(defs.size());
    }
    // There is one Details list per nested data-set field, counted in field order.
    r.Details.resize(size_t(nested()));
    return r;
  }
  void assign(TDeltaRow& r, Values values) const {
    for (const auto& [name, v] : values) {
      const int i = indexOf(defs, name);
      r.NewValues[i] = v;
      r.Assigned.setBit(i);
    }
  }
  TDeltaRow insert(int id, Values values) const {
    TDeltaRow r = row(id, TUpdateKind::ukInsert);
    assign(r, values);
    return r;
  }
  TDeltaRow modify(int id, const TPacketRow& fetched, Values values) const {
    TDeltaRow r = row(id, TUpdateKind::ukModify);
    r.OldValues = fetched.Values;
    assign(r, values);
    return r;
  }
  TDeltaRow remove(int id, const TPacketRow& fetched) const {
    TDeltaRow r = row(id, TUpdateKind::ukDelete);
    r.OldValues = fetched.Values;
    return r;
  }
  const QVariant& value(const TPacketRow& row, const char* name) const { return row.Values[indexOf(defs, name)]; }
  Level child(const char* name) const { return Level{defs[indexOf(defs, name)].Children}; }
};

}  // namespace deltatest
