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
    const int maxErrors = ctx.argInt(QStringLiteral("MaxErrors"));
    // What the reads of a request like this could return (the records request of a case).
    const MemoryShare* share = ctx.memory();
    const ReadBounds bounds = share ? ReadBoundsFor(ReplyMemory::Largest(share->shared(), share->ceiling())) : ReadBounds{};
    data::TApplyResult r;
    {
      // Taken out of the request: the delta's largest file keeps the delta's own bytes.
      ro::Value deltaArg = ctx.takeArg(QStringLiteral("Delta"));
      if (deltaArg.type() != ro::ValueType::Binary)
        throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("Delta 不是二進位資料")};
      QByteArray deltaBytes = deltaArg.toBytes();
      deltaArg = ro::Value();
      const data::TDelta delta = data::DecodeDelta(
          std::move(deltaBytes), ctx.memory(), [&p](const QList<data::TFieldDef>& fields) { CheckDeltaFields(p, fields); });
      r = ApplyDelta(db, p, delta, maxErrors, *ctx.user, bounds);
    }
    // The delta is gone: what the request took for it is the reply's to use.
    ctx.releaseRequest();
    // The apply is done (committed, or rolled back as its result says): its answer goes out. The
    // current values of refused rows go with it when the reply can hold them (taken with the
    // room to encode them before they are encoded), and are left out otherwise: the refusals
    // stay, without the values a reconcile would refresh from.
    ReplyMemory::Held encoded(ctx.replyMemory());
    try {
      encoded.takeWithRoom(data::ApplyResultSize(r));
    } catch (const ServerError&) {
      for (data::TApplyError& e : r.Errors) {
        e.HasCurrent = false;
        e.CurrentValues.clear();
      }
    }
    ctx.result(QStringLiteral("Result"), ro::Value::binary(data::EncodeApplyResult(r)), &encoded);
  });
}

}  // namespace svr
