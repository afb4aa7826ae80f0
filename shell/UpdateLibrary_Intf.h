#pragma once
// Client side of the update service "UpdateService" in library "UpdateLibrary".
#include "platform/remoting/ROProxy.h"

#include <QUuid>

#include <memory>

namespace UpdateLibrary {

struct TLibraryAttributes {
  static QString LibraryName() { return QStringLiteral("UpdateLibrary"); }
  static QString LibraryUID() { return QStringLiteral("{6CE7E0C5-EB89-4C78-A74B-687C16C8B4C5}"); }
  static QString RodlName() { return QStringLiteral("UpdateLibrary.rodl"); }
  static QString DefaultNamespace() { return QStringLiteral("UpdateLibrary"); }
  static QString TargetNamespace() { return QStringLiteral("UpdateLibrary"); }
  static QString Documentation() { return {}; }
  static int GetAttributeCount() { return 0; }
  static QString GetAttributeName(int) { return {}; }
  static QString GetAttributeValue(int) { return {}; }
};

class IUpdateService {
 public:
  static const QUuid IID;  // {F716D777-44FC-4FE1-8846-A5A3F6354161}
  virtual ~IUpdateService() = default;
  // True when the client must download the file.
  virtual bool UpdateCheck(const QString& FileName, const QString& Version) = 0;
  // The whole file at once.
  virtual QByteArray UpdateClient(const QString& FileName) = 0;
  virtual int UpdateSize(const QString& FileName) = 0;
  // Up to Count bytes from StartPos; StartPos comes back as the position of the next
  // chunk, and as 0 after the last one.
  virtual QByteArray UpdateChunk(const QString& FileName, int& StartPos, int Count) = 0;
};

class TUpdateService_Proxy : public ro::TROProxy, public IUpdateService {
 public:
  TUpdateService_Proxy(ro::TROBinMessage* message, ro::TROHTTPChannel* channel);
  explicit TUpdateService_Proxy(const QString& url);

  bool UpdateCheck(const QString& FileName, const QString& Version) override;
  QByteArray UpdateClient(const QString& FileName) override;
  int UpdateSize(const QString& FileName) override;
  QByteArray UpdateChunk(const QString& FileName, int& StartPos, int Count) override;
};

struct CoUpdateService {
  static std::shared_ptr<IUpdateService> Create(ro::TROBinMessage* aMessage,
                                                ro::TROHTTPChannel* aTransportChannel);
  static std::shared_ptr<IUpdateService> Create(const QString& aUrl,
                                                const QString& aDefaultNamespaces = {});
};

void RegisterUpdateLibrary();
void UnregisterUpdateLibrary();

}  // namespace UpdateLibrary
