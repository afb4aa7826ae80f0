/*
 * Builds the typed values that messages carry and reads them back as a requested C++ type;
 * wrongType throws EROInvalidMessage when the stored type does not fit. Each factory picks the
 * variant alternative the readers expect: bytes for ansi and binary, QString for wide text,
 * int64_t for integer, int64 and boolean, double for real and date-time, shared pointers for
 * records and arrays, and a byte-array list for pieces.
 */
#include "platform/remoting/ROValue.h"

#include "platform/remoting/ROException.h"
#include "platform/text/Codec950.h"

#include <cstring>

namespace ro {
namespace {
// Being noreturn lets each conversion end with this call and no return statement.
[[noreturn]] void wrongType(const char* wanted) {
  throw EROInvalidMessage(QStringLiteral("參數型別不符,應為 ") + QString::fromLatin1(wanted));
}
}  // namespace

Value Value::ansi(const QString& text) { return ansiBytes(cp950::encode(text)); }

Value Value::complex(const QString& typeName, QList<Param> fields) {
  auto c = std::make_shared<Complex>();
  c->typeName = typeName;
  c->fields = std::move(fields);
  return Value(ValueType::Complex, std::move(c));
}

Value Value::array(QList<Value> items) {
  return Value(ValueType::Array, std::make_shared<QList<Value>>(std::move(items)));
}

QString Value::toString() const {
  if (type_ == ValueType::AnsiString) return cp950::decode(std::get<QByteArray>(data_));
  if (type_ == ValueType::WideString) return std::get<QString>(data_);
  if (type_ == ValueType::Null) return {};
  wrongType("string");
}

QByteArray Value::toBytes() const {
  // The pieces are joined into one array sized up front: pieces of 3 and 5 bytes reserve 8, then
  // both are appended, so every call copies the whole value.
  if (const QList<QByteArray>* chain = pieces()) {
    QByteArray joined;
    qsizetype total = 0;
    for (const QByteArray& b : *chain) total += b.size();
    joined.reserve(total);
    for (const QByteArray& b : *chain) joined.append(b);
    return joined;
  }
  if (type_ == ValueType::AnsiString || type_ == ValueType::Binary)
    return std::get<QByteArray>(data_);
  if (type_ == ValueType::Null) return {};
  wrongType("binary");
}

int32_t Value::toInt() const {
  // An Integer stores its int32 widened to int64_t, so this cast gives back the original; Int64
  // values are refused here.
  if (type_ == ValueType::Integer) return int32_t(std::get<int64_t>(data_));
  wrongType("integer");
}

int64_t Value::toInt64() const {
  if (type_ == ValueType::Integer || type_ == ValueType::Int64) return std::get<int64_t>(data_);
  wrongType("int64");
}

double Value::toDouble() const {
  if (type_ == ValueType::Double || type_ == ValueType::DateTime) return std::get<double>(data_);
  if (type_ == ValueType::Integer || type_ == ValueType::Int64)
    return double(std::get<int64_t>(data_));
  wrongType("double");
}

bool Value::toBool() const {
  if (type_ == ValueType::Boolean) return std::get<int64_t>(data_) != 0;
  wrongType("boolean");
}

const Complex& Value::toComplex() const {
  if (type_ == ValueType::Complex) return *std::get<std::shared_ptr<Complex>>(data_);
  wrongType("complex");
}

const QList<Value>& Value::toArray() const {
  if (type_ == ValueType::Array) return *std::get<std::shared_ptr<QList<Value>>>(data_);
  wrongType("array");
}

bool Value::operator==(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case ValueType::Complex: {
      const Complex& a = toComplex();
      const Complex& b = o.toComplex();
      return a.typeName == b.typeName && a.fields == b.fields;
    }
    case ValueType::Array: return toArray() == o.toArray();
    case ValueType::Double:
    case ValueType::DateTime: {
      // Bit for bit: what travels is the same value even when it is a NaN.
      const double a = std::get<double>(data_), b = std::get<double>(o.data_);
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case ValueType::Binary:
      // Pieces and a single array are different variant alternatives, so both sides are joined
      // before comparing: pieces {"ab","c"} equal binary "abc".
      if (pieces() || o.pieces()) return toBytes() == o.toBytes();
      return data_ == o.data_;
    default: return data_ == o.data_;
  }
}

const Value* Complex::field(const QString& name) const {
  // Names match without regard to case and the first match wins, unlike Param::operator==, which
  // compares names exactly.
  for (const Param& p : fields)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p.value;
  return nullptr;
}

}  // namespace ro
