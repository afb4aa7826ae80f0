#pragma once
// The message object every proxy and data-module connection writes its requests with. It
// carries the client identifier that ties the requests of one client together on the
// server, and the server-exception event.
#include "platform/remoting/ROException.h"
#include "platform/remoting/ROMessageCodec.h"

#include <functional>

namespace ro {

class TROHTTPChannel;

class TROBinMessage {
 public:
  TROBinMessage();  // a random client identifier

  QUuid ClientID;

  // Called with every exception a reply carries, before it is raised in the caller.
  // Setting raiseException to false means the handler removed the cause (for example by a
  // new sign-in): the request is then sent once more, and the second answer stands.
  std::function<void(const EROServerException& e, bool& raiseException)> OnServerException;

  // One synchronous exchange: encodes the request with this message's client identifier,
  // sends it through the channel and decodes the reply. Server exceptions are rebuilt by
  // their registered class in `nameSpace`, offered to OnServerException, and raised.
  MessageData Invoke(TROHTTPChannel& channel, const QString& nameSpace, MessageData request);
};

}  // namespace ro
