#pragma once
// The citizen certificate card, read through the card middleware HiSecure.dll.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/cardmw/HiSecure.h"
#include "shell/uCardHolder.h"

// Binds the middleware and starts its PKCS#11 module; finds the slot that holds a card.
class TBaseCDC {
 public:
  // Loads HiSecure.dll from the program folder (or from libraryFolder when given) and
  // starts the module HiCOSPKCS11.dll. Raises ECardError:
  //   "未安裝憑證管理工具:HiSecure.dll" when the middleware cannot be loaded,
  //   "無法正常使用憑證管理工具" when it lacks a function this reader calls,
  //   "無法初始化函式庫HiCOSPKCS11.dll" when the module does not start.
  explicit TBaseCDC(const QString& libraryFolder = QString());
  virtual ~TBaseCDC();
  TBaseCDC(const TBaseCDC&) = delete;
  TBaseCDC& operator=(const TBaseCDC&) = delete;

  // The middleware's functions this reader calls.
  struct Exports {
    decltype(&::InitLibrary) InitLibrary = nullptr;
    decltype(&::CloseLibrary) CloseLibrary = nullptr;
    decltype(&::GetSlotID) GetSlotID = nullptr;
    decltype(&::IsTokenPresent) IsTokenPresent = nullptr;
    decltype(&::LoginToken) LoginToken = nullptr;
    decltype(&::LogoutToken) LogoutToken = nullptr;
    decltype(&::GetSignatureCert) GetSignatureCert = nullptr;
    decltype(&::GetCertSerialNumber) GetCertSerialNumber = nullptr;
    decltype(&::GetSubjectDN) GetSubjectDN = nullptr;
    decltype(&::GetSubjectTypeOID) GetSubjectTypeOID = nullptr;
    decltype(&::GetTailOfCitizenID) GetTailOfCitizenID = nullptr;
    decltype(&::GetUniformOrganizationID) GetUniformOrganizationID = nullptr;
    decltype(&::GetEntityOID) GetEntityOID = nullptr;
    decltype(&::GetNotBefore) GetNotBefore = nullptr;
    decltype(&::GetNotAfter) GetNotAfter = nullptr;
    decltype(&::FreeCert) FreeCert = nullptr;
    // What proves the card to the server; null when the middleware lacks them.
    decltype(&::Cert2DER) Cert2DER = nullptr;
    decltype(&::BasicSign) BasicSign = nullptr;
  };

  static constexpr uint32_t kNoSlot = 999;
  static constexpr uint32_t kSlotCapacity = 10;

 protected:
  [[noreturn]] static void RaiseLibraryError();
  [[noreturn]] static void RaiseNotInstalled();
  // Raises the library error unless the result is 0.
  static void Check(uint32_t result);
  // Chooses the first slot of the middleware's list that holds a card.
  bool FindTokenSlot();

  PKCS11 p11{};
  Exports hs;
  void* hHiSecure = nullptr;
  uint32_t slotID[kSlotCapacity] = {};
  uint32_t slotIDNum = kNoSlot;  // index into slotID
  HiCertHandle sig_cert = nullptr;
};

// The card holder's data, the validity check and the PIN check.
class TCDCLogin : public TBaseCDC {
 public:
  explicit TCDCLogin(const QString& libraryFolder = QString());

  // True when a card with a supported certificate is present; fills the holder's data.
  // With bShowMessage, no card raises "請確認讀卡機已正確安裝，憑證卡片已可正常讀取。".
  bool CheckCardType(bool bShowMessage = false);
  // True when the clock lies within the validity; shows a message otherwise.
  bool CheckValid();
  // True when the card accepts the PIN (8-bit text); shows the card's answer otherwise.
  bool VerifyUserPIN(const QByteArray& sPin, bool bLogout = true, bool bShowMessage = true);

  // Proving the card to the server. CanSign: the middleware can hand out the certificate and
  // sign with the card. Sign needs the PIN log-in that VerifyUserPIN leaves open without
  // bLogout, and raises the library error when the card does not sign; LogoutCard ends that
  // log-in.
  bool CanSign() const { return hs.Cert2DER && hs.BasicSign; }
  QByteArray Sign(const QByteArray& data);
  void LogoutCard();

  QDateTime CardDate() const { return FCardDate; }
  QDateTime LimitDate() const { return FLimitDate; }
  QString NowHost() const { return FNowHost; }
  void SetNowHost(const QString& v) { FNowHost = v; }
  int CardType() const { return FCardType; }
  QString CardID() const { return FCardID; }
  QString CardName() const { return FCardName; }
  QString CardSerialNumber() const { return FCardSerialNumber; }
  // The signature certificate's bytes (DER) as CheckCardType found them; empty when the
  // middleware cannot hand them out.
  QByteArray CardCertificate() const { return FCardCertificate; }

  // The local date-time CheckValid compares with; the system clock unless replaced.
  void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

 private:
  void OpenCertificate();
  bool ReadCertData();
  void CloseCertificate();

  QDateTime FCardDate;
  QDateTime FLimitDate;
  QString FNowHost;
  int FCardType = 0;
  QString FCardID;
  QString FCardName;
  QString FCardSerialNumber;
  QByteArray FCardCertificate;
  std::function<QDateTime()> FClock;
};

// The steps of reading a certificate that need no card.
namespace cdc {

// Text of a middleware buffer: code page 950, blanks and control characters trimmed.
QString BufferText(const char* buffer, size_t size);

// The local date-time of a UTC calendar record from the middleware; invalid when the record
// names no real date and time.
QDateTime LocalTimeOf(const HiCalendarTime& t);

// The message for a refused PIN; empty when none is shown.
QString PinMessage(uint32_t result, uint32_t statusWord);

}  // namespace cdc
