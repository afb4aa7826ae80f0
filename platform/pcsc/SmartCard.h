#pragma once
// PC/SC reader access over pcsc-lite. The calls carry the names and argument order the
// card code expects; reader names travel as UTF-16 text (char16_t), each ended by a zero
// character, a list ended by one more. Handles, DWORD and the protocol control record have
// the sizes of the platform's pcsc-lite (64 bits on 64-bit Linux).
#include <winscard.h>

#include <QByteArray>
#include <QString>
#include <string>

namespace pcsc {

// Scope values and protocol numbers as the card code passes them.
constexpr DWORD kScopeUser = SCARD_SCOPE_USER;
constexpr DWORD kShareShared = SCARD_SHARE_SHARED;
constexpr DWORD kProtocolT1 = SCARD_PROTOCOL_T1;

LONG SCardEstablishContext(DWORD scope, const void* reserved1, const void* reserved2, SCARDCONTEXT* context);
LONG SCardReleaseContext(SCARDCONTEXT context);

// With readers == nullptr: *length := the characters the list needs, terminators included.
// Otherwise fills readers; SCARD_E_INSUFFICIENT_BUFFER when *length is too small.
// Reader groups are not supported: groups must be nullptr.
LONG SCardListReadersW(SCARDCONTEXT context, const char16_t* groups, char16_t* readers, DWORD* length);

LONG SCardConnectW(SCARDCONTEXT context, const char16_t* reader, DWORD shareMode, DWORD preferredProtocols,
                   SCARDHANDLE* card, DWORD* activeProtocol);
LONG SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* send, DWORD sendLength,
                   SCARD_IO_REQUEST* recvPci, BYTE* recv, DWORD* recvLength);
LONG SCardDisconnect(SCARDHANDLE card, DWORD disposition);

// The UTF-16 list of a UTF-8 multi-string as pcsc-lite returns it (names ended by zero,
// the list by one more zero). A list without names is a single zero character.
std::u16string wideMultiString(const char* utf8, size_t length);

}  // namespace pcsc
