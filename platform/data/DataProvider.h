#pragma once
// The seam between a client data set and the provider that serves it. The remoting layer
// implements it over a remote data module; tests use providers of their own.
#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"

#include <QString>

namespace data {

class IDataProvider {
 public:
  virtual ~IDataProvider() = default;
  // The rows (nested details included) that the provider gives for these parameters.
  virtual TDataPacket GetRecords(const QString& providerName, const TParams& params) = 0;
  // Applies a change log. maxErrors: -1 allows any number of refused rows; otherwise more
  // than maxErrors refused rows roll the whole apply back (RolledBack in the result).
  virtual TApplyResult ApplyUpdates(const QString& providerName, const TDelta& delta,
                                    int maxErrors) = 0;
};

}  // namespace data
