#pragma once
// The binary message: encoding and decoding, shared by the client and the server.
// docs/wire.md describes the layout byte by byte.
#include "platform/remoting/ROValue.h"
#include "platform/text/MemoryBudget.h"

#include <QUuid>

namespace ro {

enum class MessageKind : uint8_t { Request = 1, Response = 2, Exception = 3 };

struct MessageData {
  QUuid clientId;
  MessageKind kind = MessageKind::Request;
  QString library;
  QString interfaceName;
  QString operation;
  QList<Param> params;        // request parameters, or the reply's "Result" and out parameters
  QString exceptionClass;     // Exception only
  QString exceptionMessage;   // Exception only

  // The named parameter, or nullptr.
  const Value* param(const QString& name) const;
};

// Limits that every decoder enforces.
constexpr uint32_t kMaxBodySize = 256u * 1024u * 1024u;  // after inflating
constexpr int kMaxNesting = 16;
constexpr uint32_t kCompressThreshold = 4096;  // bodies of this size or more travel deflated
constexpr int kHeaderSize = 32;
// What a decoded message may take in memory (values, texts, lists): at most this many times
// its body plus kDecodeSlack bytes. Legitimate messages stay far below (binary values, text
// and parameter records take at most ten times their bytes); a long list of one-byte nulls,
// about forty times, is refused before it is built.
constexpr int64_t kDecodeFactor = 16;
constexpr int64_t kDecodeSlack = 64 * 1024;

// compressThreshold is the body size from which the body is deflated; only measurements
// change it.
QByteArray EncodeMessage(const MessageData& msg, uint32_t compressThreshold = kCompressThreshold);

// Throws EROInvalidMessage for anything that is not exactly one valid message. With a share,
// the inflated body and everything decoded are taken from it before they are allocated: past
// its ceiling, or with a body declared past kMaxBodySize, the message is refused with
// ERequestTooLarge, and when its shared budget runs out EServerBusy is raised. A message handed over (moved in) is freed once its body is
// inflated, and the largest binary parameter of 64 KiB or more of an inflated body keeps the
// body's own bytes: a large file travelling in a message is held once, not twice, while it is
// decoded.
MessageData DecodeMessage(QByteArray bytes, MemoryShare* share = nullptr);

// Puts another client identifier into an encoded message (it travels in the header).
void SetMessageClientId(QByteArray& message, const QUuid& id);

}  // namespace ro
