// The client data set: the edit buffer, insertions, posting, cancelling and deleting.
#include "platform/data/ClientDataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/EngineInternal.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Variant.h"

#include <algorithm>

namespace data {

using detail::TRow;
using detail::TRows;

// --- editing -------------------------------------------------------------------------------------

void TClientDataSet::Edit() {
  CheckActive();
  // Calling Edit while already editing or inserting does nothing, so the values edited so far are
  // kept.
  if (Editing()) return;
  // With no current row there is nothing to edit, so Edit starts an insert instead.
  if (view_.empty() || cur_ < 0) {
    Insert();
    return;
  }
  if (!CanModify()) throw EDatabaseError(msg::DataSetReadOnly());
  if (BeforeEdit) BeforeEdit(this);
  // editRow_ points at the stored row, and editValues_ is a working copy that only Post writes
  // back; it is resized to one slot per field so that a shorter stored row still has a slot for
  // each field.
  editRow_ = view_[cur_];
  editValues_ = editRow_->Values;
  editValues_.resize(defs_.size());
  modified_ = false;
  state_ = dsEdit;
  Notify(Notice::State);
  if (AfterEdit) AfterEdit(this);
}

void TClientDataSet::Insert() { BeginInsert(false); }

void TClientDataSet::Append() { BeginInsert(true); }

// With append the new row goes after every other row; otherwise it goes before the current row,
// e.g. Insert with cur_ == 2 sets insertBefore_ to view_[2], and Post later puts the new row at
// that row's place.
void TClientDataSet::BeginInsert(bool append) {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError(msg::DataSetReadOnly());
  // A nested set can only insert while its parent has a row list (SourceRows) to receive the row.
  if (dataSetField_ && !SourceRows()) throw EDatabaseError(msg::NoMasterRecord());
  if (BeforeInsert) BeforeInsert(this);
  // The new row lives only in insertRow_ until Post moves it into the source rows; until then it
  // is in neither the store's rows nor the view.
  insertRow_ = store_->NewRow(defs_);
  insertBefore_ = !append && cur_ >= 0 ? view_[cur_] : nullptr;
  editValues_ = insertRow_->Values;
  editRow_ = nullptr;
  state_ = dsInsert;
  // If filling links, calculating, resetting children or OnNewRecord throws, the insert is undone:
  // the row is dropped, the state goes back to browse, the children are rebuilt, and the exception
  // is rethrown.
  try {
    FillLinks(false);
    CalculateFields();
    for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
    if (OnNewRecord) OnNewRecord(this);
  } catch (...) {
    std::unique_ptr<TRow> dropped = std::move(insertRow_);
    state_ = dsBrowse;
    editValues_.clear();
    insertBefore_ = nullptr;
    modified_ = false;
    CalculateFields();
    for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
    throw;
  }
  // modified_ is cleared after the links and OnNewRecord have set their defaults, so a row nobody
  // touched counts as unmodified, and CheckBrowseMode cancels it instead of posting it.
  modified_ = false;
  CalculateFields();
  Notify(Notice::State);
  Notify(Notice::DataSet);
  if (AfterInsert) AfterInsert(this);
}

// Copies link values into editValues_: from the parent's fields into a nested set's linked fields,
// and from masterValues_ into the index fields of a detail set; with onlyNull (as Post calls it)
// only slots that are still null are filled, so values the user typed stay.
void TClientDataSet::FillLinks(bool onlyNull) {
  const auto put = [&](TField* f, const QVariant& v) {
    if (f->slot_ < 0 || f->slot_ >= editValues_.size()) return;
    if (onlyNull && !VarIsNull(editValues_[f->slot_])) return;
    try {
      // A value that fails to convert leaves the slot as it was instead of stopping the fill.
      editValues_[f->slot_] = f->Convert(v);
    } catch (const Exception&) {
    }
  };
  if (TClientDataSet* parent = ParentDataSet()) {
    for (const auto& [parentName, nestedName] : dataSetField_->Links(defs_)) {
      TField* pf = parent->FindField(parentName);
      TField* f = FindField(nestedName);
      if (pf && f && f->FieldKind() == fkData) put(f, pf->Value());
    }
  }
  if (masterLink_ && masterHasRecord_) {
    // Master value i goes to index field i, and the shorter of the two lists sets how many are
    // filled.
    for (int i = 0; i < masterValues_.size() && i < indexFields_.size(); ++i)
      put(indexFields_[i], masterValues_[i]);
  }
}

// For each nested column of a row being posted, copies the parent's linked field into the child
// rows inserted under it whose link column is still null; k indexes both the nested columns and
// row->Details, and the child column is matched by name ignoring case, the last match winning.
void TClientDataSet::FillNestedLinks(TRow* row) const {
  const std::vector<int> nested = detail::NestedColumns(defs_);
  for (size_t k = 0; k < nested.size() && k < row->Details.size(); ++k) {
    const TFieldDef& def = defs_[nested[k]];
    auto* dsf = dynamic_cast<TDataSetField*>(FindField(def.Name));
    if (!dsf) continue;
    for (const auto& [parentName, nestedName] : dsf->Links(def.Children)) {
      TField* pf = FindField(parentName);
      int childCol = -1;
      for (int c = 0; c < def.Children.size(); ++c)
        if (def.Children[c].Name.compare(nestedName, Qt::CaseInsensitive) == 0) childCol = c;
      if (!pf || pf->FieldKind() != fkData || pf->slot_ < 0 || childCol < 0) continue;
      for (auto& child : row->Details[k])
        if (child->Status == usInserted && VarIsNull(child->Values.value(childCol)))
          child->Values[childCol] = row->Values.value(pf->slot_);
    }
  }
}

void TClientDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // The UpdateData notice comes first so that pending values are in editValues_ before anything
  // reads them.
  Notify(Notice::UpdateData);
  // Children still editing are posted or cancelled before the parent row is stored.
  for (TClientDataSet* child : NestedDataSets())
    if (child->Active()) child->CheckBrowseMode();
  FillLinks(true);
  if (BeforePost) BeforePost(this);
  CheckRequired();
  TRow* row = nullptr;
  if (state_ == dsEdit) {
    row = editRow_;
    bool changed = false;
    // Comparison stops at the first differing value; value(c) yields a null variant for a column
    // the stored row lacks.
    for (int c = 0; c < editValues_.size() && !changed; ++c)
      changed = !(row->Values.value(c) == editValues_[c]);
    if (changed) {
      // Old is captured only on the first change of an unmodified row, so later posts keep the
      // values first fetched; an inserted row stays usInserted.
      if (row->Status == usUnmodified) {
        row->Old = row->Values;
        row->Status = usModified;
      }
      row->Values = editValues_;
      if (row->Status == usModified && row->Values == row->Old) {
        // Changed back to what was fetched: nothing left to send.
        row->Status = usUnmodified;
        row->Old.clear();
      }
    }
  } else {
    TRows* source = SourceRows();
    if (!source) throw EDatabaseError(msg::NoMasterRecord());
    std::unique_ptr<TRow> r = std::move(insertRow_);
    r->Values = editValues_;
    r->Status = usInserted;
    FillNestedLinks(r.get());
    row = r.get();
    auto pos = source->end();
    // The row is inserted by pointer position in the source rows; if insertBefore_ is not found
    // there, it goes to the end.
    if (insertBefore_)
      pos = std::find_if(source->begin(), source->end(),
                         [this](const std::unique_ptr<TRow>& x) { return x.get() == insertBefore_; });
    source->insert(pos, std::move(r));
  }
  const bool inserted = state_ == dsInsert;
  state_ = dsBrowse;
  modified_ = false;
  editValues_.clear();
  editRow_ = nullptr;
  // With an index or a master link the view order is computed, so RebuildView places the posted
  // row and keeps it current.
  const bool ordered = !indexFields_.isEmpty() || (masterLink_ && masterLink_->DataSource());
  if (ordered) {
    RebuildView(row, cur_);
  } else if (inserted) {
    // Unordered: the new row goes where it went among the rows, without a rebuild.
    const auto at = insertBefore_ ? std::find(view_.begin(), view_.end(), insertBefore_) : view_.end();
    const int index = static_cast<int>(at - view_.begin());
    view_.insert(view_.begin() + index, row);
    cur_ = index;
  }
  insertBefore_ = nullptr;
  // bof_ and eof_ are both set only when the view is empty.
  bof_ = eof_ = view_.empty();
  CalculateFields();
  // true: children keep their position, since the parent row stays current.
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(true);
  Notify(Notice::State);
  Notify(Notice::DataSet);
  if (AfterPost) AfterPost(this);
}

void TClientDataSet::Cancel() {
  if (!Active() || (state_ != dsEdit && state_ != dsInsert)) return;
  if (BeforeCancel) BeforeCancel(this);
  // Children are cancelled before the parent drops its own edit.
  for (TClientDataSet* child : NestedDataSets()) child->Cancel();
  // The row of a cancelled insert is kept alive in dropped until after the notices, then freed
  // before AfterCancel.
  std::unique_ptr<TRow> dropped = std::move(insertRow_);
  state_ = dsBrowse;
  modified_ = false;
  editValues_.clear();
  editRow_ = nullptr;
  insertBefore_ = nullptr;
  RebuildView(CurrentRow(), cur_);
  CalculateFields();
  // Children keep their position only after a cancelled edit; after a cancelled insert their
  // parent row is gone, so they start over.
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(!dropped);
  Notify(Notice::State);
  Notify(Notice::DataSet);
  dropped.reset();
  if (AfterCancel) AfterCancel(this);
}

void TClientDataSet::Delete() {
  CheckActive();
  // In insert mode the new row was never stored, so deleting it just cancels it.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (view_.empty() || cur_ < 0) throw EDatabaseError(msg::DataSetEmpty());
  if (!CanModify()) throw EDatabaseError(msg::DataSetReadOnly());
  if (BeforeDelete) BeforeDelete(this);
  // A pending edit is dropped, not posted, before its row is deleted.
  if (state_ == dsEdit) {
    for (TClientDataSet* child : NestedDataSets()) child->Cancel();
    state_ = dsBrowse;
    editValues_.clear();
    editRow_ = nullptr;
    modified_ = false;
    Notify(Notice::State);
  }
  if (view_.empty() || cur_ < 0) throw EDatabaseError(msg::DataSetEmpty());
  TRow* row = view_[cur_];
  const int pos = cur_;
  std::unique_ptr<TRow> removed;
  // A row inserted since the fetch is removed from the source rows outright; any other row is only
  // marked usDeleted and stays stored with that status.
  if (row->Status == usInserted) {
    TRows* source = SourceRows();
    auto it = std::find_if(source->begin(), source->end(),
                           [row](const std::unique_ptr<TRow>& x) { return x.get() == row; });
    removed = std::move(*it);
    source->erase(it);
  } else {
    row->Status = usDeleted;
  }
  // The other rows keep their order: the row just leaves the view.
  view_.erase(view_.begin() + pos);
  // The cursor stays at the same index, or moves to the new last row: with 3 rows, deleting index
  // 2 leaves cur_ at 1; deleting the only row leaves -1.
  cur_ = view_.empty() ? -1 : std::min(pos, static_cast<int>(view_.size()) - 1);
  bof_ = eof_ = view_.empty();
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
  Notify(Notice::DataSet);
  removed.reset();
  if (AfterDelete) AfterDelete(this);
  // AfterScroll fires because another row, or none, is now current.
  if (AfterScroll) AfterScroll(this);
}

// Brings this set and every nested set, deepest settled first, back to browse: a modified edit or
// insert is posted, an unmodified one is cancelled.
void TClientDataSet::CheckBrowseMode() {
  if (!Active()) return;
  for (TClientDataSet* child : NestedDataSets()) child->CheckBrowseMode();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Notify(Notice::UpdateData);
  if (modified_) Post();
  else Cancel();
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (!Active()) return usUnmodified;
  // While inserting, the pending row reports usInserted even though it is not stored yet.
  if (EffectiveState() == dsInsert) return usInserted;
  const TRow* row = CurrentRow();
  return row ? row->Status : usUnmodified;
}

// Called when the parent's row or data changed: a pending edit or insert here is discarded without
// posting, and the view is rebuilt from the parent's current rows.
void TClientDataSet::ParentChanged(bool keepPosition) {
  if (!Active()) return;
  if (Editing()) {
    // The parent settles its children before it moves; a child still editing is let go.
    state_ = dsBrowse;
    insertRow_.reset();
    editValues_.clear();
    editRow_ = nullptr;
    modified_ = false;
    Notify(Notice::State);
  }
  TRows* source = SourceRows();
  // The current row is kept only when asked and the source row list is still the one the view was
  // last built from (lastSource_).
  const TRow* keep = keepPosition && source == lastSource_ ? CurrentRow() : nullptr;
  RebuildView(keep, 0);
  if (!keep) {
    bof_ = true;
    eof_ = view_.empty();
  }
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(keep != nullptr);
  Notify(Notice::DataSet);
}

}  // namespace data
