/*
 * Adapts the UTF-16 PC/SC calls the card code uses to pcsc-lite's UTF-8 interface. Reader names
 * are converted both ways: `wideMultiString` widens the list that `SCardListReaders` returns, and
 * `SCardConnectW` narrows a single name back to UTF-8. Other calls pass straight through.
 */
#include "platform/pcsc/SmartCard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace pcsc {

LONG SCardEstablishContext(DWORD scope, const void* reserved1, const void* reserved2, SCARDCONTEXT* context) {
  return ::SCardEstablishContext(scope, reserved1, reserved2, context);
}

LONG SCardReleaseContext(SCARDCONTEXT context) { return ::SCardReleaseContext(context); }

// Example: "A\0BC\0\0" with length 6 gives u"A\0BC\0\0". The first pass appends A, the second
// appends BC, the zero at index 5 stops the loop, and one last zero closes the list. Empty input,
// or input that starts with a zero, gives a single zero character.
std::u16string wideMultiString(const char* utf8, size_t length) {
  std::u16string out;
  size_t pos = 0;
  // The loop also stops at `length`, so a list without its final zero is not read past its end.
  while (pos < length && utf8[pos] != '\0') {
    size_t end = pos;
    while (end < length && utf8[end] != '\0') ++end;
    QString name = QString::fromUtf8(utf8 + pos, static_cast<qsizetype>(end - pos));
    out.append(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size()));
    out.push_back(u'\0');
    pos = end + 1;
  }
  out.push_back(u'\0');
  return out;
}

LONG SCardListReadersW(SCARDCONTEXT context, const char16_t* groups, char16_t* readers, DWORD* length) {
  if (!length || groups) return SCARD_E_INVALID_PARAMETER;
  DWORD utf8Length = 0;
  // The first call only asks for the size of the UTF-8 list, and the second call fills a buffer of
  // that size.
  LONG rv = ::SCardListReaders(context, nullptr, nullptr, &utf8Length);
  if (rv != SCARD_S_SUCCESS) return rv;
  std::vector<char> utf8(utf8Length);
  rv = ::SCardListReaders(context, nullptr, utf8.data(), &utf8Length);
  if (rv != SCARD_S_SUCCESS) return rv;
  // The UTF-16 list has one character per UTF-16 unit, so its length can differ from the UTF-8
  // byte count. Sizes reported to the caller are always the UTF-16 count.
  std::u16string wide = wideMultiString(utf8.data(), std::min<size_t>(utf8Length, utf8.size()));
  if (!readers) {
    *length = static_cast<DWORD>(wide.size());
    return SCARD_S_SUCCESS;
  }
  // When the buffer is too small, *length reports the needed count and nothing is copied.
  if (*length < wide.size()) {
    *length = static_cast<DWORD>(wide.size());
    return SCARD_E_INSUFFICIENT_BUFFER;
  }
  std::memcpy(readers, wide.data(), wide.size() * sizeof(char16_t));
  *length = static_cast<DWORD>(wide.size());
  return SCARD_S_SUCCESS;
}

LONG SCardConnectW(SCARDCONTEXT context, const char16_t* reader, DWORD shareMode, DWORD preferredProtocols,
                   SCARDHANDLE* card, DWORD* activeProtocol) {
  if (!reader) return SCARD_E_INVALID_PARAMETER;
  QByteArray name = QString::fromUtf16(reader).toUtf8();
  return ::SCardConnect(context, name.constData(), shareMode, preferredProtocols, card, activeProtocol);
}

LONG SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const BYTE* send, DWORD sendLength,
                   SCARD_IO_REQUEST* recvPci, BYTE* recv, DWORD* recvLength) {
  return ::SCardTransmit(card, sendPci, send, sendLength, recvPci, recv, recvLength);
}

LONG SCardDisconnect(SCARDHANDLE card, DWORD disposition) { return ::SCardDisconnect(card, disposition); }

}  // namespace pcsc
