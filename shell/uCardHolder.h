#pragma once
// Who a card says its holder is: the card type of a certificate, the holder's name from its
// subject, and the user identifier that sign-in sends for a certificate or health-insurance
// card. The client reads these from the card; the declaration server works them out again
// from the certificate a client presents, so both use this one module (QtCore only).
#include <QByteArray>
#include <QString>

namespace cdc {

// Where a card type's identifier comes from.
enum class IdSource { None, CitizenIdTail, UniformOrganizationID, EntityOID };

struct CardKind {
  int type;         // 0: unsupported
  IdSource source;
};
// The card type of a subject type identifier.
CardKind CardKindOf(const QString& subjectTypeOid);

// The holder's name from an RFC 2253 subject: the values of every attribute except the
// country item "C=TW" and serialNumber, in the order of the text. Blanks outside quotes
// separate items as commas do, so a name with a blank keeps its first word ("CN=Kolas Yotaka"
// gives "Kolas"): the user identifier the bureau knows for such a holder.
QString NameFromSubject(const QString& subject);

// Characters from U+20000 on become "?".
QString ReplaceOutsidePlanes(const QString& name);

// A name of 9 or more characters holding "#", "<" and ">" loses the markup from the first
// "#" to the first ">" for one "?", keeping at most 255 characters after it.
QString MarkRareCharacters(const QString& name);

// The card holder's name as sign-in shows and sends it: the subject trimmed of blanks and
// control characters, then NameFromSubject, ReplaceOutsidePlanes and MarkRareCharacters.
QString HolderName(const QString& subject);

// What a certificate card signs to show the server that it is present at a sign-in: the
// text "CGService.Login", a zero byte, then the server's challenge. The fixed beginning keeps
// such a signature from meaning anything else.
QByteArray SignInProofData(const QByteArray& challenge);

}  // namespace cdc

// The user identifier sent to Login for a certificate card: a 4-character identifier
// followed by the name; of 10 characters its last 4 followed by the name; of more than 15
// its last 12; any other as it is.
QString CDCUserID(const QString& aCardID, const QString& aCardName);
// For a health-insurance card: of a national ID of 10 characters its last 4 followed by the
// name; any other as read.
QString NHIUserID(const QString& aNHIID, const QString& aNHIName);
