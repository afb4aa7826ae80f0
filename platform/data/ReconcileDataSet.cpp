/*
 * Builds the one-record data set a reconcile handler sees and answers its fields' old, new and
 * current values from a snapshot of the refused row. The constructor creates one field per
 * definition, borrows display settings from a same-named data field of labels, and opens on the
 * shown values. Each getter maps a field to its column by its position in Fields(), which is what
 * lines it up with old_, new_, assigned_ and current_. Corrections stored by SetFieldNewValue take
 * precedence in FieldNewValue.
 */
#include "platform/data/ReconcileDataSet.h"

#include "platform/data/Fields.h"
#include "platform/data/Variant.h"

namespace data {

TReconcileDataSet::TReconcileDataSet(const QString& name, const QList<TFieldDef>& defs,
                                     TClientDataSet* labels, TUpdateKind kind,
                                     const QList<QVariant>& shown, const TDeltaRow& sent,
                                     const QList<QVariant>& current)
    : kind_(kind), old_(sent.OldValues), new_(sent.NewValues), assigned_(sent.Assigned),
      current_(current) {
  SetName(name);
  for (const TFieldDef& def : defs) {
    TField* f = CreateField(def, this);
    // labels may be null; only fkData fields lend their display settings.
    if (TField* src = labels ? labels->FindField(def.Name) : nullptr) {
      if (src->FieldKind() == fkData) f->AssignDisplay(*src);
    }
    f->SetDataSet(this);
  }
  OpenOnRow(defs, shown);
}

int TReconcileDataSet::Column(const TField* field) const {
  return Fields().indexOf(const_cast<TField*>(field));
}

QVariant TReconcileDataSet::FieldOldValue(const TField* field) const {
  const int c = Column(field);
  if (c < 0 || kind_ == TUpdateKind::ukInsert) return QVariant();
  return field->Coerce(old_.value(c));
}

QVariant TReconcileDataSet::FieldNewValue(const TField* field) const {
  const int c = Column(field);
  if (c < 0) return Unassigned();
  // A correction wins over every other rule, even for a deletion.
  if (corrections_.contains(c)) return corrections_.value(c);
  // assigned_ may be shorter than the column count; a missing bit means the column was not sent.
  if (kind_ == TUpdateKind::ukDelete || c >= assigned_.size() || !assigned_.testBit(c))
    return Unassigned();
  return field->Coerce(new_.value(c));
}

QVariant TReconcileDataSet::FieldCurValue(const TField* field) const {
  const int c = Column(field);
  if (c < 0 || current_.isEmpty() || field->DataType() == TFieldType::ftDataSet) return Unassigned();
  const QVariant cur = field->Coerce(current_.value(c));
  QVariant reference;
  // An insertion compares against the value sent (null if unsent); other kinds compare against the
  // fetched value: old 5 and server 7 gives 7, server 5 gives Unassigned.
  if (kind_ == TUpdateKind::ukInsert) {
    reference = c < assigned_.size() && assigned_.testBit(c) ? field->Coerce(new_.value(c)) : QVariant();
  } else {
    reference = field->Coerce(old_.value(c));
  }
  // The null test is needed as well, so a null against a non-null still reports a difference even
  // if CompareValues rates them equal.
  if (field->CompareValues(cur, reference) == 0 && VarIsNull(cur) == VarIsNull(reference))
    return Unassigned();
  return cur;
}

void TReconcileDataSet::SetFieldNewValue(TField* field, const QVariant& value) {
  const int c = Column(field);
  if (c < 0) return;
  // Bytes and nested rows have no text form to correct.
  if (field->ReadOnly() || field->DataType() == TFieldType::ftDataSet ||
      field->DataType() == TFieldType::ftBlob)
    throw EDatabaseError(msg::FieldReadOnly(field->DisplayName()));
  // Null is stored as is; Convert may raise, leaving any earlier correction for the column in
  // place.
  corrections_[c] = VarIsNull(value) ? QVariant() : field->Convert(value);
}

}  // namespace data
