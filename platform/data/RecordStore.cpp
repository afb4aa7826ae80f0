/*
 * Holds the rows of a client data set as a tree: each row has its current values, its original
 * values while changed, and one nested row list per data-set column. TStore numbers every row it
 * creates, from NewRow or from packets, out of one NextId counter. CountChanges, RevertAll and
 * MergeAll walk the tree recursively: reverting undoes changes and drops inserted rows, merging
 * accepts changes and drops deleted rows.
 */
#include "platform/data/RecordStore.h"

#include "platform/data/DataErrors.h"

namespace data::detail {

// Depth-first, stopping at the first changed row found.
bool TRow::DetailsChanged() const {
  for (const TRows& list : Details)
    for (const auto& r : list)
      if (r->Status != usUnmodified || r->DetailsChanged()) return true;
  return false;
}

std::vector<int> NestedColumns(const QList<TFieldDef>& defs) {
  std::vector<int> cols;
  for (int i = 0; i < defs.size(); ++i)
    if (defs[i].DataType == TFieldType::ftDataSet) cols.push_back(i);
  return cols;
}

std::unique_ptr<TRow> TStore::NewRow(const QList<TFieldDef>& defs) {
  auto row = std::make_unique<TRow>();
  // Ids only grow, so a removed row's id is never handed out again.
  row->Id = NextId++;
  row->Values.resize(defs.size());
  row->Details.resize(NestedColumns(defs).size());
  return row;
}

TRows TStore::FromPacket(const std::vector<TPacketRow>& rows, const QList<TFieldDef>& defs) {
  const std::vector<int> nested = NestedColumns(defs);
  TRows out;
  out.reserve(rows.size());
  for (const TPacketRow& pr : rows) {
    // Each packet row needs exactly one value per definition and no more detail lists than nested
    // columns; missing trailing lists stay empty.
    if (pr.Values.size() != defs.size() || pr.Details.size() > nested.size())
      throw EDatabaseError(QStringLiteral("Data packet row has %1 values for %2 fields")
                               .arg(pr.Values.size())
                               .arg(defs.size()));
    auto row = std::make_unique<TRow>();
    row->Id = NextId++;
    row->Values = pr.Values;
    row->Details.resize(nested.size());
    for (size_t k = 0; k < pr.Details.size(); ++k)
      row->Details[k] = FromPacket(pr.Details[k], defs[nested[k]].Children);
    // Nested rows live in Details, so whatever the packet held in those cells is dropped.
    for (int c : nested) row->Values[c] = QVariant();
    out.push_back(std::move(row));
  }
  return out;
}

int CountChanges(const TRows& rows) {
  int n = 0;
  for (const auto& r : rows) {
    if (r->Status != usUnmodified) ++n;
    for (const TRows& list : r->Details) n += CountChanges(list);
  }
  return n;
}

bool RevertRow(TRow& row) {
  switch (row.Status) {
    case usInserted:
      return false;
    case usModified:
    case usDeleted:
      // Values are restored only when an original copy exists; the row then becomes unmodified
      // with Old emptied.
      if (!row.Old.isEmpty()) row.Values = row.Old;
      break;
    case usUnmodified:
      break;
  }
  row.Old.clear();
  row.Status = usUnmodified;
  return true;
}

void RevertAll(TRows& rows) {
  for (auto it = rows.begin(); it != rows.end();) {
    // An inserted row goes together with all its nested rows; erase returns the next position, so
    // the loop does not advance.
    if (!RevertRow(**it)) {
      it = rows.erase(it);
      continue;
    }
    for (TRows& list : (*it)->Details) RevertAll(list);
    ++it;
  }
}

void MergeAll(TRows& rows) {
  for (auto it = rows.begin(); it != rows.end();) {
    // A deleted row goes together with its nested rows, which are not merged first.
    if ((*it)->Status == usDeleted) {
      it = rows.erase(it);
      continue;
    }
    (*it)->Status = usUnmodified;
    (*it)->Old.clear();
    for (TRows& list : (*it)->Details) MergeAll(list);
    ++it;
  }
}

}  // namespace data::detail
