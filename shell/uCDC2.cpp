/*
 * Loads the card middleware library from a folder with dlopen, binds its functions into the hs
 * table, and initialises it with the module library, which fills the p11 context. TBaseCDC owns
 * the library handle and finds the first slot holding a token. TCDCLogin logs in and fetches the
 * signature certificate. It reads the serial number, type, identifier, validity, holder's name and
 * DER bytes into its fields, then frees the certificate and logs out. It can also check the
 * validity dates, verify a PIN and sign data in a session that stays logged in. The cdc helpers
 * turn raw buffers, times and status codes into text and dates without touching a card.
 */
#include "shell/uCDC2.h"

#include <dlfcn.h>

#include <QFile>

#include <algorithm>
#include <cstring>

#include "platform/os/ProgramPath.h"
#include "platform/text/Codec950.h"
#include "shell/uCardSupport.h"

namespace {

const char kMiddlewareFile[] = "HiSecure.dll";
const char kModuleFile[] = "HiCOSPKCS11.dll";
constexpr uint32_t kBufferSize = 256;

// Blanks and control characters off both ends.
QString trimControls(const QString& s) {
  // Anything at or below U+0020 counts as trimmable, including the NUL padding of zero-filled
  // buffers. For example, "\0 AB \n" becomes "AB".
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

template <typename F>
bool bind(void* library, const char* name, F& out) {
  // dlsym returns null for a missing symbol, and the result reports that.
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBaseCDC

TBaseCDC::TBaseCDC(const QString& libraryFolder) {
  // An empty folder means the program folder. The trailing slash lets the file name be appended
  // directly.
  QString folder = libraryFolder.isEmpty() ? os::programFolder() : libraryFolder;
  if (!folder.endsWith('/')) folder += '/';
  // RTLD_NOW resolves all of the library's references at load time, so a broken library fails here
  // rather than on a later call.
  hHiSecure = dlopen(QFile::encodeName(folder + kMiddlewareFile).constData(), RTLD_NOW | RTLD_LOCAL);
  // Throws, so the constructor never completes.
  if (!hHiSecure) RaiseNotInstalled();
  // Every function called below must be there: a missing one would be a call through null.
  bool complete = bind(hHiSecure, "InitLibrary", hs.InitLibrary) &&
                  bind(hHiSecure, "CloseLibrary", hs.CloseLibrary) &&
                  bind(hHiSecure, "GetSlotID", hs.GetSlotID) &&
                  bind(hHiSecure, "IsTokenPresent", hs.IsTokenPresent) &&
                  bind(hHiSecure, "LoginToken", hs.LoginToken) &&
                  bind(hHiSecure, "LogoutToken", hs.LogoutToken) &&
                  bind(hHiSecure, "GetSignatureCert", hs.GetSignatureCert) &&
                  bind(hHiSecure, "GetCertSerialNumber", hs.GetCertSerialNumber) &&
                  bind(hHiSecure, "GetSubjectDN", hs.GetSubjectDN) &&
                  bind(hHiSecure, "GetSubjectTypeOID", hs.GetSubjectTypeOID) &&
                  bind(hHiSecure, "GetTailOfCitizenID", hs.GetTailOfCitizenID) &&
                  bind(hHiSecure, "GetUniformOrganizationID", hs.GetUniformOrganizationID) &&
                  bind(hHiSecure, "GetEntityOID", hs.GetEntityOID) &&
                  bind(hHiSecure, "GetNotBefore", hs.GetNotBefore) &&
                  bind(hHiSecure, "GetNotAfter", hs.GetNotAfter) &&
                  bind(hHiSecure, "FreeCert", hs.FreeCert);
  // Older middleware reads the card but cannot prove it: these two may be missing.
  bind(hHiSecure, "Cert2DER", hs.Cert2DER);
  // Neither return value is checked. A missing function stays null, and Sign and ReadCertData test
  // for that before calling.
  bind(hHiSecure, "BasicSign", hs.BasicSign);
  // A throwing constructor gets no destructor call, so the library is closed here before raising.
  if (!complete) {
    dlclose(hHiSecure);
    hHiSecure = nullptr;
    RaiseLibraryError();
  }
  // A nonzero result is a failure. The library is unloaded, because the destructor will not run.
  if (hs.InitLibrary(kModuleFile, &p11) != 0) {
    dlclose(hHiSecure);
    hHiSecure = nullptr;
    throw ECardError(QStringLiteral("無法初始化函式庫") + kModuleFile);
  }
}

// The certificate and the context are released while the library is still loaded, because both
// calls go into it.
TBaseCDC::~TBaseCDC() {
  if (!hHiSecure) return;
  if (sig_cert) hs.FreeCert(sig_cert);
  hs.CloseLibrary(&p11);
  dlclose(hHiSecure);
}

void TBaseCDC::RaiseLibraryError() { throw ECardError(QStringLiteral("無法正常使用憑證管理工具")); }

void TBaseCDC::RaiseNotInstalled() { throw ECardError(QStringLiteral("未安裝憑證管理工具:") + kMiddlewareFile); }

// Any nonzero code becomes the same generic library error, and the code itself is not kept.
void TBaseCDC::Check(uint32_t result) {
  if (result != 0) RaiseLibraryError();
}

bool TBaseCDC::FindTokenSlot() {
  // On entry, count gives the array's capacity. The library overwrites it with the number of
  // slots.
  uint32_t count = kSlotCapacity;
  Check(hs.GetSlotID(&p11, slotID, &count));
  // slotIDNum is an index into slotID, not a slot identifier. For example, slots {5, 7} with a
  // token in 7 give index 1.
  slotIDNum = kNoSlot;
  // Caps the loop in case the library reports more slots than the array holds.
  uint32_t n = std::min(count, kSlotCapacity);
  for (uint32_t i = 0; i < n; ++i) {
    if (hs.IsTokenPresent(&p11, slotID[i]) == 1) {
      slotIDNum = i;
      break;
    }
  }
  return slotIDNum != kNoSlot;
}

// ---------------------------------------------------------------------------------------------
// TCDCLogin

TCDCLogin::TCDCLogin(const QString& libraryFolder) : TBaseCDC(libraryFolder) {}

void TCDCLogin::OpenCertificate() {
  uint32_t status = 0;
  // Logs in with a null PIN. This requires FindTokenSlot to have set slotIDNum first.
  Check(hs.LoginToken(&p11, slotID[slotIDNum], nullptr, &status));
  Check(hs.GetSignatureCert(&p11, &sig_cert));
}

void TCDCLogin::CloseCertificate() {
  // sig_cert is cleared before FreeCert so that, even if the call fails, the destructor will not
  // free the certificate again.
  HiCertHandle cert = sig_cert;
  sig_cert = nullptr;
  Check(hs.FreeCert(cert));
  Check(hs.LogoutToken(&p11));
}

bool TCDCLogin::CheckCardType(bool bShowMessage) {
  // Every field is cleared first, so a card that is missing or fails to read leaves no data from
  // an earlier card.
  FCardType = 0;
  FCardID.clear();
  FCardName.clear();
  FCardSerialNumber.clear();
  FCardCertificate.clear();
  FCardDate = QDateTime();
  FLimitDate = QDateTime();
  if (!FindTokenSlot()) {
    // With bShowMessage set, a missing token raises instead of returning false.
    if (bShowMessage) throw ECardError(QStringLiteral("請確認讀卡機已正確安裝，憑證卡片已可正常讀取。"));
    return false;
  }
  OpenCertificate();
  bool result = false;
  try {
    if (sig_cert) result = ReadCertData();
  } catch (...) {
    // Leave the card as it was found; the first failure is the one reported.
    if (sig_cert) hs.FreeCert(sig_cert);
    // These cleanup calls are unchecked, so a failure in them cannot replace the exception being
    // rethrown.
    sig_cert = nullptr;
    hs.LogoutToken(&p11);
    throw;
  }
  CloseCertificate();
  return result;
}

bool TCDCLogin::ReadCertData() {
  unsigned char bytes[kBufferSize];
  char text[kBufferSize];
  uint32_t length;

  // Serial number, two upper-case hex digits a byte.
  std::memset(bytes, 0, sizeof bytes);
  // length is in-out: the buffer size goes in, and the byte count comes out. Each read resets it.
  length = kBufferSize;
  Check(hs.GetCertSerialNumber(sig_cert, bytes, &length));
  static const char hex[] = "0123456789ABCDEF";
  // Capped at the buffer size. Each byte gives two hex digits, so 0x3A becomes "3A".
  for (uint32_t i = 0; i < std::min(length, kBufferSize); ++i) {
    FCardSerialNumber += QLatin1Char(hex[bytes[i] >> 4]);
    FCardSerialNumber += QLatin1Char(hex[bytes[i] & 0x0F]);
  }

  // Type; an identifier outside the table makes the card unsupported.
  std::memset(text, 0, sizeof text);
  length = kBufferSize;
  Check(hs.GetSubjectTypeOID(sig_cert, text, &length));
  // The zero fill turns the unused tail into NULs, which BufferText trims away.
  cdc::CardKind kind = cdc::CardKindOf(cdc::BufferText(text, sizeof text));
  FCardType = kind.type;

  // Identifier.
  decltype(hs.GetEntityOID) idCall = nullptr;
  // The card kind decides which call supplies the identifier. None leaves FCardID empty.
  switch (kind.source) {
    case cdc::IdSource::CitizenIdTail: idCall = hs.GetTailOfCitizenID; break;
    case cdc::IdSource::UniformOrganizationID: idCall = hs.GetUniformOrganizationID; break;
    case cdc::IdSource::EntityOID: idCall = hs.GetEntityOID; break;
    case cdc::IdSource::None: break;
  }
  if (idCall) {
    std::memset(text, 0, sizeof text);
    length = kBufferSize;
    Check(idCall(sig_cert, text, &length));
    FCardID = cdc::BufferText(text, sizeof text);
  }

  // Validity, in the desktop's time zone.
  HiCalendarTime t{};
  Check(hs.GetNotBefore(sig_cert, &t));
  FCardDate = cdc::LocalTimeOf(t);
  t = HiCalendarTime{};
  Check(hs.GetNotAfter(sig_cert, &t));
  FLimitDate = cdc::LocalTimeOf(t);
  // A date from the card that does not form a valid calendar date raises the library error.
  if (!FCardDate.isValid() || !FLimitDate.isValid()) RaiseLibraryError();

  // Holder's name.
  std::memset(text, 0, sizeof text);
  length = kBufferSize;
  Check(hs.GetSubjectDN(sig_cert, HI_DN_RFC2253, text, &length));
  // The subject is decoded as UTF-8 using the returned length, while the other text fields go
  // through the cp950 decoder.
  QString subject = trimControls(QString::fromUtf8(text, std::min(length, kBufferSize)));
  FCardName = cdc::HolderName(subject);

  // The certificate itself, for the server.
  if (hs.Cert2DER) {
    // Tries 4096 bytes first. If the library reports a short buffer and a needed length of at most
    // 1 MiB, it resizes and calls once more. Any other failure raises through Check.
    QByteArray der(4096, '\0');
    length = uint32_t(der.size());
    uint32_t rc = hs.Cert2DER(sig_cert, reinterpret_cast<unsigned char*>(der.data()), &length);
    if (rc == HI_ERR_BUFFER && length <= (1u << 20)) {
      der.resize(length);
      rc = hs.Cert2DER(sig_cert, reinterpret_cast<unsigned char*>(der.data()), &length);
    }
    Check(rc);
    FCardCertificate = der.left(std::min<qsizetype>(length, der.size()));
  }

  // A type of 0 means the subject type matched no supported kind.
  return FCardType != 0;
}

bool TCDCLogin::CheckValid() {
  // FClock replaces the system clock when it is set.
  QDateTime now = FClock ? FClock() : QDateTime::currentDateTime();
  if (now < FCardDate) {
    ShowCardMessage(QStringLiteral("系統日期有誤:"));
    return false;
  }
  // Compares midnight of today, so the card stays valid for the whole day on which it ends. With a
  // limit at 15:00 on day D, 20:00 on day D still passes.
  QDateTime today(now.date(), QTime(0, 0));
  if (today > FLimitDate) {
    QDate d = FLimitDate.date();
    ShowCardMessage(QStringLiteral("卡片使用期限逾期:") +
                    QString::asprintf("%04d/%02d/%02d", d.year(), d.month(), d.day()));
    return false;
  }
  return true;
}

bool TCDCLogin::VerifyUserPIN(const QByteArray& sPin, bool bLogout, bool bShowMessage) {
  // Reads the card again, so the dates checked next belong to the card inserted now.
  if (!CheckCardType(false)) return false;
  if (!CheckValid()) return false;
  uint32_t status = 0;
  uint32_t result = hs.LoginToken(&p11, slotID[slotIDNum], sPin.constData(), &status);
  if (result == 0) {
    // Without bLogout, the session stays open for Sign. LogoutCard ends it later.
    if (bLogout) Check(hs.LogoutToken(&p11));
    return true;
  }
  if (bShowMessage) {
    // An empty message, meaning a wrong PIN with an unrecognised status word, shows nothing.
    QString message = cdc::PinMessage(result, status);
    if (!message.isEmpty()) ShowCardMessage(message);
  }
  return false;
}

QByteArray TCDCLogin::Sign(const QByteArray& data) {
  // Older middleware without this function raises instead of calling through null.
  if (!hs.BasicSign) RaiseLibraryError();
  QByteArray signature(1024, '\0');
  uint32_t length = uint32_t(signature.size());
  Check(hs.BasicSign(&p11, reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()),
                     reinterpret_cast<unsigned char*>(signature.data()), &length));
  // Keeps only the bytes the library reports, never more than the 1024 allocated.
  signature.truncate(std::min<qsizetype>(length, signature.size()));
  return signature;
}

void TCDCLogin::LogoutCard() { Check(hs.LogoutToken(&p11)); }

// ---------------------------------------------------------------------------------------------
// Steps without a card

namespace cdc {

QString BufferText(const char* buffer, size_t size) {
  return trimControls(cp950::decode(QByteArray(buffer, static_cast<qsizetype>(size))));
}

QDateTime LocalTimeOf(const HiCalendarTime& t) {
  // Follows struct tm: years count from 1900 and months from 0, so a mon of 11 means December.
  // Out-of-range fields give an invalid QDateTime.
  QDate date(t.year + 1900, t.mon + 1, t.mday);
  QTime time(t.hour, t.min, t.sec);
  if (!date.isValid() || !time.isValid()) return QDateTime();
  // The card's time is taken as UTC and shown in the desktop's zone.
  return QDateTime(date, time, Qt::UTC).toLocalTime();
}

QString PinMessage(uint32_t result, uint32_t statusWord) {
  switch (result) {
    case HI_PIN_INCORRECT:
      if (statusWord == HI_SW_TWO_TRIES_LEFT) return QStringLiteral("密碼錯誤，剩餘兩次機會");
      if (statusWord == HI_SW_ONE_TRY_LEFT) return QStringLiteral("密碼錯誤，剩餘一次機會");
      return QString();
    case HI_PIN_LOCKED:
      return QStringLiteral("密碼錯誤，卡片已鎖卡");
    case HI_PIN_LEN_RANGE:
      return QStringLiteral("PIN碼長度必須是6~8碼間，不可太長或太短");
    default:
      // Any other result code shows the status word as a bare number.
      return QString::number(statusWord);
  }
}

}  // namespace cdc
