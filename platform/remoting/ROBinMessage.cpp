#include "platform/remoting/ROBinMessage.h"

#include "platform/remoting/ROHTTPChannel.h"

namespace ro {

TROBinMessage::TROBinMessage() : ClientID(QUuid::createUuid()) {}

MessageData TROBinMessage::Invoke(TROHTTPChannel& channel, const QString& nameSpace,
                                  MessageData request) {
  request.kind = MessageKind::Request;
  request.clientId = ClientID;
  // Encoded once; the parameters go as soon as they are, so that a large one is not held
  // beside its message while it travels. A second attempt may carry another identifier.
  QByteArray requestBytes = EncodeMessage(request);
  request = MessageData();
  for (int attempt = 0;; ++attempt) {
    SetMessageClientId(requestBytes, ClientID);
    MessageData reply = DecodeMessage(channel.Dispatch(requestBytes));
    if (reply.kind == MessageKind::Response) return reply;
    if (reply.kind != MessageKind::Exception)
      throw EROInvalidMessage(QStringLiteral("訊息格式錯誤: 伺服器回覆了請求訊息"));
    auto e = CreateServerException(nameSpace, reply.exceptionClass, reply.exceptionMessage);
    bool raise = true;
    if (attempt == 0 && OnServerException) OnServerException(*e, raise);
    if (raise) e->Raise();
  }
}

}  // namespace ro
