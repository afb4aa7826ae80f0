#pragma once
// A remote data module: a named set of providers served by the two calls GetRecords and
// ApplyUpdates (docs/wire.md), both for signed-in clients only.
#include "server/Dispatcher.h"
#include "server/Provider.h"

#include <QHash>

#include <memory>

namespace svr {

class Database;

class DataModule {
 public:
  explicit DataModule(QString name) : name_(std::move(name)) {}

  const QString& name() const { return name_; }
  // Adds a top-level provider; its declaration is checked here (std::logic_error).
  void add(std::shared_ptr<Provider> provider);
  // The provider of that name (exactly as declared), or nullptr.
  const Provider* find(const QString& providerName) const;

 private:
  QString name_;
  QHash<QString, std::shared_ptr<Provider>> providers_;
};

// Registers "GetRecords" and "ApplyUpdates" of the module's interface.
void RegisterDataModule(Dispatcher& d, Database& db, std::shared_ptr<const DataModule> module);

}  // namespace svr
