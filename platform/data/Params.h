#pragma once
// Parameters a data set sends with every fetch: an ordered list, each one named or unnamed,
// with a data type and a value. A provider reads named ones by name and unnamed ones in order.
#include "platform/data/DataErrors.h"
#include "platform/text/DateTime.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace data {

// The data type a parameter travels as. ftFixedChar is text compared as a blank-padded fixed
// character value; ftString is variable text.
enum class TParamDataType : uint8_t {
  ftUnknown = 0,
  ftString,
  ftFixedChar,
  ftWideString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftFloat,
  ftBCD,       // value: exact decimal text
  ftDateTime,  // value: TDateTime (double)
  ftBoolean,
  ftBlob,      // value: QByteArray
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  TParam(const QString& name, TParamDataType dataType, TParamType paramType = ptInput)
      : name_(name), dataType_(dataType), paramType_(paramType) {}

  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }
  TParamDataType DataType() const { return dataType_; }
  void SetDataType(TParamDataType t) { dataType_ = t; }
  TParamType ParamType() const { return paramType_; }
  void SetParamType(TParamType t) { paramType_ = t; }

  // The value: null is QVariant(). Text is QString, whole numbers qlonglong, ftFloat double,
  // ftBCD decimal text, ftDateTime a TDateTime double, ftBoolean bool, ftBlob QByteArray.
  const QVariant& Value() const { return value_; }
  // Stores the value converted to the parameter's data type (an ftUnknown parameter takes the
  // type of the value). Raises EDatabaseError for a value that does not convert.
  void SetValue(const QVariant& v);
  bool IsNull() const { return !value_.isValid(); }
  void Clear() { value_ = QVariant(); }

  QString AsString() const;
  void SetAsString(const QString& s);        // ftString unless the type is already text
  void SetAsFixedChar(const QString& s);     // ftFixedChar
  void SetAsWideString(const QString& s);    // ftWideString
  qlonglong AsInteger() const;
  void SetAsInteger(qlonglong v);            // ftInteger unless already a whole-number type
  double AsFloat() const;
  void SetAsFloat(double v);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);

  bool operator==(const TParam& o) const {
    return name_ == o.name_ && dataType_ == o.dataType_ && paramType_ == o.paramType_ &&
           value_ == o.value_;
  }

 private:
  QString name_;
  TParamDataType dataType_ = TParamDataType::ftUnknown;
  TParamType paramType_ = ptInput;
  QVariant value_;
};

// An ordered list of parameters that owns them; a TParam* stays valid until it is removed,
// the list is cleared, or the list is destroyed.
class TParams {
 public:
  TParams() = default;
  TParams(const TParams& other) { Assign(other); }
  TParams& operator=(const TParams& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const { return static_cast<int>(items_.size()); }
  TParam* Items(int index) const;  // EDatabaseError outside 0..Count()-1
  TParam* operator[](int index) const { return Items(index); }

  // Adds a parameter at the end; name may be empty (an unnamed parameter).
  TParam* CreateParam(TParamDataType dataType, const QString& name, TParamType paramType = ptInput);
  void AddParam(const TParam& param);
  void RemoveParam(TParam* param);
  void Clear() { items_.clear(); }

  // The first parameter of that name, without regard to case; nullptr or EDatabaseError
  // "Parameter '%s' not found". An empty name finds nothing.
  TParam* FindParam(const QString& name) const;
  TParam* ParamByName(const QString& name) const;

  // Replaces every parameter by a copy of other's.
  void Assign(const TParams& other);

  bool operator==(const TParams& o) const;

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace data
