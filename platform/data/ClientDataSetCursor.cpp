// The client data set: the view of the rows, navigation, locate, bookmarks, calculated and
// lookup fields.
#include "platform/data/ClientDataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/EngineInternal.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Variant.h"

#include <QtEndian>

#include <algorithm>

namespace data {

using detail::TRow;
using detail::TRows;

namespace {

TBookmark bookmarkOf(int id) {
  // A bookmark is the row id as four big-endian bytes; for example, id 258 becomes 00 00 01 02.
  QByteArray b(4, '\0');
  qToBigEndian<qint32>(id, b.data());
  return b;
}

int idOf(const TBookmark& b) {
  // Any other size gives 0, which no lookup ever matches.
  if (b.size() != 4) return 0;
  return qFromBigEndian<qint32>(b.constData());
}

}  // namespace

// --- rows and cursor -----------------------------------------------------------------------------

TRows* TClientDataSet::SourceRows() const {
  // The top level reads the store's rows. A nested level reads the detail list at nestedIndex_ of
  // the parent's current or inserting row, or gets null when there is no such row or the index is
  // out of range.
  if (!store_) return nullptr;
  if (!dataSetField_) return &store_->Rows;
  TClientDataSet* parent = ParentDataSet();
  TRow* row = parent ? parent->RowForDetails() : nullptr;
  if (!row || nestedIndex_ < 0 || nestedIndex_ >= static_cast<int>(row->Details.size())) return nullptr;
  return &row->Details[static_cast<size_t>(nestedIndex_)];
}

TRow* TClientDataSet::RowForDetails() const {
  // While inserting, the pending row is used, so nested rows entered under a new parent go to that
  // row.
  if (EffectiveState() == dsInsert) return insertRow_.get();
  if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) return view_[cur_];
  return nullptr;
}

void TClientDataSet::RebuildView(const TRow* keep, int fallbackIndex) {
  view_.clear();
  TRows* source = SourceRows();
  lastSource_ = source;
  if (source) {
    view_.reserve(source->size());
    for (const auto& r : *source)
      if (r->Status != usDeleted && InRange(r.get())) view_.push_back(r.get());
  }
  SortView();
  cur_ = -1;
  if (keep) {
    const auto it = std::find(view_.begin(), view_.end(), keep);
    if (it != view_.end()) cur_ = static_cast<int>(it - view_.begin());
  }
  // When the kept row is gone, the position is clamped; for example, 3 rows with fallback 7 give
  // index 2. The bof and eof flags change here only when the view is empty.
  if (cur_ < 0 && !view_.empty())
    cur_ = std::clamp(fallbackIndex, 0, static_cast<int>(view_.size()) - 1);
  if (view_.empty()) bof_ = eof_ = true;
}

void TClientDataSet::SortView() {
  if (indexFields_.isEmpty()) return;
  // A stable sort keeps store order among equal keys. The index fields are compared in turn on
  // their coerced values.
  std::stable_sort(view_.begin(), view_.end(), [this](const TRow* a, const TRow* b) {
    for (TField* f : indexFields_) {
      const int c = f->CompareValues(f->Coerce(a->Values.value(f->slot_)),
                                     f->Coerce(b->Values.value(f->slot_)));
      if (c != 0) return c < 0;
    }
    return false;
  });
}

bool TClientDataSet::IsEmpty() const { return view_.empty(); }

int TClientDataSet::RecordCount() const { return static_cast<int>(view_.size()); }

int TClientDataSet::RecNo() const {
  // Returns -1 while inserting, 0 with no current row, and the 1-based position otherwise.
  if (EffectiveState() == dsInsert) return -1;
  return cur_ >= 0 ? cur_ + 1 : 0;
}

void TClientDataSet::ScrollTo(int index, bool bof, bool eof) {
  // Staying on the same index updates only the flags and fires no events or notices.
  if (index == cur_) {
    bof_ = bof;
    eof_ = eof;
    return;
  }
  if (BeforeScroll) BeforeScroll(this);
  const int old = cur_;
  cur_ = index;
  bof_ = bof;
  eof_ = eof;
  CalculateFields();
  // Nested data sets follow the new parent row before the notice and AfterScroll.
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
  Notify(Notice::Scrolled, nullptr, cur_ - old);
  if (AfterScroll) AfterScroll(this);
}

void TClientDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  ScrollTo(view_.empty() ? -1 : 0, true, view_.empty());
}

void TClientDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  // An empty view gives index -1.
  ScrollTo(static_cast<int>(view_.size()) - 1, view_.empty(), true);
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

int TClientDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  if (view_.empty()) {
    bof_ = eof_ = true;
    return 0;
  }
  // For example, at index 3 of 5 rows, MoveBy(4) clamps the target to 4 and moves 1, which is less
  // than 4, so eof is set. The return value is the distance actually moved.
  const int target = std::clamp(cur_ + distance, 0, static_cast<int>(view_.size()) - 1);
  const int moved = target - cur_;
  if (moved != 0) ScrollTo(target, false, false);
  if (distance > 0 && moved < distance) eof_ = true;
  if (distance < 0 && moved > distance) bof_ = true;
  return moved;
}

void TClientDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  if (view_.empty()) return;
  // recNo is 1-based and clamped, so 0 goes to the first record.
  ScrollTo(std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1, false, false);
}

int TClientDataSet::FindRecord(const QString& keyFields, const QVariant& keyValues,
                               TLocateOptions options) {
  // Returns the view index of the first match, or -1. With one key field, a list of key values
  // contributes only its first element. With several, the count must match.
  const QList<TField*> fields = GetFieldList(keyFields);
  if (fields.isEmpty()) return -1;
  QList<QVariant> keys;
  if (fields.size() == 1) {
    const QVariantList list = keyValues.metaType().id() == QMetaType::QVariantList
                                  ? keyValues.toList()
                                  : QVariantList{keyValues};
    keys.append(list.value(0));
  } else {
    keys = keyValues.toList();
    if (keys.size() != fields.size())
      throw EDatabaseError(QStringLiteral("%1 key values given for %2 key fields")
                               .arg(keys.size())
                               .arg(fields.size()));
  }
  const bool partial = options & loPartialKey;
  const bool noCase = options & loCaseInsensitive;
  const auto isText = [](const TField* f) {
    const TFieldType t = f->DataType();
    return t == TFieldType::ftString || t == TFieldType::ftWideString ||
           t == TFieldType::ftMemo || t == TFieldType::ftWideMemo;
  };
  for (int i = 0; i < keys.size(); ++i) {
    // A null key matches only null values.
    if (VarIsNull(keys[i])) {
      keys[i] = QVariant();
      continue;
    }
    try {
      // A text key is compared as given (a partial key may be longer than a cut would
      // allow); any other key as the field would store it.
      keys[i] = isText(fields[i]) ? QVariant(keys[i].toString()) : fields[i]->Convert(keys[i]);
    } catch (const Exception&) {
      return -1;  // no record can hold a value the field refuses
    }
  }
  // The view is scanned linearly in view order. Non-data fields go through RecordValue, which may
  // calculate fields for that row.
  for (int r = 0; r < static_cast<int>(view_.size()); ++r) {
    bool match = true;
    for (int i = 0; i < fields.size() && match; ++i) {
      TField* f = fields[i];
      const QVariant v = f->FieldKind() == fkData ? f->Coerce(view_[r]->Values.value(f->slot_))
                                                  : RecordValue(r, f);
      const QVariant& k = keys[i];
      if (VarIsNull(k) || VarIsNull(v)) {
        match = VarIsNull(k) && VarIsNull(v);
      } else if (isText(f)) {
        const Qt::CaseSensitivity cs = noCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // A partial key matches a prefix, so "Sm" finds "Smith". The case option also reaches
        // CompareValues for text-free fields.
        match = partial ? v.toString().startsWith(k.toString(), cs)
                        : v.toString().compare(k.toString(), cs) == 0;
      } else {
        match = f->CompareValues(v, k, noCase) == 0;
      }
    }
    if (match) return r;
  }
  return -1;
}

bool TClientDataSet::Locate(const QString& keyFields, const QVariant& keyValues,
                            TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  const int r = FindRecord(keyFields, keyValues, options);
  if (r < 0) return false;
  ScrollTo(r, false, false);
  return true;
}

QVariant TClientDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                                const QString& resultFields) {
  if (!Active()) return QVariant();
  // Options 0 means an exact, case-sensitive match. A single result field returns its value, and
  // several return a list in the given order.
  const int r = FindRecord(keyFields, keyValues, 0);
  if (r < 0) return QVariant();
  const QList<TField*> results = GetFieldList(resultFields);
  if (results.size() == 1) return RecordValue(r, results[0]);
  QVariantList out;
  for (TField* f : results) out.append(RecordValue(r, f));
  return out;
}

TBookmark TClientDataSet::GetBookmark() const {
  const TRow* row = CurrentRow();
  return row ? bookmarkOf(row->Id) : TBookmark();
}

void TClientDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  CheckBrowseMode();
  const int id = idOf(bookmark);
  for (int i = 0; i < static_cast<int>(view_.size()); ++i) {
    // Id 0 never matches. A bookmark not in the view throws.
    if (view_[i]->Id == id && id != 0) {
      ScrollTo(i, false, false);
      return;
    }
  }
  throw EDatabaseError(msg::RecordNotFound());
}

bool TClientDataSet::BookmarkValid(const TBookmark& bookmark) const {
  const int id = idOf(bookmark);
  return id != 0 && std::any_of(view_.begin(), view_.end(), [id](const TRow* r) { return r->Id == id; });
}

int TClientDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // A bookmark not in the view ranks -1, before every found row, and two such bookmarks compare
  // equal.
  const auto pos = [this](const TBookmark& bm) {
    const int id = idOf(bm);
    for (int i = 0; i < static_cast<int>(view_.size()); ++i)
      if (view_[i]->Id == id && id != 0) return i;
    return -1;
  };
  const int pa = pos(a), pb = pos(b);
  return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- calculated and lookup fields ----------------------------------------------------------------

void TClientDataSet::CalculateFields() {
  // Nothing happens without calculated slots, when inactive, or while already calculating, which
  // guards against re-entry from OnCalcFields or lookups.
  if (calcCount_ == 0 || !Active() || state_ == dsCalcFields) return;
  // Under WithRecord the values go to tempCalc_, so the current record's calc_ is not overwritten.
  QList<QVariant>& calc = tempRow_ ? tempCalc_ : calc_;
  calc = QList<QVariant>(calcCount_);
  if (!CurrentValues()) return;
  calcSavedState_ = state_;
  state_ = dsCalcFields;
  // The destructor restores the state even when OnCalcFields throws.
  struct Restore {
    TClientDataSet* ds;
    ~Restore() { ds->state_ = ds->calcSavedState_; }
  } restore{this};
  for (TField* f : fields_) {
    // Lookup fields are filled before OnCalcFields, so the handler can read them. When conversion
    // fails, the raw value is kept.
    if (!f->Lookup() || f->slot_ < 0) continue;
    const QVariant v = LookupValue(f);
    try {
      calc[f->slot_] = f->Convert(v);
    } catch (const Exception&) {
      calc[f->slot_] = v;
    }
  }
  if (OnCalcFields) OnCalcFields(this);
}

QVariant TClientDataSet::LookupValue(const TField* field) const {
  TClientDataSet* lookup = field->LookupDataSet();
  // Returns null when the lookup data set is missing, inactive or this one, or when any key field
  // is null.
  if (!lookup || !lookup->Active() || lookup == this) return QVariant();
  QVariantList keys;
  for (TField* k : GetFieldList(field->KeyFields())) {
    const QVariant v = k->Value();
    if (VarIsNull(v)) return QVariant();
    keys.append(v);
  }
  if (keys.isEmpty()) return QVariant();
  return lookup->Lookup(field->LookupKeyFields(), keys.size() == 1 ? keys[0] : QVariant(keys),
                        field->LookupResultField());
}

template <class F>
auto TClientDataSet::WithRecord(int index, F&& read) -> decltype(read()) {
  if (!Active() || index < 0 || index >= static_cast<int>(view_.size()) || state_ == dsCalcFields ||
      tempRow_)
    return read();
  if (index == cur_ && !Editing()) return read();
  tempRow_ = view_[index];
  struct Restore {
    TClientDataSet* ds;
    ~Restore() {
      ds->tempRow_ = nullptr;
      ds->tempCalc_.clear();
    }
  } restore{this};
  CalculateFields();
  return read();
}

QVariant TClientDataSet::RecordValue(int index, TField* field) {
  if (!field || field->DataSet() != this || index < 0 || index >= RecordCount()) return QVariant();
  // Data fields come straight from the row; other kinds need that row's calculation.
  if (field->FieldKind() == fkData) return field->Coerce(view_[index]->Values.value(field->slot_));
  return WithRecord(index, [field] { return field->Value(); });
}

QString TClientDataSet::RecordDisplayText(int index, TField* field) {
  if (!field || field->DataSet() != this || index < 0 || index >= RecordCount()) return QString();
  // Display text always goes through WithRecord, for data fields too.
  return WithRecord(index, [field] { return field->DisplayText(); });
}

}  // namespace data
