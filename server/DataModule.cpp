#include "server/DataModule.h"

#include "platform/remoting/RODataModule.h"
#include "server/Database.h"

#include <stdexcept>

namespace svr {

void DataModule::add(std::shared_ptr<Provider> provider) {
  provider->Validate();
  if (providers_.contains(provider->name))
    throw std::logic_error("provider declared twice: " + provider->name.toStdString());
  providers_.insert(provider->name, std::move(provider));
}

const Provider* DataModule::find(const QString& providerName) const {
  const auto it = providers_.constFind(providerName);
  return it == providers_.cend() ? nullptr : it->get();
}

namespace {

const Provider& providerOf(const DataModule& m, const CallContext& ctx) {
  const QString name = ctx.argString(QStringLiteral("ProviderName"));
  const Provider* p = m.find(name);
  if (!p)
    throw ServerError{QStringLiteral("EProviderError"),
                      QStringLiteral("資料模組 %1 沒有資料集「%2」").arg(m.name(), name)};
  return *p;
}

}  // namespace

void RegisterDataModule(Dispatcher& d, Database& db, std::shared_ptr<const DataModule> module) {
  d.add(module->name(), QStringLiteral("GetRecords"), true, [&db, module](CallContext& ctx) {
    const Provider& p = providerOf(*module, ctx);
    const ro::TRODataParams params = ro::DecodeDataParams(ctx.arg(QStringLiteral("Params")));
    // The rows take their memory as they are read; the packet keeps what it holds.
    ReplyMemory::Held rows(ctx.replyMemory());
    QByteArray packet = FetchRecordsEncoded(db, p, params, *ctx.user, &rows);
    ctx.result(QStringLiteral("Result"), ro::Value::binary(std::move(packet)), &rows);
  });
  d.add(module->name(), QStringLiteral("ApplyUpdates"), true, [&db, module](CallContext& ctx) {
    const Provider& p = providerOf(*module, ctx);
    // Taken out of the request: the delta's largest file keeps the delta's own bytes.
    ro::Value deltaArg = ctx.takeArg(QStringLiteral("Delta"));
    if (deltaArg.type() != ro::ValueType::Binary)
      throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("Delta 不是二進位資料")};
    QByteArray deltaBytes = deltaArg.toBytes();
    deltaArg = ro::Value();
    const data::TDelta delta = data::DecodeDelta(
        std::move(deltaBytes), ctx.memory(), [&p](const QList<data::TFieldDef>& fields) { CheckDeltaFields(p, fields); });
    const int maxErrors = ctx.argInt(QStringLiteral("MaxErrors"));
    // What a read of one row could return, as the records request of a request like this counts it.
    const MemoryShare* share = ctx.memory();
    const int64_t largestRow = share ? LargestRowTexts(ReplyMemory::Largest(share->shared(), share->ceiling())) : 0;
    const data::TApplyResult r = ApplyDelta(db, p, delta, maxErrors, *ctx.user, largestRow);
    ctx.result(QStringLiteral("Result"), ro::Value::binary(data::EncodeApplyResult(r)));
  });
}

}  // namespace svr
