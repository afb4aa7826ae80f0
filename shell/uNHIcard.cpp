/*
 * Reads the health-insurance card over PC/SC. The constructor opens a smart-card context and lists
 * the readers once. ReadData then connects to one reader, sends the select command and the
 * profile-read command, checks each status word, and decodes the 57-byte profile into the holder's
 * fields. The byte-level steps that need no card live in namespace nhi. The context lasts as long
 * as the object, while CardConnection ends each card connection when ReadData returns.
 */
#include "shell/uNHIcard.h"

#include <string>

#include "platform/text/Codec950.h"
#include "shell/uCardSupport.h"

namespace {

QString trimControls(const QString& s) {
  // Trims every character at or below 0x20, including zeros, from both ends; for example, "\0 AB
  // \0" becomes "AB".
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

// The profile's text fields are taken as code page 950.
QString text950(const QByteArray& profile, int offset, int length) {
  return cp950::decode(profile.mid(offset, length));
}

// A year of the Republic of China calendar: decimal digits, blanks around allowed.
bool rocYear(const QString& text, int& year) {
  // For example, " 085" gives 85 and "8A5" gives false; a year made only of blanks is refused.
  QString t = trimControls(text);
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  bool ok = false;
  year = t.toInt(&ok);
  return ok;
}

// Ends the card connection when the read is over, whatever its outcome.
struct CardConnection {
  // The handle is valid only once open is set, which happens after a successful connect.
  SCARDHANDLE handle = 0;
  bool open = false;
  ~CardConnection() {
    if (open) pcsc::SCardDisconnect(handle, SCARD_LEAVE_CARD);
  }
};

}  // namespace

QString RemoveNulChars(const QString& text) {
  QString out = text;
  // Removes zeros anywhere in the text, not only at the ends.
  out.remove(QChar(0));
  return out;
}

namespace nhi {

QByteArray SelectCommand() {
  static const unsigned char bytes[] = {0x00, 0xA4, 0x04, 0x00, 0x10, 0xD1, 0x58, 0x00, 0x00, 0x01, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00};
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray ReadProfileCommand() {
  static const unsigned char bytes[] = {0x00, 0xCA, 0x11, 0x00, 0x02, 0x00, 0x00};
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

bool DecodeProfile(const QByteArray& p, Holder& out) {
  if (p.size() != TNHIcard::kProfileLength) return false;
  int birthYear = 0, issueYear = 0;
  // Both years are checked before anything is written, so a refused profile leaves out untouched.
  if (!rocYear(text950(p, 42, 3), birthYear) || !rocYear(text950(p, 50, 3), issueYear)) return false;
  Holder h;
  h.hid = trimControls(text950(p, 0, 12));
  h.name = trimControls(RemoveNulChars(text950(p, 12, 20)));
  h.id = trimControls(text950(p, 32, 10));
  // The year converts from the Republic of China calendar by adding 1911; for example, bytes 42 to
  // 48 "0850314" give "1996/03/14". Month and day are copied unchecked.
  h.birthday = QString::number(birthYear + 1911) + '/' + text950(p, 45, 2) + '/' + text950(p, 47, 2);
  h.sex = text950(p, 49, 1);
  h.issueDate = QString::number(issueYear + 1911) + '/' + text950(p, 53, 2) + '/' + text950(p, 55, 2);
  // out is assigned in one step, and only on success.
  out = h;
  return true;
}

QStringList ReaderNames(const QString& multiString) {
  QString text = multiString;
  // For example, "R1\0R2\0\0" loses its final zero, its inner zeros become line breaks giving
  // "R1\nR2\0", and the split and truncation give "R1" and "R2".
  if (!text.isEmpty() && text.back() == QChar(0)) text.chop(1);
  if (text.isEmpty()) return {};
  for (qsizetype i = 0; i + 1 < text.size(); ++i)
    if (text.at(i) == QChar(0)) text[i] = QLatin1Char('\n');
  QStringList names = text.split(QLatin1Char('\n'));
  QString& last = names.last();
  qsizetype zero = last.indexOf(QChar(0));
  if (zero >= 0) last.truncate(zero);
  return names;
}

}  // namespace nhi

TNHIcard::TNHIcard() {
  if (pcsc::SCardEstablishContext(pcsc::kScopeUser, nullptr, nullptr, &FContext) != SCARD_S_SUCCESS)
    throw ECardError(QStringLiteral("SCardEstablishContext Error"));
  DWORD length = 0;
  // The first call only asks for the buffer's length in UTF-16 units.
  if (pcsc::SCardListReadersW(FContext, nullptr, nullptr, &length) != SCARD_S_SUCCESS) {
    pcsc::SCardReleaseContext(FContext);
    throw ECardError(QStringLiteral("SCardListReadersW 1 Error"));
  }
  std::u16string buffer(length, u'\0');
  if (pcsc::SCardListReadersW(FContext, nullptr, buffer.data(), &length) != SCARD_S_SUCCESS) {
    pcsc::SCardReleaseContext(FContext);
    throw ECardError(QStringLiteral("SCardListReadersW 2 Error"));
  }
  // The buffer is shortened to the length the second call reports, and never grown.
  buffer.resize(std::min<size_t>(length, buffer.size()));
  tsReaderList = nhi::ReaderNames(QString::fromUtf16(buffer.data(), static_cast<qsizetype>(buffer.size())));
}

TNHIcard::~TNHIcard() { pcsc::SCardReleaseContext(FContext); }

bool TNHIcard::ReadData(const QString& sReader) {
  // A failed read must not leave the previous card's holder behind.
  sHID.clear();
  sName.clear();
  sCID.clear();
  sBirthday.clear();
  sSex.clear();
  sCDate.clear();

  CardConnection card;
  DWORD protocol = 0;
  std::u16string reader(reinterpret_cast<const char16_t*>(sReader.utf16()), static_cast<size_t>(sReader.size()));
  if (pcsc::SCardConnectW(FContext, reader.c_str(), pcsc::kShareShared, pcsc::kProtocolT1, &card.handle,
                          &protocol) != SCARD_S_SUCCESS)
    return false;
  // Set only after the connect succeeded, so that CardConnection disconnects only a real handle.
  card.open = true;
  // Both requests use the protocol that the connect negotiated.
  SCARD_IO_REQUEST sendPci{protocol, sizeof(SCARD_IO_REQUEST)};
  SCARD_IO_REQUEST recvPci{protocol, sizeof(SCARD_IO_REQUEST)};

  // Select the application: the card must answer with a good status word.
  const QByteArray select = nhi::SelectCommand();
  BYTE status[2] = {0, 0};
  DWORD statusLength = sizeof status;
  if (pcsc::SCardTransmit(card.handle, &sendPci, reinterpret_cast<const BYTE*>(select.constData()),
                          static_cast<DWORD>(select.size()), &recvPci, status, &statusLength) != SCARD_S_SUCCESS)
    return false;
  // The select is accepted with status 90 00, or with 61 and any second byte.
  bool selected = statusLength == 2 && ((status[0] == 0x90 && status[1] == 0x00) || status[0] == 0x61);
  if (!selected) return false;

  // Read the profile: exactly the profile followed by 90 00.
  const QByteArray read = nhi::ReadProfileCommand();
  BYTE reply[kProfileReplyLength] = {};
  DWORD replyLength = sizeof reply;
  if (pcsc::SCardTransmit(card.handle, &sendPci, reinterpret_cast<const BYTE*>(read.constData()),
                          static_cast<DWORD>(read.size()), &recvPci, reply, &replyLength) != SCARD_S_SUCCESS)
    return false;
  // The reply must be exactly 59 bytes, with 90 00 at offsets 57 and 58.
  if (replyLength != kProfileReplyLength || reply[kProfileLength] != 0x90 || reply[kProfileLength + 1] != 0x00)
    return false;

  nhi::Holder h;
  // Only the first 57 bytes, the profile without its status word, are decoded.
  if (!nhi::DecodeProfile(QByteArray(reinterpret_cast<const char*>(reply), kProfileLength), h)) return false;
  sHID = h.hid;
  sName = h.name;
  sCID = h.id;
  sBirthday = h.birthday;
  sSex = h.sex;
  sCDate = h.issueDate;
  return true;
}
