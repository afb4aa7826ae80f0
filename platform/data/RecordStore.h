#pragma once
// Rows of a client data set and their change state. Internal to the engine.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"

#include <QList>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

namespace data::detail {

struct TRow;
using TRows = std::vector<std::unique_ptr<TRow>>;

struct TRow {
  int Id = 0;  // unique among the rows of one root data set; bookmarks and delta row ids
  TUpdateStatus Status = usUnmodified;
  QList<QVariant> Values;  // one per column of the row's level
  QList<QVariant> Old;     // the original values of a modified or deleted row; else empty
  std::vector<TRows> Details;  // one list per nested column, in column order

  const QList<QVariant>& Original() const { return Old.isEmpty() ? Values : Old; }
  // Some row below this one is changed.
  bool DetailsChanged() const;
};

// The rows of a root data set.
struct TStore {
  TRows Rows;
  int NextId = 1;

  std::unique_ptr<TRow> NewRow(const QList<TFieldDef>& defs);
  // Rows made from packet rows over defs (ids given, nested rows included). Raises
  // EDatabaseError when a row's values do not match the definitions.
  TRows FromPacket(const std::vector<TPacketRow>& rows, const QList<TFieldDef>& defs);
};

// Columns of defs that hold nested rows, in order.
std::vector<int> NestedColumns(const QList<TFieldDef>& defs);

// Changed rows among rows, nested rows included.
int CountChanges(const TRows& rows);

// Undoes a row's own change: false when the row must go (it was inserted).
bool RevertRow(TRow& row);
// Undoes every change below and in rows.
void RevertAll(TRows& rows);
// Accepts every change below and in rows (deleted rows go).
void MergeAll(TRows& rows);

}  // namespace data::detail
