#include "platform/remoting/ROBinMessage.h"

#include "platform/remoting/ROHTTPChannel.h"

namespace ro {

TROBinMessage::TROBinMessage() : ClientID(QUuid::createUuid()) {}

MessageData TROBinMessage::Invoke(TROHTTPChannel& channel, const QString& nameSpace,
                                  MessageData request) {
  request.kind = MessageKind::Request;
  for (int attempt = 0;; ++attempt) {
    request.clientId = ClientID;
    const QByteArray replyBytes = channel.Dispatch(EncodeMessage(request));
    MessageData reply = DecodeMessage(replyBytes);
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
