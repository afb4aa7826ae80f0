#pragma once
// Pieces the files of the client data set share. Internal to the engine.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QStringList>

namespace data {

// The detail side of a master/detail pair: follows the master's data source, also while the
// master's controls are disabled.
class TMasterLink : public TDataLink {
 public:
  explicit TMasterLink(TClientDataSet* detail) : detail_(detail) {}
  bool ReceivesWhileDisabled() const override { return true; }
  void ActiveChanged() override { detail_->MasterChanged(true); }
  void DataSetChanged() override { detail_->MasterChanged(false); }
  void DataSetScrolled(int) override { detail_->MasterChanged(false); }
  void RecordChanged(TField* field) override {
    if (field) detail_->MasterChanged(false);
  }

 private:
  TClientDataSet* detail_;
};

namespace detail {

// The names of "A;B", blanks around them dropped, empty ones skipped.
inline QStringList SplitNames(const QString& names) {
  QStringList out;
  for (const QString& n : names.split(QLatin1Char(';'))) {
    const QString t = n.trimmed();
    if (!t.isEmpty()) out.append(t);
  }
  return out;
}

}  // namespace detail
}  // namespace data
