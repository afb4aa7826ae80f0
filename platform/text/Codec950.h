#pragma once
// The one codec for code page 950 (ICU's "windows-950"). Text is QString inside the
// program; bytes appear only where they count: field sizes, caption widths, LIKE escaping,
// 8-bit parameters, stored page values.
#include <QByteArray>
#include <QString>

namespace cp950 {

// QString -> code page 950 bytes. Characters the code page cannot hold become "?".
QByteArray encode(const QString& text);

// Code page 950 bytes -> QString. A byte sequence that is not valid code page 950
// becomes U+FFFD; a lone lead byte at the end is dropped to U+FFFD too.
QString decode(const QByteArray& bytes);

// The same conversions without intermediate copies, for binary formats: appends the bytes
// of text to out; decodes size bytes at data.
void encodeAppend(const QString& text, QByteArray& out);
// Appends the code page 950 bytes of UTF-8 text (as QString::fromUtf8 would read it).
void encodeUtf8Append(const char* utf8, qsizetype size, QByteArray& out);
QString decode(const char* data, qsizetype size);

// Number of bytes the text takes in code page 950 (a Chinese character counts 2).
int byteLength(const QString& text);

// True for a byte that starts a double-byte character.
inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The first maxBytes bytes, never ending in the first half of a double-byte character.
QByteArray truncateBytes(const QByteArray& bytes, int maxBytes);

// The text cut so that it takes at most maxBytes bytes, at a character boundary.
QString truncate(const QString& text, int maxBytes);

// True when every character of the text survives a round trip through the code page.
bool canEncode(const QString& text);

// The characters of the text that do not survive that round trip, each once, in the order
// they first appear (a character outside the basic plane counts as one).
QString unencodable(const QString& text);

}  // namespace cp950
