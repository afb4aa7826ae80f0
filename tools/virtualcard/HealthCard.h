#pragma once
// The National Health Insurance card as the card answers: the select of its application and
// the read of the holder's basic profile (57 bytes, text in code page 950), once selected.
// Everything else is refused with the status word a card gives.
#include <QByteArray>
#include <QString>

#include "VirtualCard.h"

struct HealthCardHolder {
  QString cardNumber = QStringLiteral("000098765432");  // 12 characters
  QString name = QStringLiteral("陳美玲");                 // up to 20 bytes in code page 950
  QString nationalId = QStringLiteral("B220004321");    // 10 characters
  QString birth = QStringLiteral("0690507");            // year of the Republic, month, day
  QString sex = QStringLiteral("F");
  QString issued = QStringLiteral("1081231");  // issue date, as the birth date
};

// The 57 bytes of the basic profile: fields padded with blanks, the name with zero bytes.
QByteArray HealthCardProfile(const HealthCardHolder& holder);

// Answers the card's commands for `holder`.
VirtualCard::Responder HealthCard(const HealthCardHolder& holder);
