#pragma once
// A field of a data set: its name, label, display settings, provider flags and kind, and access
// to its value in the data set's current record.
//
// Fields are QObjects: a field belongs to the owner it was made with (or to nobody), and is
// joined to a data set by SetDataSet while that data set is closed. A field that is destroyed
// leaves its data set; a data set that is destroyed lets go of its fields and deletes only the
// fields it made itself (the default fields of a data set without declared fields).
//
// Values: null is QVariant() and is not the same as empty text. Each field class stores one
// kind of QVariant (see DataPacket.h) and converts what it is given, raising EDatabaseError
// when a value does not fit: text too long is cut (at a character boundary), decimals are
// rounded to the field's scale, whole numbers outside the type's range are refused.
#include "platform/data/DataErrors.h"
#include "platform/data/DataPacket.h"
#include "platform/text/DateTime.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {

class TClientDataSet;

enum TFieldKind {
  fkData,        // a column of the data set's rows
  fkCalculated,  // computed by the data set's OnCalcFields for each record
  fkLookup,      // looked up in another data set by key fields
};

// A set of pfInUpdate, pfInWhere, pfInKey and pfHidden (DataPacket.h).
using TProviderFlags = uint16_t;

class TField : public QObject {
 public:
  ~TField() override;

  // --- structure ---------------------------------------------------------------------
  TFieldType DataType() const { return dataType_; }
  const QString& FieldName() const { return fieldName_; }
  void SetFieldName(const QString& name);  // EDatabaseError for a name already in its data set
  // The label, or the field name when no label was given.
  QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
  QString DisplayName() const { return DisplayLabel(); }
  // Width in characters; each field class has a default until one is set.
  int DisplayWidth() const { return displayWidth_ >= 0 ? displayWidth_ : DefaultWidth(); }
  void SetDisplayWidth(int width) { displayWidth_ = width; }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }
  // Position among the data set's fields, or -1 outside a data set. SetIndex moves the field
  // (the value is clamped to the field list).
  int Index() const;
  void SetIndex(int index);
  bool Required() const { return required_; }
  void SetRequired(bool on) { required_ = on; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  // Default: pfInUpdate | pfInWhere.
  TProviderFlags ProviderFlags() const { return providerFlags_; }
  void SetProviderFlags(TProviderFlags flags) { providerFlags_ = flags; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);  // only while its data set is closed
  bool Calculated() const { return fieldKind_ == fkCalculated; }
  bool Lookup() const { return fieldKind_ == fkLookup; }
  // Text fields: bytes (TStringField) or characters; decimal fields: the scale; others 0.
  int Size() const { return size_; }
  virtual void SetSize(int size);
  // Number of digits of a decimal field, 0 elsewhere.
  virtual int Precision() const { return 0; }

  TClientDataSet* DataSet() const { return dataSet_.data(); }
  // Joins the field to a data set (nullptr: leaves it); both must be closed.
  void SetDataSet(TClientDataSet* dataSet);

  // --- lookup fields -------------------------------------------------------------------
  TClientDataSet* LookupDataSet() const { return lookupDataSet_.data(); }
  void SetLookupDataSet(TClientDataSet* ds) { lookupDataSet_ = ds; }
  // Field names, several joined by ";".
  const QString& KeyFields() const { return keyFields_; }
  void SetKeyFields(const QString& names) { keyFields_ = names; }
  const QString& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(const QString& names) { lookupKeyFields_ = names; }
  const QString& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(const QString& name) { lookupResultField_ = name; }

  // --- value of the current record ------------------------------------------------------
  // Reading a field outside an open data set gives null; writing raises EDatabaseError.
  bool IsNull() const { return !Value().isValid(); }
  QVariant Value() const;
  void SetValue(const QVariant& value);
  QVariant AsVariant() const { return Value(); }
  void SetAsVariant(const QVariant& value) { SetValue(value); }
  void Clear() { SetValue(QVariant()); }

  // Null reads as "", 0, false. Conversions that cannot be made raise EDatabaseError.
  virtual QString AsString() const;
  virtual void SetAsString(const QString& text);
  int AsInteger() const { return static_cast<int>(AsLargeInt()); }
  void SetAsInteger(int value) { SetAsLargeInt(value); }
  virtual qlonglong AsLargeInt() const;
  virtual void SetAsLargeInt(qlonglong value) { SetValue(value); }
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value) { SetValue(value); }
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value) { SetValue(value); }
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value) { SetValue(value); }
  virtual QByteArray AsBytes() const;
  virtual void SetAsBytes(const QByteArray& bytes) { SetValue(bytes); }

  // The value the record had when it was fetched (null for a new record); the value to be
  // sent; the value now on the server. In a reconcile handler's data set the new value is
  // Unassigned when the field was not sent, and the current value is Unassigned unless the
  // server sent one that differs from the old value; elsewhere NewValue is the value and
  // CurValue is Unassigned. Setting NewValue in a reconcile handler's data set writes a
  // correction (see ClientDataSet.h); elsewhere it sets the value.
  QVariant OldValue() const;
  QVariant NewValue() const;
  void SetNewValue(const QVariant& value);
  QVariant CurValue() const;

  // The value as shown (DisplayFormat) and as edited (EditFormat); "" for null.
  QString DisplayText() const;
  QString Text() const;
  virtual void SetText(const QString& text) { SetAsString(text); }

  // OnValidate runs before a new value is stored (reading the field then gives the new
  // value; raising refuses it); OnChange after it was stored.
  std::function<void(TField*)> OnValidate;
  std::function<void(TField*)> OnChange;

  // --- for the engine ---------------------------------------------------------------------
  // Turns a value of any kind into this field's stored form, or raises EDatabaseError.
  // Null stays null.
  virtual QVariant Convert(const QVariant& value) const = 0;
  // Reads a stored value that may have come in another kind (e.g. from a data packet) as
  // this field's kind, leaving it unchanged when it does not convert.
  QVariant Coerce(const QVariant& stored) const;
  // Orders two values of this field (null first).
  virtual int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false) const;
  // The field's definition for a packet or a delta (flags: provider flags plus pfRequired
  // and pfReadOnly).
  virtual TFieldDef Def() const;
  // Copies the display and provider settings of another field (label, width, visibility,
  // required, read-only, flags, formats); name, kind and size are left alone.
  virtual void AssignDisplay(const TField& other);

 protected:
  TField(TFieldType type, QObject* owner);
  // The stored form's meta type id; values of it need no conversion on reading.
  virtual int StoredTypeId() const = 0;
  virtual int DefaultWidth() const { return 10; }
  // Text of a non-null value for AsString; and the text of any value (null included) for
  // display or for editing.
  virtual QString ToText(const QVariant& value) const { return value.toString(); }
  virtual QString FormatValue(const QVariant& value, bool forDisplay) const {
    (void)forDisplay;
    return value.isValid() ? ToText(value) : QString();
  }
  [[noreturn]] void InvalidValue(const QVariant& value, const char* kind) const;

  int size_ = 0;

 private:
  friend class TClientDataSet;

  TFieldType dataType_;
  QString fieldName_;
  QString displayLabel_;
  int displayWidth_ = -1;
  bool visible_ = true;
  bool required_ = false;
  bool readOnly_ = false;
  TProviderFlags providerFlags_ = pfInUpdate | pfInWhere;
  TFieldKind fieldKind_ = fkData;
  QPointer<TClientDataSet> dataSet_;
  QPointer<TClientDataSet> lookupDataSet_;
  QString keyFields_, lookupKeyFields_, lookupResultField_;

  // Set by the data set while it runs: the value OnValidate is looking at; the field's slot
  // in the record (data column or calculated slot), -1 when not mapped.
  const QVariant* validating_ = nullptr;
  int slot_ = -1;
  bool defaultField_ = false;  // made by the data set from a packet's field definitions
};

}  // namespace data
