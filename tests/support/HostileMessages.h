#pragma once
// Requests an attacker would send, made by hand, for the robustness tests and the load
// benchmark: what the remoting layer never builds on its own.
#include "platform/data/DataPacket.h"

#include <QByteArray>

#include <cstdint>

namespace hostile {

// A whole message around a body of our own making, deflated at the highest level; the header
// declares the body's true size.
QByteArray DeflatedMessage(const QByteArray& body);

// A request body (before framing) for CGService.Login whose one parameter is an array of
// `count` one-byte nulls.
QByteArray NullArrayBody(uint32_t count);

// A delta of `fields` integer fields nobody declared and `rows` empty inserted rows.
data::TDelta UndeclaredDelta(int fields, int rows);

}  // namespace hostile
