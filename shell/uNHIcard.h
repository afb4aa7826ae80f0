#pragma once
// The National Health Insurance card, read through PC/SC.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/pcsc/SmartCard.h"

class TNHIcard {
 public:
  // Establishes the smart-card context and lists the readers. Raises ECardError with
  // "SCardEstablishContext Error", "SCardListReadersW 1 Error" (also when no reader is
  // attached) or "SCardListReadersW 2 Error".
  TNHIcard();
  ~TNHIcard();
  TNHIcard(const TNHIcard&) = delete;
  TNHIcard& operator=(const TNHIcard&) = delete;

  // The readers as the smart-card service listed them when the object was made.
  const QStringList& GetReaderList() const { return tsReaderList; }

  // Reads the card in sReader: true when the holder's profile was read and decoded. On any
  // failure returns false, shows nothing and leaves every field empty.
  bool ReadData(const QString& sReader);

  QString HID() const { return sHID; }
  QString NHIName() const { return sName; }
  QString NHIID() const { return sCID; }
  QString Birthday() const { return sBirthday; }
  QString Sex() const { return sSex; }
  QString CDate() const { return sCDate; }

  // The profile's length and the reply of the read command (profile and status word).
  static constexpr int kProfileLength = 57;
  static constexpr int kProfileReplyLength = kProfileLength + 2;

 private:
  SCARDCONTEXT FContext = 0;
  QStringList tsReaderList;
  QString sHID, sName, sCID, sBirthday, sSex, sCDate;
};

// The text with every zero character removed.
QString RemoveNulChars(const QString& text);

// The steps of reading the card that need no card.
namespace nhi {

struct Holder {
  QString hid, name, id, birthday, sex, issueDate;
};

// Decodes a 57-byte profile; false when it is not 57 bytes or a year is not a number.
bool DecodeProfile(const QByteArray& profile, Holder& out);

// The reader names of a UTF-16 multi-string as the smart-card service returns it.
QStringList ReaderNames(const QString& multiString);

// The two commands sent to the card, in order.
QByteArray SelectCommand();
QByteArray ReadProfileCommand();

}  // namespace nhi
