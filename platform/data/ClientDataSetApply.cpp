// The change log of a client data set: counting, building the delta, applying it through the
// provider, reconciling refused rows, reverting and merging.
#include "platform/data/ClientDataSet.h"

#include "platform/data/Fields.h"
#include "platform/data/ReconcileDataSet.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Variant.h"

#include <QSet>

#include <algorithm>

namespace data {

using detail::TRow;
using detail::TRows;

namespace {

// The definitions of a level with the flags of the fields that show it (where a data set
// shows it), nested levels included. A file the provider neither locates rows by nor compares
// stays so whatever its field says (a declared field compares by default): its old value would
// only travel for nothing.
QList<TFieldDef> LevelDefs(QList<TFieldDef> defs, const TClientDataSet* ds) {
  // Each column takes the flags of the data field that shows it. A calculated or lookup field of
  // the same name is ignored, so it never lends its flags. Without a data set, every flag stays as
  // declared.
  for (int c = 0; c < defs.size(); ++c) {
    TField* f = ds ? ds->FindField(defs[c].Name) : nullptr;
    if (f && f->FieldKind() != fkData) f = nullptr;
    if (f) {
      // This must be read before the next line overwrites the flags. For example, a blob declared
      // without pfInKey or pfInWhere keeps both cleared even when its field sets them.
      const bool uncompared = defs[c].DataType == TFieldType::ftBlob && !(defs[c].Flags & (pfInKey | pfInWhere));
      defs[c].Flags = f->Def().Flags;
      if (uncompared) defs[c].Flags &= uint16_t(~(pfInKey | pfInWhere));
    }
    // Nested levels recurse with the nested data set of that field, or null when none shows it, so
    // an unshown level keeps its declared flags.
    if (defs[c].DataType == TFieldType::ftDataSet) {
      auto* dsf = dynamic_cast<TDataSetField*>(f);
      defs[c].Children = LevelDefs(defs[c].Children, dsf ? dsf->NestedDataSetIfAny() : nullptr);
    }
  }
  return defs;
}

// Every status other than inserted or deleted becomes a modification. This includes unmodified,
// which reaches here when only nested rows changed or when a refused row is reconciled.
TUpdateKind KindOf(const TRow& row) {
  switch (row.Status) {
    case usInserted: return TUpdateKind::ukInsert;
    case usDeleted: return TUpdateKind::ukDelete;
    default: return TUpdateKind::ukModify;
  }
}

// One row of the delta without its nested rows. withOld: old values (nulls) for an insertion
// too, as the reconcile data set reads them.
TDeltaRow DeltaRowOf(const TRow& row, const QList<TFieldDef>& defs, bool withOld) {
  TDeltaRow d;
  d.RowId = row.Id;
  d.Kind = KindOf(row);
  const int n = static_cast<int>(defs.size());
  // Old values for modifications and deletions; new values for insertions and modifications.
  if (d.Kind != TUpdateKind::ukInsert || withOld) d.OldValues = QList<QVariant>(n);
  if (d.Kind != TUpdateKind::ukDelete) {
    d.NewValues = QList<QVariant>(n);
    // Assigned tells which columns carry a new value, since a null new value alone could not be
    // told apart from a column that was not sent.
    d.Assigned = QBitArray(n);
  }
  const QList<QVariant>& original = row.Original();
  for (int c = 0; c < n; ++c) {
    if (defs[c].DataType == TFieldType::ftDataSet) continue;
    const uint16_t flags = defs[c].Flags;
    // A file the server neither locates the row by nor compares is not sent back as it was
    // read: it would only double what the delta carries.
    const bool unusedOldFile =
        !withOld && defs[c].DataType == TFieldType::ftBlob && !(flags & (pfInKey | pfInWhere));
    if (d.Kind != TUpdateKind::ukInsert && !unusedOldFile) d.OldValues[c] = original.value(c);
    // Deletions and unmodified rows carry no new values, and a column without pfInUpdate is never
    // assigned.
    if (d.Kind == TUpdateKind::ukDelete || row.Status == usUnmodified || !(flags & pfInUpdate))
      continue;
    const QVariant v = row.Values.value(c);
    // An insertion assigns each non-null value; a modification assigns each value that differs
    // from the original. For example, original 5 and value 7 gives NewValues[c] = 7 with bit c
    // set, while original 5 and value 5 leaves the column unassigned.
    const bool assign = d.Kind == TUpdateKind::ukInsert ? !VarIsNull(v) : !(v == original.value(c));
    if (assign) {
      d.NewValues[c] = v;
      d.Assigned.setBit(c);
    }
  }
  return d;
}

std::vector<TDeltaRow> DeltaRows(const TRows& rows, const QList<TFieldDef>& defs,
                                 std::vector<int>* sentIds) {
  // nested holds the column index of each dataset column in order. Details[k] of a row belongs to
  // column nested[k].
  const std::vector<int> nested = detail::NestedColumns(defs);
  std::vector<TDeltaRow> out;
  for (const auto& r : rows) {
    // An unmodified row still enters the delta when a nested row changed, so the changed nested
    // rows travel under their parent.
    if (r->Status == usUnmodified && !r->DetailsChanged()) continue;
    TDeltaRow d = DeltaRowOf(*r, defs, false);
    for (size_t k = 0; k < nested.size(); ++k)
      d.Details.push_back(k < r->Details.size()
                              ? DeltaRows(r->Details[k], defs[nested[k]].Children, sentIds)
                              : std::vector<TDeltaRow>());
    // Every row put in the delta, at any depth, is recorded, so Commit accepts only rows that
    // actually travelled.
    sentIds->push_back(r->Id);
    out.push_back(std::move(d));
  }
  return out;
}

// Accepts the rows that were sent and not refused; the nested rows of a refused row stay.
void Commit(TRows& rows, const QSet<int>& sent, const QSet<int>& refused) {
  for (auto it = rows.begin(); it != rows.end();) {
    TRow& r = **it;
    // A row that was not sent, or was refused, is skipped together with its nested rows.
    if (!sent.contains(r.Id) || refused.contains(r.Id)) {
      ++it;
      continue;
    }
    // An accepted deletion leaves the store. erase returns the next iterator, so the loop must not
    // advance again.
    if (r.Status == usDeleted) {
      it = rows.erase(it);
      continue;
    }
    r.Status = usUnmodified;
    // With Old cleared, the current values become the row's original.
    r.Old.clear();
    for (TRows& list : r.Details) Commit(list, sent, refused);
    ++it;
  }
}

// Where a row was found: the row itself, the list that owns it (needed to erase it), the
// definitions of its level, and the name the reconcile data set reports.
struct TFound {
  TRow* Row = nullptr;
  TRows* Owner = nullptr;
  QList<TFieldDef> Defs;
  TClientDataSet* DataSet = nullptr;  // the data set that shows the level, if any
  QString Name;
};

// Depth-first search by Id where the first match wins. On the way down it resolves the data set
// and the name of each level. The name falls back to the field name when no data set shows the
// level or that data set has no name.
bool FindRow(TRows& rows, const QList<TFieldDef>& defs, TClientDataSet* ds, const QString& name,
             int id, TFound* out) {
  const std::vector<int> nested = detail::NestedColumns(defs);
  for (auto& r : rows) {
    if (r->Id == id) {
      *out = TFound{r.get(), &rows, defs, ds, name};
      return true;
    }
    for (size_t k = 0; k < nested.size() && k < r->Details.size(); ++k) {
      const TFieldDef& def = defs[nested[k]];
      auto* dsf = ds ? dynamic_cast<TDataSetField*>(ds->FindField(def.Name)) : nullptr;
      TClientDataSet* child = dsf ? dsf->NestedDataSetIfAny() : nullptr;
      const QString childName = child && !child->Name().isEmpty() ? child->Name() : def.Name;
      if (FindRow(r->Details[k], def.Children, child, childName, id, out)) return true;
    }
  }
  return false;
}

// Rows are compared by address. A row that is not in the list leaves the list unchanged.
void Erase(TRows& rows, const TRow* row) {
  auto it = std::find_if(rows.begin(), rows.end(),
                         [row](const std::unique_ptr<TRow>& x) { return x.get() == row; });
  if (it != rows.end()) rows.erase(it);
}

// The effect of a reconcile action on a refused row.
void ApplyAction(TFound& found, TReconcileAction action, const QList<QVariant>& current,
                 const QMap<int, QVariant>& corrections) {
  TRow& r = *found.Row;
  const std::vector<int> nestedCols = detail::NestedColumns(found.Defs);
  // Nested columns of the server's values are blanked, because nested rows are never taken from
  // them.
  QList<QVariant> cur = current;
  for (int c : nestedCols)
    if (c < cur.size()) cur[c] = QVariant();
  // cur is empty when the server sent no current values, or sent a count that did not match the
  // level.
  const bool hasCur = !cur.isEmpty();
  switch (action) {
    case raSkip:
    case raAbort:
      return;
    case raCancel:
      // When RevertRow reports false, the row is removed from the list that owns it.
      if (!detail::RevertRow(r)) Erase(*found.Owner, &r);
      return;
    case raRefresh:
      // Without server values, a refresh falls back to a cancel.
      if (!hasCur) {
        if (!detail::RevertRow(r)) Erase(*found.Owner, &r);
        return;
      }
      r.Values = cur;
      r.Old.clear();
      r.Status = usUnmodified;
      return;
    case raCorrect:
      // An unmodified row first gets Old set from its values, so the correction shows as a change.
      // Keys are column indexes, and any key out of range is ignored.
      if (r.Status == usDeleted || corrections.isEmpty()) return;
      if (r.Status == usUnmodified) {
        r.Old = r.Values;
        r.Status = usModified;
      }
      for (auto it = corrections.begin(); it != corrections.end(); ++it)
        if (it.key() >= 0 && it.key() < r.Values.size()) r.Values[it.key()] = it.value();
      return;
    case raMerge:
      if (!hasCur) return;
      // An insertion takes server values only into its null columns. A modification takes them
      // only into columns still equal to the original, so the user's edits win. For example,
      // original {1,"a"}, values {1,"b"} and server {1,"c"} keep "b". Old then becomes the server
      // values, so the next delta compares against them.
      if (r.Status == usInserted) {
        for (int c = 0; c < r.Values.size(); ++c)
          if (VarIsNull(r.Values[c])) r.Values[c] = cur.value(c);
        r.Status = usModified;
      } else if (r.Status != usDeleted) {
        const QList<QVariant> original = r.Original();
        for (int c = 0; c < r.Values.size(); ++c)
          if (r.Values[c] == original.value(c)) r.Values[c] = cur.value(c);
        r.Status = usModified;
      }
      r.Old = cur;
      return;
  }
}

}  // namespace

int TClientDataSet::ChangeCount() const {
  // Returns 0 when there is no store.
  return store_ ? detail::CountChanges(store_->Rows) : 0;
}

QList<TClientDataSet*> TClientDataSet::Tree() {
  // Breadth-first: out grows while it is walked, which is why an index is used instead of
  // iterators. Inactive nested data sets and everything under them are left out.
  QList<TClientDataSet*> out{this};
  for (int i = 0; i < out.size(); ++i)
    for (TClientDataSet* child : out[i]->NestedDataSets())
      if (child->Active()) out.append(child);
  return out;
}

void TClientDataSet::RefreshTree(const std::function<void()>& change) {
  const QList<TClientDataSet*> tree = Tree();
  // Each cursor is remembered by row id and position before the views are emptied. After the
  // change, each view is rebuilt, and its cursor returns to the same row id or else to the clamped
  // old position.
  QList<int> keepIds, keepPos;
  for (TClientDataSet* ds : tree) {
    const TRow* row = ds->CurrentRow();
    keepIds.append(row ? row->Id : 0);
    keepPos.append(ds->cur_);
    ds->view_.clear();
    ds->cur_ = -1;
    ds->lastSource_ = nullptr;
  }
  const auto rebuild = [&] {
    for (int i = 0; i < tree.size(); ++i) {
      TClientDataSet* ds = tree[i];
      // The tree order puts parents before children, and this matters: a child's SourceRows reads
      // the parent's cursor, which is restored just before the child is rebuilt.
      ds->RebuildView(nullptr, keepPos[i]);
      for (int r = 0; r < static_cast<int>(ds->view_.size()); ++r)
        if (ds->view_[r]->Id == keepIds[i]) ds->cur_ = r;
      ds->bof_ = ds->eof_ = ds->view_.empty();
      ds->CalculateFields();
    }
  };
  try {
    change();
  } catch (...) {
    // Views are rebuilt even when the change throws, so no data set is left empty. Notices go out
    // only on success.
    rebuild();
    throw;
  }
  rebuild();
  for (TClientDataSet* ds : tree) ds->Notify(Notice::DataSet);
}

// Only this data set is checked.
void TClientDataSet::CheckBrowseModeTree() { CheckBrowseMode(); }

TDelta TClientDataSet::BuildDelta(std::vector<int>* sentIds) {
  TDelta delta;
  delta.Fields = LevelDefs(defs_, this);
  // sentIds is appended to, never cleared.
  delta.Rows = DeltaRows(store_->Rows, delta.Fields, sentIds);
  return delta;
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
  TClientDataSet* root = RootDataSet();
  // A nested data set forwards to the root, so the whole tree applies as one delta.
  if (root != this) return root->ApplyUpdates(maxErrors);
  CheckActive();
  if (localData_ || providerName_.isEmpty() || !remoteServer_)
    throw EDatabaseError(msg::NoProvider(Name()));
  CheckBrowseModeTree();
  std::vector<int> sent;
  const TDelta delta = BuildDelta(&sent);
  // No provider call is made when nothing changed.
  if (delta.Rows.empty()) return 0;
  const TApplyResult result = remoteServer_->ApplyUpdates(providerName_, delta, maxErrors);
  return ReconcileResult(result, sent);
}

int TClientDataSet::ReconcileResult(const TApplyResult& result, const std::vector<int>& sentIds) {
  const QSet<int> sent(sentIds.begin(), sentIds.end());
  QSet<int> refused;
  for (const TApplyError& e : result.Errors) refused.insert(e.RowId);
  // The count is the larger of the reported count and the error list size. A rollback reported
  // without errors still counts as one.
  int count = std::max(result.ErrorCount, static_cast<int>(result.Errors.size()));
  if (result.RolledBack && count == 0) count = 1;
  // On rollback nothing is committed, but refused rows are still reconciled below. Commit runs
  // before the loop, so refused rows still hold their changes.
  if (!result.RolledBack) RefreshTree([&] { Commit(store_->Rows, sent, refused); });

  const QList<TFieldDef> rootDefs = LevelDefs(defs_, this);
  const QString rootName = Name();
  for (const TApplyError& e : result.Errors) {
    TFound found;
    // An error for a row no longer in the store is skipped.
    if (!FindRow(store_->Rows, rootDefs, this, rootName, e.RowId, &found)) continue;
    const TRow& row = *found.Row;
    const TUpdateKind kind = KindOf(row);
    const TDeltaRow full = DeltaRowOf(row, found.Defs, true);
    const QList<QVariant> current =
        e.HasCurrent && e.CurrentValues.size() == found.Defs.size() ? e.CurrentValues : QList<QVariant>();
    TReconcileDataSet rds(found.Name, found.Defs, found.DataSet, kind,
                          kind == TUpdateKind::ukDelete ? row.Original() : row.Values, full, current);
    // Without a handler, every error is skipped.
    TReconcileAction action = raSkip;
    if (OnReconcileError) {
      EReconcileError error(e.Message, e.ErrorCode);
      OnReconcileError(&rds, error, kind, action);
    }
    // The corrections are read before RefreshTree, which rebuilds the views of the whole tree.
    const QMap<int, QVariant> corrections = rds.Corrections();
    RefreshTree([&] {
      // The handler may have changed the rows: find the row again.
      TFound again;
      if (FindRow(store_->Rows, rootDefs, this, rootName, e.RowId, &again))
        ApplyAction(again, action, current, corrections);
    });
    // Abort leaves the remaining errors unreconciled, but the returned count is unchanged.
    if (action == raAbort) break;
  }
  return count;
}

void TClientDataSet::CancelUpdates() {
  TClientDataSet* root = RootDataSet();
  if (root != this) {
    root->CancelUpdates();
    return;
  }
  if (!Active()) return;
  const QList<TClientDataSet*> tree = Tree();
  // Pending edits are cancelled children first, so no nested edit outlives its parent's.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) (*it)->Cancel();
  RefreshTree([this] { detail::RevertAll(store_->Rows); });
}

void TClientDataSet::RevertRecord() {
  CheckActive();
  Cancel();
  // Only this data set's current row is reverted.
  TRow* row = cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[cur_] : nullptr;
  if (!row || row->Status == usUnmodified) return;
  // The source and the row are captured before RefreshTree clears the cursors, because SourceRows
  // reads the parent's current row.
  TRows* source = SourceRows();
  RootDataSet()->RefreshTree([&] {
    if (!detail::RevertRow(*row)) Erase(*source, row);
  });
}

void TClientDataSet::MergeChangeLog() {
  TClientDataSet* root = RootDataSet();
  if (root != this) {
    root->MergeChangeLog();
    return;
  }
  if (!Active()) return;
  CheckBrowseMode();
  // Runs from the root, so the change log of every level is merged; only the root's browse mode is
  // checked.
  RefreshTree([this] { detail::MergeAll(store_->Rows); });
}

}  // namespace data
