#pragma once
// Persistent data fields of the server data sets, one line each in a DefineDataSet:
//
//   CGMID = DeclareField<TStringField>(this, "CGMID", 38).Label("鍵號").Key().Required().Hidden();
//   CGMKIND = DeclareField<TFMTBCDField>(this, "CGMKIND").Decimal(2).Label("申請類別");
//
// DeclareField makes a field of class T owned by the server data set and joins it to its client
// data set (which must be closed), last in the field order; the chained settings apply to it
// and the declaration converts to the T* that the class keeps in its member. Sizes are what
// the field class counts: code page 950 bytes for TStringField.
//
// Provider flags: the field class's default (in-update, in-where) unless Key (in-update,
// in-where, in-key: the row is located by it) or NotSent (none: never written back nor used
// to locate the row) says otherwise.
#include "lib/uGenServerCDS.h"
#include "platform/data/Fields.h"

#include <QString>

#include <type_traits>

template <class T>
class TFieldDecl {
  static_assert(std::is_base_of_v<data::TField, T>, "a field class");

 public:
  TFieldDecl(TServerGenCDS* aOwner, const QString& aFieldName, int aSize) : FField(new T(aOwner)) {
    FField->SetFieldName(aFieldName);
    if (aSize > 0) FField->SetSize(aSize);
    FField->SetDataSet(aOwner->ClientDataSet());
  }

  TFieldDecl& Label(const QString& aLabel) {
    FField->SetDisplayLabel(aLabel);
    return *this;
  }
  TFieldDecl& Width(int aChars) {
    FField->SetDisplayWidth(aChars);
    return *this;
  }
  // Numeric and date fields only.
  TFieldDecl& Format(const QString& aMask) {
    FField->SetDisplayFormat(aMask);
    return *this;
  }
  // An exact decimal of aDigits digits, aScale of them after the point (decimal fields
  // only); aScale 0: a whole number.
  TFieldDecl& Decimal(int aDigits, int aScale = 0) {
    FField->SetPrecision(aDigits);
    FField->SetSize(aScale);
    return *this;
  }
  // Numeric fields only: the mask while the value is edited.
  TFieldDecl& EditFormat(const QString& aMask) {
    FField->SetEditFormat(aMask);
    return *this;
  }
  TFieldDecl& Key() {
    FField->SetProviderFlags(data::pfInUpdate | data::pfInWhere | data::pfInKey);
    return *this;
  }
  TFieldDecl& NotSent() {
    FField->SetProviderFlags(0);
    return *this;
  }
  TFieldDecl& Required() {
    FField->SetRequired(true);
    return *this;
  }
  TFieldDecl& Hidden() {
    FField->SetVisible(false);
    return *this;
  }

  operator T*() const { return FField; }  // NOLINT: the declaration reads as the field itself
  T* operator->() const { return FField; }

 private:
  T* FField;
};

template <class T>
TFieldDecl<T> DeclareField(TServerGenCDS* aOwner, const QString& aFieldName, int aSize = 0) {
  return TFieldDecl<T>(aOwner, aFieldName, aSize);
}
