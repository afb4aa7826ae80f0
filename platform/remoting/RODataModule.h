#pragma once
// The two calls of a remote data module: the records request (GetRecords) and the updates
// request (ApplyUpdates). The interface of the request is the module's name ("ICCMRM",
// "ICGMRM", "ICHMRM", "IPostRM"); docs/wire.md gives the parameters.
#include "platform/data/DataPacket.h"
#include "platform/remoting/RODataParam.h"
#include "platform/remoting/ROProxy.h"

namespace ro {

// The type name of one parameter in the records request.
constexpr const char* kDataParamType = "DataParam";
// The largest number of parameters one records request may carry.
constexpr int kMaxDataParams = 1000;

// The parameter list as the records request carries it: an Array of Complex DataParam
// {Name: WideString, DataType: Integer, Value}.
Value EncodeDataParams(const TRODataParams& params);
// Reads it back; throws EROInvalidMessage for anything else (a value whose wire type does
// not suit its DataType, an unknown DataType, too many parameters).
TRODataParams DecodeDataParams(const Value& value);

class TRODataModuleClient : public TROProxy {
 public:
  // Requests go over the shared message and channel to the module named moduleName; the
  // library name only travels in the message (exceptions are looked up there first).
  TRODataModuleClient(TROBinMessage* message, TROHTTPChannel* channel, const QString& moduleName,
                      const QString& libraryName = QStringLiteral("CGLibrary"));

  const QString& ServerName() const { return InterfaceName(); }

  // The provider's rows for the parameters, nested details included.
  data::TDataPacket GetRecords(const QString& providerName, const TRODataParams& params);
  // The change log applied in one transaction on the server; returns the refused rows.
  // maxErrors < 0 allows any number of refused rows; otherwise when more rows are refused
  // nothing is written and the result says RolledBack.
  data::TApplyResult ApplyUpdates(const QString& providerName, const data::TDelta& delta,
                                  int maxErrors);

  // The same two calls with the encoded packet, delta and result.
  QByteArray GetRecordsBytes(const QString& providerName, const TRODataParams& params);
  QByteArray ApplyUpdatesBytes(const QString& providerName, const QByteArray& delta, int maxErrors);

 private:
  QByteArray ApplyDelta(const QString& providerName, Value delta, int maxErrors);
};

}  // namespace ro
