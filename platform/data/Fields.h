#pragma once
// The field classes, one per kind of value.
//
// | class                | data type       | stored as   | Size                 |
// |----------------------|-----------------|-------------|----------------------|
// | TStringField         | ftString        | QString     | code page 950 bytes  |
// | TWideStringField     | ftWideString    | QString     | UTF-16 code units    |
// | TSmallintField       | ftSmallint      | qlonglong   |                      |
// | TIntegerField        | ftInteger       | qlonglong   |                      |
// | TLargeintField       | ftLargeint      | qlonglong   |                      |
// | TAutoIncField        | ftAutoInc       | qlonglong   |                      |
// | TFloatField          | ftFloat         | double      |                      |
// | TBCDField            | ftBCD           | QString     | scale (Precision: digits) |
// | TFMTBCDField         | ftFMTBcd        | QString     | scale (Precision: digits) |
// | TDateTimeField       | ftDateTime      | double      |                      |
// | TDateField           | ftDate          | double      |                      |
// | TTimeField           | ftTime          | double      |                      |
// | TSQLTimeStampField   | ftSQLTimeStamp  | double      |                      |
// | TBooleanField        | ftBoolean       | bool        |                      |
// | TBlobField           | ftBlob          | QByteArray  |                      |
// | TGraphicField        | ftBlob          | QByteArray  |                      |
// | TMemoField           | ftMemo          | QString     |                      |
// | TWideMemoField       | ftWideMemo      | QString     |                      |
// | TDataSetField        | ftDataSet       | (always null; the rows are in NestedDataSet) |
//
// Dates and times are TDateTime doubles (platform/text/DateTime.h). Decimal values are exact
// decimal text (Decimal.h); nothing on their way in or out goes through binary floating point,
// except a display format, which the number formatter applies to the nearest double.
#include "platform/data/Field.h"
#include "platform/text/FormatSettings.h"

#include <utility>

namespace data {

// Text in code page 950 of at most Size bytes (default 20): longer text is cut at a character
// boundary, so a Chinese character is never split.
class TStringField : public TField {
 public:
  explicit TStringField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;

 protected:
  TStringField(TFieldType type, QObject* owner);
  int StoredTypeId() const override { return QMetaType::QString; }
  int DefaultWidth() const override { return Size(); }
};

// Text of at most Size UTF-16 code units (default 20), cut without splitting a surrogate pair.
class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;
};

// Numbers, with a display format and an edit format (FormatFloat masks).
class TNumericField : public TField {
 public:
  const QString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const QString& mask) { displayFormat_ = mask; }
  const QString& EditFormat() const { return editFormat_; }
  void SetEditFormat(const QString& mask) { editFormat_ = mask; }
  // Empty text clears the field; thousand separators are ignored.
  void SetAsString(const QString& text) override;
  void AssignDisplay(const TField& other) override;

 protected:
  using TField::TField;
  QString FormatValue(const QVariant& value, bool forDisplay) const override;
  // The mask for display or editing (the edit format, else nothing: plain text for editing).
  QString MaskFor(bool forDisplay) const { return forDisplay ? displayFormat_ : editFormat_; }

 private:
  QString displayFormat_, editFormat_;
};

// Whole numbers within [Min, Max] of the type.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;
  qlonglong AsLargeInt() const override;

 protected:
  TIntegerField(TFieldType type, qlonglong min, qlonglong max, int width, QObject* owner);
  int StoredTypeId() const override { return QMetaType::LongLong; }
  int DefaultWidth() const override { return width_; }

 private:
  qlonglong min_, max_;
  int width_;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(QObject* owner = nullptr);
};

class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(QObject* owner = nullptr);
};

// A whole number the server gives to new rows.
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(QObject* owner = nullptr);
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;
  double AsFloat() const override;

 protected:
  int StoredTypeId() const override { return QMetaType::Double; }
  QString ToText(const QVariant& value) const override;
};

// Exact decimal of Precision digits, Size of them after the point (default precision 0 = no
// limit on the whole part, scale 4). Values are rounded half away from zero to the scale;
// one whose whole part needs more than Precision - Size digits, or outside
// [MinValue, MaxValue] when these are set, is refused.
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(QObject* owner = nullptr);
  int Precision() const override { return precision_; }
  void SetPrecision(int digits) { precision_ = digits; }
  // Decimal text, empty for no limit.
  const QString& MinValue() const { return minValue_; }
  void SetMinValue(const QString& v);
  const QString& MaxValue() const { return maxValue_; }
  void SetMaxValue(const QString& v);

  QVariant Convert(const QVariant& value) const override;
  int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive) const override;
  qlonglong AsLargeInt() const override;
  double AsFloat() const override;
  TFieldDef Def() const override;
  void AssignDisplay(const TField& other) override;

 protected:
  TBCDField(TFieldType type, int scale, QObject* owner);
  int StoredTypeId() const override { return QMetaType::QString; }
  int DefaultWidth() const override { return precision_ > 0 ? precision_ + 2 : 10; }
  QString FormatValue(const QVariant& value, bool forDisplay) const override;

 private:
  int precision_ = 0;
  QString minValue_, maxValue_;
};

class TFMTBCDField : public TBCDField {
 public:
  explicit TFMTBCDField(QObject* owner = nullptr);
};

// Date and time (TDateTime). Without a display format: short date, and the long time unless
// it is midnight ("c").
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(QObject* owner = nullptr);
  const QString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const QString& mask) { displayFormat_ = mask; }
  QVariant Convert(const QVariant& value) const override;
  TDateTime AsDateTime() const override;
  // Empty text clears the field; otherwise "yyyy/mm/dd[ hh:nn[:ss]]".
  void SetAsString(const QString& text) override;
  void AssignDisplay(const TField& other) override;

 protected:
  TDateTimeField(TFieldType type, QObject* owner);
  int StoredTypeId() const override { return QMetaType::Double; }
  int DefaultWidth() const override { return 18; }
  QString ToText(const QVariant& value) const override;
  QString FormatValue(const QVariant& value, bool forDisplay) const override;
  // The mask used when no display format is set.
  virtual QString DefaultMask() const { return QStringLiteral("c"); }

 private:
  QString displayFormat_;
};

// A date: the time of day is dropped.
class TDateField : public TDateTimeField {
 public:
  explicit TDateField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;

 protected:
  int DefaultWidth() const override { return 10; }
  QString DefaultMask() const override { return QStringLiteral("ddddd"); }
};

// A time of day: the date is dropped.
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;
  void SetAsString(const QString& text) override;  // "hh:nn[:ss]"

 protected:
  int DefaultWidth() const override { return 10; }
  QString DefaultMask() const override { return QStringLiteral("tt"); }
};

// The SQL time stamp of the server's tables, kept as a TDateTime to the millisecond.
class TSQLTimeStampField : public TDateTimeField {
 public:
  explicit TSQLTimeStampField(QObject* owner = nullptr);
  TSQLTimeStamp AsSQLTimeStamp() const;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& ts);
};

// DisplayValues "text for true;text for false" (default "True;False") give AsString and the
// texts SetAsString accepts (case ignored, a leading part is enough), besides "1" and "0".
class TBooleanField : public TField {
 public:
  explicit TBooleanField(QObject* owner = nullptr);
  const QString& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(const QString& values) { displayValues_ = values; }
  QVariant Convert(const QVariant& value) const override;
  bool AsBoolean() const override;
  void SetAsString(const QString& text) override;
  void AssignDisplay(const TField& other) override;

 protected:
  int StoredTypeId() const override { return QMetaType::Bool; }
  int DefaultWidth() const override { return 5; }
  QString ToText(const QVariant& value) const override;

 private:
  QString trueText() const;
  QString falseText() const;
  QString displayValues_ = QStringLiteral("True;False");
};

// Bytes. AsString reads them as code page 950 text; DisplayText is "(BLOB)", or "(blob)"
// when null.
class TBlobField : public TField {
 public:
  explicit TBlobField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;
  QString AsString() const override;
  void SetAsString(const QString& text) override;

 protected:
  TBlobField(TFieldType type, QObject* owner);
  int StoredTypeId() const override { return QMetaType::QByteArray; }
  QString ToText(const QVariant& value) const override;
  QString FormatValue(const QVariant& value, bool forDisplay) const override;
};

// A picture's bytes.
class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(QObject* owner = nullptr);
};

// Text of any length (code page 950 on the server). DisplayText is the text itself.
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(QObject* owner = nullptr);
  QVariant Convert(const QVariant& value) const override;
  QString AsString() const override;
  void SetAsString(const QString& text) override { SetValue(text); }
  QByteArray AsBytes() const override;

 protected:
  TMemoField(TFieldType type, QObject* owner);
  int StoredTypeId() const override { return QMetaType::QString; }
  QString ToText(const QVariant& value) const override { return value.toString(); }
  QString FormatValue(const QVariant& value, bool) const override { return value.toString(); }
};

class TWideMemoField : public TMemoField {
 public:
  explicit TWideMemoField(QObject* owner = nullptr);
};

// The nested rows of each record. NestedDataSet is the data set that shows them: the one
// joined with TClientDataSet::SetDataSetField, or else one the field makes (and owns) on the
// first call.
//
// Link fields carry the parent's key into its nested rows (see ClientDataSet.h). By default a
// parent data field with pfInKey in its provider flags links to the nested field of the same
// name ("CCMID" to "CCMID"). SetLinkFields names the pairs instead: parent fields "A;B" to
// nested fields "X;Y", in order; when set, only those pairs link.
class TDataSetField : public TField {
 public:
  void SetLinkFields(const QString& parentFields, const QString& nestedFields) {
    linkParent_ = parentFields;
    linkNested_ = nestedFields;
  }
  const QString& LinkParentFields() const { return linkParent_; }
  const QString& LinkNestedFields() const { return linkNested_; }
  // The linked pairs (parent field name, nested field name) for nested rows of childDefs.
  QList<std::pair<QString, QString>> Links(const QList<TFieldDef>& childDefs) const;

  explicit TDataSetField(QObject* owner = nullptr);
  ~TDataSetField() override;
  TClientDataSet* NestedDataSet();
  TClientDataSet* NestedDataSetIfAny() const { return nested_.data(); }
  QVariant Convert(const QVariant& value) const override;
  TFieldDef Def() const override;
  // Field definitions of the nested rows, used when no nested data set declares fields.
  const QList<TFieldDef>& ChildDefs() const { return childDefs_; }
  void SetChildDefs(const QList<TFieldDef>& defs) { childDefs_ = defs; }

 protected:
  int StoredTypeId() const override { return QMetaType::UnknownType; }
  QString FormatValue(const QVariant&, bool) const override { return QStringLiteral("(DATASET)"); }

 private:
  friend class TClientDataSet;
  QPointer<TClientDataSet> nested_;
  QList<TFieldDef> childDefs_;
  QString linkParent_, linkNested_;
};

// A new field of the class that fits the definition (name, size, precision, scale, required,
// read-only and provider flags taken from it), owned by owner. ftUnknown raises.
TField* CreateField(const TFieldDef& def, QObject* owner);

}  // namespace data
