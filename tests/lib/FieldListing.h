#pragma once
// A data set's fields checked against a listing written out by hand, row by row: name, type,
// size (code page 950 bytes for strings, digits and scale for decimals), label, display width,
// display format and the marks (key, not sent, required, hidden, calculated, looked up), in
// field order. Differences() names every field that differs and how, so one failure shows
// every slip of a class at once:
//
//   EXPECT_EQ(Differences(cds, {{"CGMID", Str(38), "鍵號", 0, "", Key | Required | Hidden}, ...}), "");
//
// (one line per difference, empty when the class declares exactly what is listed)
//
// A label "" means none (the field shows its name); a width 0 means none set (the field
// class's default: a string's size, a decimal's digits + 2, 18 for a time stamp, 11 for an
// integer, 10 for the rest); a format "" means none.
#include "lib/uGenServerCDS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Params.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace listing {

struct Type {
  data::TFieldType type;
  int size;       // bytes of a string, scale of a decimal
  int precision;  // digits of a decimal
};
constexpr Type Str(int bytes) { return {data::TFieldType::ftString, bytes, 0}; }
constexpr Type Dec(int digits, int scale = 0) { return {data::TFieldType::ftFMTBcd, scale, digits}; }
inline constexpr Type Int{data::TFieldType::ftInteger, 0, 0};
inline constexpr Type Stamp{data::TFieldType::ftSQLTimeStamp, 0, 0};
inline constexpr Type Memo{data::TFieldType::ftMemo, 0, 0};
inline constexpr Type Blob{data::TFieldType::ftBlob, 0, 0};
inline constexpr Type Nested{data::TFieldType::ftDataSet, 0, 0};

enum Mark : unsigned {
  Key = 1,         // provider flags in-update, in-where, in-key
  NotSent = 2,     // no provider flags (otherwise in-update, in-where)
  Required = 4,
  Hidden = 8,
  Calculated = 16,
  Looked = 32,     // a lookup field
  EditAlike = 64,  // the edit format is the display format (otherwise none)
};

struct Row {
  const char* name;
  Type type;
  const char* label;
  int width;
  const char* format;
  unsigned marks;
};
using Rows = std::vector<Row>;

// aRows with aRow placed right after the field aAfter.
inline Rows Inserted(Rows aRows, const char* aAfter, const Row& aRow) {
  for (auto it = aRows.begin(); it != aRows.end(); ++it)
    if (qstrcmp(it->name, aAfter) == 0) {
      aRows.insert(it + 1, aRow);
      break;
    }
  return aRows;
}

// aRows with the field aName hidden.
inline Rows HiddenToo(Rows aRows, const char* aName) {
  for (Row& r : aRows)
    if (qstrcmp(r.name, aName) == 0) r.marks |= Hidden;
  return aRows;
}

inline int DefaultWidth(const Type& t) {
  switch (t.type) {
    case data::TFieldType::ftString: return t.size;
    case data::TFieldType::ftFMTBcd: return t.precision + 2;
    case data::TFieldType::ftSQLTimeStamp: return 18;
    case data::TFieldType::ftInteger: return 11;
    default: return 10;
  }
}

inline QString FormatOf(const data::TField* f, QString* aEdit = nullptr) {
  if (const auto* n = dynamic_cast<const data::TNumericField*>(f)) {
    if (aEdit) *aEdit = n->EditFormat();
    return n->DisplayFormat();
  }
  if (aEdit) aEdit->clear();
  if (const auto* d = dynamic_cast<const data::TDateTimeField*>(f)) return d->DisplayFormat();
  return QString();
}

inline std::string Differences(TServerGenCDS* aCDS, const Rows& aRows) {
  using namespace data;
  QStringList out;
  const QList<TField*> fields = aCDS->ClientDataSet()->Fields();
  auto differ = [&out](const QString& field, const char* what, const QString& listed, const QString& found) {
    if (listed != found) out << QStringLiteral("%1: %2 %3, not %4").arg(field, QLatin1String(what), listed, found);
  };
  for (qsizetype i = 0; i < qMax(fields.size(), qsizetype(aRows.size())); ++i) {
    if (i >= fields.size()) {
      out << QStringLiteral("%1: missing").arg(QString::fromUtf8(aRows[size_t(i)].name));
      continue;
    }
    const TField* f = fields[i];
    if (i >= qsizetype(aRows.size())) {
      out << QStringLiteral("%1: not listed").arg(f->FieldName());
      continue;
    }
    const Row& r = aRows[size_t(i)];
    const QString name = QString::fromUtf8(r.name);
    if (f->FieldName() != name) {
      out << QStringLiteral("field %1: %2 listed, %3 declared").arg(i).arg(name, f->FieldName());
      continue;
    }
    auto num = [](qlonglong n) { return QString::number(n); };
    differ(name, "type", num(int(r.type.type)), num(int(f->DataType())));
    differ(name, "size", num(r.type.size), num(f->Size()));
    differ(name, "digits", num(r.type.precision), num(f->Precision()));
    differ(name, "label", *r.label ? QString::fromUtf8(r.label) : name, f->DisplayLabel());
    differ(name, "width", num(r.width ? r.width : DefaultWidth(r.type)), num(f->DisplayWidth()));
    QString edit;
    const QString format = FormatOf(f, &edit);
    differ(name, "format", QString::fromUtf8(r.format), format);
    differ(name, "edit format", (r.marks & EditAlike) ? QString::fromUtf8(r.format) : QString(), edit);
    const TProviderFlags flags = (r.marks & Key)       ? TProviderFlags(pfInUpdate | pfInWhere | pfInKey)
                                 : (r.marks & NotSent) ? TProviderFlags(0)
                                                       : TProviderFlags(pfInUpdate | pfInWhere);
    differ(name, "provider flags", num(flags), num(f->ProviderFlags()));
    auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    differ(name, "required", yes(r.marks & Required), yes(f->Required()));
    differ(name, "hidden", yes(r.marks & Hidden), yes(!f->Visible()));
    differ(name, "read-only", yes(false), yes(f->ReadOnly()));
    const TFieldKind kind = (r.marks & Calculated) ? fkCalculated : (r.marks & Looked) ? fkLookup : fkData;
    differ(name, "kind", num(kind), num(f->FieldKind()));
  }
  return out.join(QLatin1Char('\n')).toStdString();
}

// The provider and the parameters (name and type, every one an input) as listed.
struct Param {
  const char* name;
  data::TParamDataType type;
};

inline std::string ProviderDifferences(TServerGenCDS* aCDS, const char* aProvider, std::vector<Param> aParams) {
  QStringList out;
  const QString provider = aCDS->ClientDataSet()->ProviderName();
  if (provider != QString::fromUtf8(aProvider))
    out << QStringLiteral("provider %1, not %2").arg(QString::fromUtf8(aProvider), provider);
  data::TParams& params = aCDS->Params();
  if (params.Count() != int(aParams.size()))
    out << QStringLiteral("%1 parameters, not %2").arg(aParams.size()).arg(params.Count());
  for (int i = 0; i < params.Count() && i < int(aParams.size()); ++i) {
    const data::TParam& p = *params.Items(i);
    if (p.Name() != QString::fromUtf8(aParams[size_t(i)].name) || p.DataType() != aParams[size_t(i)].type ||
        p.ParamType() != data::ptInput)
      out << QStringLiteral("parameter %1: %2 of type %3 listed, %4 of type %5 declared")
                 .arg(i)
                 .arg(QString::fromUtf8(aParams[size_t(i)].name))
                 .arg(int(aParams[size_t(i)].type))
                 .arg(p.Name())
                 .arg(int(p.DataType()));
  }
  return out.join(QLatin1Char('\n')).toStdString();
}

// One class's listing: how to make an instance (owned by the QObject given), its provider,
// its parameters and its fields.
struct Listed {
  const char* label;
  std::function<TServerGenCDS*(QObject*)> make;
  const char* provider;
  std::vector<Param> params;
  Rows rows;
};

// Makes a data set of class T over the connection aCon() gives (a null one will do: nothing
// here reaches the server).
template <class T, class C>
std::function<TServerGenCDS*(QObject*)> Top(C* (*aCon)()) {
  return [aCon](QObject* owner) {
    auto* cds = ui::create<T>(aCon());
    cds->setParent(owner);
    return cds;
  };
}

}  // namespace listing
