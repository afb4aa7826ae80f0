#pragma once
// Typed values carried by remoting messages.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

namespace ro {

enum class ValueType : uint8_t {
  Null = 0,
  AnsiString = 1,  // 8-bit text in code page 950
  WideString = 2,  // UTF-16 text
  Integer = 3,     // 32-bit signed
  Int64 = 4,
  Double = 5,
  Boolean = 6,
  Binary = 7,
  DateTime = 8,  // days since 1899-12-30, as a double
  Complex = 9,   // a named record of named values
  Array = 10,    // a list of values
};

struct Param;
struct Complex;

class Value {
 public:
  Value() = default;
  static Value ansi(const QString& text);  // converted to code page 950 here
  static Value ansiBytes(const QByteArray& bytes) { return Value(ValueType::AnsiString, bytes); }
  static Value wide(const QString& text) { return Value(ValueType::WideString, text); }
  static Value integer(int32_t v) { return Value(ValueType::Integer, int64_t(v)); }
  static Value int64(int64_t v) { return Value(ValueType::Int64, v); }
  static Value real(double v) { return Value(ValueType::Double, v); }
  static Value boolean(bool v) { return Value(ValueType::Boolean, int64_t(v ? 1 : 0)); }
  static Value binary(const QByteArray& bytes) { return Value(ValueType::Binary, bytes); }
  // Binary bytes held as consecutive pieces (a large value made of parts it shares, never
  // joined to travel); it travels and compares as the bytes they make together.
  static Value binaryPieces(QList<QByteArray> pieces) { return Value(ValueType::Binary, std::move(pieces)); }
  static Value dateTime(double v) { return Value(ValueType::DateTime, v); }
  static Value complex(const QString& typeName, QList<Param> fields);
  static Value array(QList<Value> items);

  ValueType type() const { return type_; }
  bool isNull() const { return type_ == ValueType::Null; }

  // Conversions; each throws EROInvalidMessage when the value has another type.
  QString toString() const;  // AnsiString (decoded) or WideString
  QByteArray toBytes() const;  // AnsiString bytes or Binary (pieces joined)
  // The pieces of a value made by binaryPieces, or nullptr.
  const QList<QByteArray>* pieces() const { return std::get_if<QList<QByteArray>>(&data_); }
  int32_t toInt() const;
  int64_t toInt64() const;
  double toDouble() const;  // Double or DateTime
  bool toBool() const;
  const Complex& toComplex() const;
  const QList<Value>& toArray() const;

  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }

 private:
  using Storage = std::variant<std::monostate, QByteArray, QString, int64_t, double,
                               std::shared_ptr<Complex>, std::shared_ptr<QList<Value>>, QList<QByteArray>>;
  Value(ValueType t, Storage s) : type_(t), data_(std::move(s)) {}
  ValueType type_ = ValueType::Null;
  Storage data_;
};

struct Param {
  QString name;
  Value value;
  bool operator==(const Param& o) const { return name == o.name && value == o.value; }
};

struct Complex {
  QString typeName;
  QList<Param> fields;
  // The named field, or nullptr.
  const Value* field(const QString& name) const;
};

}  // namespace ro
