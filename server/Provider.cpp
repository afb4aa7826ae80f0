/*
 * Declares providers, checks their declarations, and gives rules a view of one applied row. The
 * declaration helpers append a field, detail or parameter and return it for further settings;
 * FieldDefs and WhereColumns derive the packet layout and the columns a WHERE text may name from
 * those lists; Validate checks a provider and then each detail in turn. RowChange reads and writes
 * through the apply's own lists by field index and marks each field a rule sets in the write bits.
 */
#include "server/Provider.h"

#include "server/ProviderSql.h"
#include "server/SqlValues.h"

#include <stdexcept>

namespace svr {

using data::TFieldType;
using namespace providersql;

// ---------------------------------------------------------------------------------------
// Declarations

ProviderField& Provider::field(const QString& name, TFieldType type, int size, uint16_t flags) {
  ProviderField f;
  f.name = name;
  f.type = type;
  f.size = size;
  f.flags = flags;
  // The column starts as the field's name; clear it for a field that is not stored in the
  // provider's table.
  f.column = name;
  fields.append(f);
  // The returned reference is valid only until the next item is appended to the same list, so make
  // its settings before the next declaration.
  return fields.last();
}

ProviderField& Provider::key(const QString& name, TFieldType type, int size) {
  return field(name, type, size, data::pfInKey | data::pfInUpdate | data::pfInWhere | data::pfRequired);
}

ProviderDetail& Provider::detail(const QString& fieldName, std::shared_ptr<Provider> provider,
                                 QList<QPair<QString, QString>> links) {
  details.append(ProviderDetail{fieldName, std::move(provider), std::move(links)});
  return details.last();
}

ProviderParam& Provider::param(const QString& name, const QString& column, TFieldType type) {
  params.append(ProviderParam{name, column, type});
  return params.last();
}

QList<data::TFieldDef> Provider::FieldDefs() const {
  QList<data::TFieldDef> defs;
  for (const ProviderField& f : fields) {
    data::TFieldDef d;
    d.Name = f.name;
    d.DataType = f.type;
    d.Size = f.size;
    d.Precision = f.precision;
    d.Scale = f.scale;
    d.Flags = f.flags;
    defs.append(d);
  }
  // Detail fields come after all plain fields, whatever order they were declared in, and carry
  // their provider's definitions as children, so nested details are laid out the same way at each
  // level.
  for (const ProviderDetail& det : details) {
    data::TFieldDef d;
    d.Name = det.fieldName;
    d.DataType = TFieldType::ftDataSet;
    d.Flags = 0;
    d.Children = det.provider->FieldDefs();
    defs.append(d);
  }
  return defs;
}


QList<WhereColumn> Provider::WhereColumns() const {
  QList<WhereColumn> out;
  // Blob fields and fields without a column (joined values) are left out; the whereOnly columns
  // follow, with no size and no key mark.
  for (const ProviderField& f : fields)
    if (!f.column.isEmpty() && f.type != TFieldType::ftBlob) out.append({f.column, columnSql(f.column), f.type, f.size, (f.flags & data::pfInKey) != 0});
  for (const auto& [column, type] : whereOnly) out.append({column, columnSql(column), type});
  return out;
}

// ---------------------------------------------------------------------------------------
// Rules

int RowChange::index(const QString& field) const {
  const int i = indexOfField(provider, field);
  if (i < 0) throw std::logic_error(("provider " + provider.name + " has no field " + field).toStdString());
  return i;
}

QVariant RowChange::stored(const QString& field) const { return stored_[index(field)]; }

QVariant RowChange::value(const QString& field) const { return values_[index(field)]; }

bool RowChange::changes(const QString& field) const {
  const int i = index(field);
  // A field written with a value equal to the stored one, by the packet comparison for its type,
  // does not count as a change.
  return writes_.testBit(i) && !SamePacketValue(values_[i], stored_[i], provider.fields[i].type);
}

QStringList RowChange::changedFields() const {
  QStringList out;
  for (int i = 0; i < provider.fields.size(); ++i)
    if (writes_.testBit(i) && !SamePacketValue(values_[i], stored_[i], provider.fields[i].type))
      out << provider.fields[i].name;
  return out;
}

void RowChange::set(const QString& field, const QVariant& value) {
  const int i = index(field);
  // Only a field stored in the table can be set, because no other field would be written.
  if (provider.fields[i].column.isEmpty())
    throw std::logic_error(("field " + field + " of " + provider.name + " has no column").toStdString());
  values_[i] = value;
  writes_.setBit(i);
}

QVariant RowChange::parentStored(const QString& field) const {
  // At the top level this returns a null value instead of throwing; an unknown field of a real
  // parent still throws.
  if (!parentProvider_ || !parentStored_) return {};
  const int i = indexOfField(*parentProvider_, field);
  if (i < 0) throw std::logic_error(("provider " + parentProvider_->name + " has no field " + field).toStdString());
  return (*parentStored_)[i];
}

void Provider::Validate(bool topLevel) const {
  auto fail = [&](const QString& why) {
    throw std::logic_error(QStringLiteral("provider %1: %2").arg(name, why).toStdString());
  };
  if (table.isEmpty()) fail(QStringLiteral("no table"));
  // Details are checked with topLevel false, so a nested provider needs no owner column, scope or
  // shared mark.
  if (topLevel && ownerColumn.isEmpty() && scope.isEmpty() && !shared)
    fail(QStringLiteral("a top-level provider needs an owner column, a scope or the shared mark"));
  if (shared && !readOnly) fail(QStringLiteral("a shared provider must be read-only"));
  bool hasKey = false;
  for (const ProviderField& f : fields) {
    if (f.type == TFieldType::ftDataSet || f.type == TFieldType::ftUnknown) fail(QStringLiteral("bad field type"));
    if (f.column.isEmpty() && f.expr.isEmpty()) fail(f.name + QStringLiteral(" has neither column nor expression"));
    if (isKey(f)) {
      if (f.column.isEmpty()) fail(QStringLiteral("key %1 has no column").arg(f.name));
      hasKey = true;
    }
  }
  if (!readOnly && !hasKey) fail(QStringLiteral("a writable provider needs key fields"));
  for (const ProviderParam& prm : params)
    if (prm.name.isEmpty() || prm.column.isEmpty()) fail(QStringLiteral("a parameter needs a name and a column"));
  for (const ProviderDetail& d : details) {
    if (!d.provider || d.links.isEmpty()) fail(d.fieldName + QStringLiteral(" needs a provider and links"));
    for (const auto& [parentField, detailField] : d.links) {
      if (indexOfField(*this, parentField) < 0) fail(QStringLiteral("link field %1 missing").arg(parentField));
      const int di = indexOfField(*d.provider, detailField);
      if (di < 0 || d.provider->fields[di].column.isEmpty())
        fail(QStringLiteral("detail link field %1 missing").arg(detailField));
    }
    // nested rows belong to the parent found by its key: every key field takes part in the link
    for (const ProviderField& f : fields) {
      if (!isKey(f)) continue;
      bool linked = false;
      // Each link's parent field is matched against the key field's name regardless of case.
      for (const auto& l : d.links) linked = linked || l.first.compare(f.name, Qt::CaseInsensitive) == 0;
      if (!linked) fail(QStringLiteral("detail %1 does not link key %2").arg(d.fieldName, f.name));
    }
    d.provider->Validate(false);
  }
}

}  // namespace svr
