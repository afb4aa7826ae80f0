#pragma once
// Test data sets declare their data fields with this: a field of type T named `name`, owned
// by the component and attached to its client data set (strings sized in bytes), with the
// given provider flags (the field's own default when not given).
#include "lib/uGenServerCDS.h"

template <class T>
T* DataField(TServerGenCDS* owner, const QString& name, int size = 0,
             data::TProviderFlags flags = data::pfInUpdate | data::pfInWhere) {
  auto* f = new T(owner);
  f->SetFieldName(name);
  if (size > 0) f->SetSize(size);
  f->SetProviderFlags(flags);
  f->SetDataSet(owner->ClientDataSet());
  return f;
}
