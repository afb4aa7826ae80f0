#pragma once
// The one-record data set a reconcile handler receives for a refused row. It has one field per
// column of the row's level (labels, widths and formats copied from the data set that shows
// that level, where one exists) and is named after that data set. Its record is the row as it
// was sent (a deletion: as it was fetched).
//   OldValue  the value as fetched; null for an insertion.
//   NewValue  the value sent; Unassigned when the field was not sent (unchanged, or not
//             written by an apply) and for a deletion.
//   CurValue  the server's current value, where the server sent current values and it differs
//             from the old value (an insertion: from the value sent); else Unassigned.
// SetNewValue stores a correction (converted by the field, so a value the field refuses raises
// EDatabaseError; read-only, blob and nested data-set fields refuse every correction); with the
// action raCorrect the corrections replace the row's values.
#include "platform/data/ClientDataSet.h"

#include <QMap>

namespace data {

class TReconcileDataSet : public TClientDataSet {
 public:
  // shown: the record's values; sent: the row's original values in OldValues (every column)
  // and the values sent in NewValues with Assigned; current: the server's values, or empty.
  TReconcileDataSet(const QString& name, const QList<TFieldDef>& defs, TClientDataSet* labels,
                    TUpdateKind kind, const QList<QVariant>& shown, const TDeltaRow& sent,
                    const QList<QVariant>& current);

  TUpdateKind UpdateKind() const { return kind_; }
  bool HasCurrentValues() const { return !current_.isEmpty(); }
  // Column (field index) -> corrected value.
  const QMap<int, QVariant>& Corrections() const { return corrections_; }

 protected:
  QVariant FieldOldValue(const TField* field) const override;
  QVariant FieldNewValue(const TField* field) const override;
  QVariant FieldCurValue(const TField* field) const override;
  void SetFieldNewValue(TField* field, const QVariant& value) override;

 private:
  int Column(const TField* field) const;

  TUpdateKind kind_;
  QList<QVariant> old_;
  QList<QVariant> new_;
  QBitArray assigned_;
  QList<QVariant> current_;
  QMap<int, QVariant> corrections_;
};

}  // namespace data
