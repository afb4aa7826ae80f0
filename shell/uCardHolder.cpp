/*
 * Maps a subject type identifier to a card type and the source of its identifier, and turns an RFC
 * 2253 subject into the holder's name in three passes. It first splits the subject into attribute
 * items, then keeps the values that name the holder, then replaces characters from U+20000 on and
 * collapses markup. It also builds the bytes a card signs at sign-in, and the user identifiers
 * that Login receives for certificate and health-insurance cards. Every function here works only
 * on its arguments and keeps no state.
 */
#include "shell/uCardHolder.h"

#include <QByteArray>
#include <QList>

namespace cdc {

// A linear scan with exact string matching: an identifier with extra or missing components matches
// no row and gives type 0 with IdSource::None.
CardKind CardKindOf(const QString& oid) {
  static const struct {
    const char* oid;
    int type;
    IdSource source;
  } table[] = {
      {"2.16.886.1.100.3.1.1", 1, IdSource::CitizenIdTail},
      {"2.16.886.1.100.3.2.2.1.1", 2, IdSource::UniformOrganizationID},
      {"2.16.886.1.100.3.2.3.3.1", 3, IdSource::UniformOrganizationID},
      {"2.16.886.1.100.3.2.3.1", 4, IdSource::UniformOrganizationID},
      {"2.16.886.1.100.3.2.1.1", 10, IdSource::EntityOID},
      {"2.16.886.1.100.3.2.1.2", 11, IdSource::EntityOID},
      {"2.16.886.1.100.3.2.2.2.1", 20, IdSource::EntityOID},
      {"2.16.886.1.100.3.2.2.2.2", 21, IdSource::EntityOID},
      {"2.16.886.1.100.3.2.11", 22, IdSource::EntityOID},
      {"2.16.886.1.100.3.2.49", 23, IdSource::EntityOID},
      {"2.16.886.1.100.3.2.3.4", 24, IdSource::EntityOID},
  };
  for (const auto& row : table)
    if (oid == QLatin1String(row.oid)) return {row.type, row.source};
  return {0, IdSource::None};
}

namespace {

// Gives the value of one hex digit in either case, or -1. On -1, splitSubject treats the backslash
// as escaping a single character rather than a byte pair.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One attribute item. Text before the first unquoted "=" goes to type and text after it goes to
// value; hasEquals tells which side is being filled.
struct Item {
  QByteArray type;
  QByteArray value;
  bool hasEquals = false;
};

// Splits RFC 2253 text into attribute items at unescaped ",", ";" and "+", and at blanks
// outside quotes, undoing the escapes and quotes of the values. Blanks separate items as the
// holder-name rule reads the subject: of a name with a blank only the first word stays in its
// item, and the words after it (without "=") are no items of their own.
QList<Item> splitSubject(const QByteArray& s) {
  QList<Item> items;
  Item cur;
  bool quoted = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    char c = s.at(i);
    // The target is chosen again for each character, because it moves from type to value once "="
    // is seen and back to type after cur is reset.
    QByteArray& target = cur.hasEquals ? cur.value : cur.type;
    // Example: "\41" appends the byte 0x41 and skips both digits, while "\," appends "," so an
    // escaped separator stays in the value. A trailing backslash falls to the last branch and is
    // kept as it is.
    if (c == '\\' && i + 1 < s.size()) {
      int hi = hexValue(s.at(i + 1));
      int lo = i + 2 < s.size() ? hexValue(s.at(i + 2)) : -1;
      if (hi >= 0 && lo >= 0) {
        target += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        target += s.at(++i);
      }
    } else if (c == '"') {
      // Quote characters are dropped; they only switch whether separators, blanks and "=" count.
      // An unclosed quote keeps the rest of the text in one item.
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ';' || c == '+' || c == ' ')) {
      // A separator ends the item even when it is empty, so ", " yields an empty item between the
      // comma and the blank.
      items.append(cur);
      cur = Item();
    } else if (c == '=' && !cur.hasEquals && !quoted) {
      cur.hasEquals = true;
    } else {
      target += c;
    }
  }
  // The last item is appended even when empty, as for empty input or text that ends in a
  // separator.
  items.append(cur);
  return items;
}

}  // namespace

QString NameFromSubject(const QString& subject) {
  QString name;
  // Example: "CN=Kolas Yotaka, C=TW" splits into (CN, Kolas), (Yotaka, no "="), an empty item, and
  // (C, TW). Only "Kolas" is kept.
  for (const Item& item : splitSubject(subject.toUtf8())) {
    QByteArray type = item.type.trimmed();
    if (!item.hasEquals) continue;  // also the empty items
    // The type is trimmed but the value is not, so " TW" after "C=" is kept as part of the name.
    if (type == "C" && item.value == "TW") continue;
    if (type == "serialNumber") continue;
    // Values are joined with no separator, so "CN=A,O=B" gives "AB".
    name += QString::fromUtf8(item.value);
  }
  return name;
}

// Example: U+20000, written as a surrogate pair, becomes one "?", while the pair for U+1F600 is
// copied as both units. Unpaired surrogates are copied unchanged.
QString ReplaceOutsidePlanes(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    QChar c = name.at(i);
    if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      char32_t cp = QChar::surrogateToUcs4(c, name.at(i + 1));
      if (cp >= 0x20000) out += QLatin1Char('?');
      else out += name.mid(i, 2);
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

QString MarkRareCharacters(const QString& name) {
  // Example: "ab#x<y>cd" (9 characters) gives "ab?cd". Names shorter than 9 characters are
  // returned unchanged even when they contain markup.
  if (name.size() < 9) return name;
  qsizetype hash = name.indexOf('#');
  qsizetype close = name.indexOf('>');
  if (hash < 0 || close < 0 || !name.contains('<')) return name;
  if (close < hash) return name;  // no markup: the text would be repeated
  // The position of "<" is not checked against "#" and ">". The tail is cut at 255 characters and
  // anything after that is dropped.
  return name.left(hash) + QLatin1Char('?') + name.mid(close + 1, 255);
}

QString HolderName(const QString& subject) {
  // Trims every code unit up to U+0020, so leading and trailing control characters go along with
  // blanks; inner ones are left for splitSubject.
  qsizetype b = 0, e = subject.size();
  while (b < e && subject.at(b).unicode() <= 0x20) ++b;
  while (e > b && subject.at(e - 1).unicode() <= 0x20) --e;
  return MarkRareCharacters(ReplaceOutsidePlanes(NameFromSubject(subject.mid(b, e - b))));
}

QByteArray SignInProofData(const QByteArray& challenge) {
  // The explicit length copies the 15 letters without a terminator. The zero byte is then appended
  // as real data, giving 16 bytes before the challenge.
  return QByteArray("CGService.Login", 15) + '\0' + challenge;
}

}  // namespace cdc

// Example: "A123456789" with the name "X" gives "6789X". IDs of 5 to 9 or 11 to 15 characters pass
// through unchanged.
QString CDCUserID(const QString& aCardID, const QString& aCardName) {
  const qsizetype n = aCardID.size();
  if (n == 4) return aCardID + aCardName;
  if (n == 10) return aCardID.right(4) + aCardName;
  if (n > 15) return aCardID.right(12);
  return aCardID;
}

QString NHIUserID(const QString& aNHIID, const QString& aNHIName) {
  // Example: "A123456789" with a name gives "6789" followed by that name.
  return aNHIID.size() == 10 ? aNHIID.right(4) + aNHIName : aNHIID;
}
