// The card readers' steps that need no card: certificate types, texts, names, times, PIN
// messages, the health-insurance profile and the reader list.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/text/Codec950.h"
#include "shell/uCDC2.h"
#include "shell/uCardSupport.h"
#include "shell/uNHIcard.h"

// Each OID gives a type number and where the holder's identifier comes from. Only exact matches
// count: an OID one arc short of a listed one, one arc longer, an unlisted sibling or an empty
// string gives type 0 with IdSource::None.
TEST(CdcSteps, CardTypeTable) {
  struct Case {
    const char* oid;
    int type;
    cdc::IdSource source;
  } cases[] = {
      {"2.16.886.1.100.3.1.1", 1, cdc::IdSource::CitizenIdTail},
      {"2.16.886.1.100.3.2.2.1.1", 2, cdc::IdSource::UniformOrganizationID},
      {"2.16.886.1.100.3.2.3.3.1", 3, cdc::IdSource::UniformOrganizationID},
      {"2.16.886.1.100.3.2.3.1", 4, cdc::IdSource::UniformOrganizationID},
      {"2.16.886.1.100.3.2.1.1", 10, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.1.2", 11, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.2.2.1", 20, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.2.2.2", 21, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.11", 22, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.49", 23, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.3.4", 24, cdc::IdSource::EntityOID},
      {"2.16.886.1.100.3.2.3.5", 0, cdc::IdSource::None},
      {"2.16.886.1.100.3.1", 0, cdc::IdSource::None},
      {"2.16.886.1.100.3.1.1.1", 0, cdc::IdSource::None},
      {"", 0, cdc::IdSource::None},
  };
  for (const Case& c : cases) {
    cdc::CardKind k = cdc::CardKindOf(QString::fromLatin1(c.oid));
    EXPECT_EQ(k.type, c.type) << c.oid;
    EXPECT_EQ(k.source, c.source) << c.oid;
  }
}

TEST(CdcSteps, BufferTextTrimsZerosBlanksAndControls) {
  char buffer[256] = {};
  // The 25 bytes are two leading blank and control characters, the 20-character OID and three
  // trailing ones. The rest of the 256 bytes stays zero, so the trimming has to cover the zero
  // fill as well as the blanks and controls.
  std::memcpy(buffer, " \t2.16.886.1.100.3.1.1 \r\n", 25);
  EXPECT_EQ(cdc::BufferText(buffer, sizeof buffer), QStringLiteral("2.16.886.1.100.3.1.1"));
  // BufferText decodes the bytes as code page 950, so the CP950 encoding of a text comes back as
  // the same text.
  QByteArray big5 = cp950::encode(QStringLiteral("臺北"));
  char chinese[256] = {};
  std::memcpy(chinese, big5.constData(), static_cast<size_t>(big5.size()));
  EXPECT_EQ(cdc::BufferText(chinese, sizeof chinese), QStringLiteral("臺北"));
  char empty[256] = {};
  // A buffer holding only zeros gives empty text.
  EXPECT_EQ(cdc::BufferText(empty, sizeof empty), QString());
}

// Each item's value is kept and all are joined with no separator, except serialNumber items and
// C=TW. Within a value, \\, keeps a comma and \\XX hex escapes are gathered as UTF-8 bytes. +
// splits items as a comma does, and parts with no "=" or empty parts are skipped.
TEST(CdcSteps, NameFromSubject) {
  struct Case {
    const char* subject;
    const char* name;
  } cases[] = {
      {"serialNumber=00000000112233445566,CN=王小明,C=TW", "王小明"},
      {"C=TW,CN=王小明,serialNumber=1", "王小明"},
      // Blanks separate items as commas do: a name with a blank keeps its first word, the
      // word after it has no "=" and is left out; quotes keep their blanks.
      {"CN=Kolas Yotaka,C=TW", "Kolas"},
      {"CN=\"Kolas Yotaka\",C=TW", "Kolas Yotaka"},
      {"C=TW, CN=Kolas Yotaka", "Kolas"},
      {"CN=Office,O=Org\\, Inc.,C=TW", "OfficeOrg,"},
      {"CN=\\E7\\8E\\8B\\E5\\B0\\8F\\E6\\98\\8E,C=TW", "王小明"},
      {"CN=\\#\\<A1\\>", "#<A1>"},
      {"CN=\"a,b\",C=TW", "a,b"},
      {"CN=A+UID=B,C=TW", "AB"},
      {"C=JP,CN=X", "JPX"},  // only the country item C=TW is left out
      {"serialNumber=1", ""},
      {",,CN=X,,", "X"},
      {"noequals,CN=Y", "Y"},
      {"", ""},
  };
  // For CN=Office,O=Org\\, Inc.,C=TW the result takes Office, then Org with its escaped comma. The
  // blank ends that value, Inc. has no "=" and is dropped, and C=TW is dropped, giving OfficeOrg,.
  for (const Case& c : cases)
    EXPECT_EQ(cdc::NameFromSubject(QString::fromUtf8(c.subject)), QString::fromUtf8(c.name)) << c.subject;
}

TEST(CdcSteps, CharactersBeyondTheSecondPlaneAndMarkup) {
  // The supplementary character between 林 and 生 becomes a single ?, one for the whole surrogate
  // pair and not one per UTF-16 unit. The plane-one character below is kept.
  EXPECT_EQ(cdc::ReplaceOutsidePlanes(QString::fromUtf8("林\xF0\xA0\x80\x8B生")), QStringLiteral("林?生"));
  QString planeOne = QString::fromUtf8("A\xF0\x9F\x98\x80");  // U+1F600 stays
  EXPECT_EQ(cdc::ReplaceOutsidePlanes(planeOne), planeOne);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"陳大#<F1234>文", "陳大?文"},
      {"王#<A>明", "王#<A>明"},          // fewer than 9 characters
      {"陳大#F1234>文字", "陳大#F1234>文字"},  // no "<"
      {"陳大>F1234<#文字", "陳大>F1234<#文字"},  // ">" before "#": nothing to replace
      {"#<12345678>", "?"},
      {"abcdefghijk", "abcdefghijk"},
  };
  // A #<…> marker becomes one ? only when the whole text has at least 9 characters and # comes
  // before < and >. #<12345678> has 11 characters and collapses to ?, while 王#<A>明 has only 6 and
  // stays as it is.
  for (const Case& c : cases)
    EXPECT_EQ(cdc::MarkRareCharacters(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  // This text has 305 characters, so #<X> is replaced. The result keeps only 255 of the 300 z's,
  // 257 characters in all.
  QString longTail = QStringLiteral("甲#<X>") + QString(300, QLatin1Char('z'));
  EXPECT_EQ(cdc::MarkRareCharacters(longTail), QStringLiteral("甲?") + QString(255, QLatin1Char('z')));
}

TEST(CdcSteps, ValidityInTheDesktopTimeZone) {
  // The expected wall-clock time below depends on the process running with TZ set to Asia/Taipei,
  // eight hours ahead of UTC.
  ASSERT_EQ(qgetenv("TZ"), "Asia/Taipei");
  // The fields run as in struct tm: seconds, minutes, hours, day, zero-based month, years since
  // 1900. So this is 2025-06-30 23:59:59 read as UTC, and eight hours later it lands on 2025-07-01
  // 07:59:59 local time.
  HiCalendarTime end{59, 59, 23, 30, 5, 125, 1, 180, 0};
  QDateTime local = cdc::LocalTimeOf(end);
  EXPECT_EQ(local.date(), QDate(2025, 7, 1));
  EXPECT_EQ(local.time(), QTime(7, 59, 59));
  // Out-of-range fields give an invalid QDateTime instead of rolling over. The three cases are
  // month index 12, 30 February 2025 and hour 24.
  HiCalendarTime badMonth{0, 0, 0, 1, 12, 125, 0, 0, 0};
  HiCalendarTime badDay{0, 0, 0, 30, 1, 125, 0, 0, 0};
  HiCalendarTime badHour{0, 0, 24, 1, 1, 125, 0, 0, 0};
  EXPECT_FALSE(cdc::LocalTimeOf(badMonth).isValid());
  EXPECT_FALSE(cdc::LocalTimeOf(badDay).isValid());
  EXPECT_FALSE(cdc::LocalTimeOf(badHour).isValid());
}

TEST(CdcSteps, PinMessages) {
  struct Case {
    uint32_t result;
    uint32_t sw;
    const char* message;
  } cases[] = {
      {0xDA0000A0u, 0x63C2, "密碼錯誤，剩餘兩次機會"},
      {0xDA0000A0u, 0x63C1, "密碼錯誤，剩餘一次機會"},
      {0xDA0000A0u, 0x63C0, ""},
      {0xDA0000A0u, 0x6300, ""},
      {0xDA0000A4u, 0x6983, "密碼錯誤，卡片已鎖卡"},
      {0xDA0000A4u, 0, "密碼錯誤，卡片已鎖卡"},
      {0xDA0000A2u, 0x6700, "PIN碼長度必須是6~8碼間，不可太長或太短"},
      {0xDA000030u, 0x30, "48"},
      {0xDB000004u, 0, "0"},
  };
  // With result 0xDA0000A0 the status word gives the tries left: 0x63C2 two, 0x63C1 one, while
  // 0x63C0 and 0x6300 give no text. 0xDA0000A4 gives the locked-card text whatever the status
  // word. The last two results have no text of their own and show the status word in decimal, so
  // 0x30 gives 48 and 0 gives 0.
  for (const Case& c : cases) EXPECT_EQ(cdc::PinMessage(c.result, c.sw), QString::fromUtf8(c.message)) << c.result;
}

TEST(CardSupport, NotifierReceivesMessagesAndCanBeReplaced) {
  QStringList seen;
  // SetCardNotifier installs the new callback and returns the one it replaced. Handing that one
  // back restores it and returns the capturing lambda, which is why mine must be non-empty and the
  // second message goes uncaptured.
  TCardNotifier before = SetCardNotifier([&](const QString& m) { seen << m; });
  ShowCardMessage(QStringLiteral("系統日期有誤:"));
  TCardNotifier mine = SetCardNotifier(before);
  ShowCardMessage(QStringLiteral("not captured"));
  EXPECT_EQ(seen, QStringList{QStringLiteral("系統日期有誤:")});
  EXPECT_TRUE(static_cast<bool>(mine));
  // what() gives the message as UTF-8 bytes, so it compares equal to the UTF-8 literal.
  ECardError e(QStringLiteral("無法正常使用憑證管理工具"));
  EXPECT_STREQ(e.what(), "無法正常使用憑證管理工具");
}

// ---------------------------------------------------------------------------------------------
// Health-insurance card

namespace {

// Keeps at most length bytes and pads the rest with fill, so every field has its fixed width
// whatever the input length.
QByteArray field(const QByteArray& bytes, int length, char fill) {
  QByteArray out = bytes.left(length);
  out.append(QByteArray(length - out.size(), fill));
  return out;
}

// Builds the 57-byte record: 12-byte hid, 20-byte CP950 name, 10-byte id, birth as a three-digit
// year plus MMDD, one sex letter, then the issue date as a three-digit year plus MMDD.
QByteArray profile(const QString& name, const char* birthYear = "069", char nameFill = '\0') {
  return field("000012345678", 12, ' ') + field(cp950::encode(name), 20, nameFill) + field("A123456789", 10, ' ') +
         QByteArray(birthYear, 3) + "0507" + "M" + "108" + "1231";
}

}  // namespace

// Years count from 1911, so 069 gives 1980 and 108 gives 2019, and dates come out as yyyy/MM/dd.
// Blank or zero padding is stripped from each field.
TEST(NhiSteps, DecodesTheProfile) {
  nhi::Holder h;
  ASSERT_TRUE(nhi::DecodeProfile(profile(QStringLiteral("王小明")), h));
  EXPECT_EQ(h.hid, QStringLiteral("000012345678"));
  EXPECT_EQ(h.name, QStringLiteral("王小明"));
  EXPECT_EQ(h.id, QStringLiteral("A123456789"));
  EXPECT_EQ(h.birthday, QStringLiteral("1980/05/07"));
  EXPECT_EQ(h.sex, QStringLiteral("M"));
  EXPECT_EQ(h.issueDate, QStringLiteral("2019/12/31"));
}

// Zero and blank name fill are both stripped, and a ten-character name fills all 20 bytes with no
// fill at all. Year 001 gives 1912. A blank, non-digit or signed year fails, and so does a record
// one byte short (56) or one byte long (58).
TEST(NhiSteps, NameFillAndYears) {
  struct Case {
    QByteArray profile;
    bool ok;
    QString name;
    QString birthday;
  } cases[] = {
      {profile(QStringLiteral("林一"), "069", '\0'), true, QStringLiteral("林一"), QStringLiteral("1980/05/07")},
      {profile(QStringLiteral("林一"), "069", ' '), true, QStringLiteral("林一"), QStringLiteral("1980/05/07")},
      {profile(QStringLiteral("王大明明明明明明明明"), "001", ' '), true, QStringLiteral("王大明明明明明明明明"),
       QStringLiteral("1912/05/07")},
      {profile(QStringLiteral("林一"), "   "), false, {}, {}},
      {profile(QStringLiteral("林一"), "6A9"), false, {}, {}},
      {profile(QStringLiteral("林一"), "-01"), false, {}, {}},
      {profile(QStringLiteral("林一")).left(56), false, {}, {}},
      {profile(QStringLiteral("林一")) + "x", false, {}, {}},
  };
  for (const Case& c : cases) {
    nhi::Holder h;
    ASSERT_EQ(nhi::DecodeProfile(c.profile, h), c.ok) << c.profile.toHex().constData();
    // Nothing is checked in h after a refused decode, only that DecodeProfile said so.
    if (!c.ok) continue;
    EXPECT_EQ(h.name, c.name);
    EXPECT_EQ(h.birthday, c.birthday);
  }
  QByteArray zeroInside = profile(QStringLiteral("林一"));
  zeroInside[14] = '\0';  // a zero byte between the characters goes too
  // 林 sits at bytes 12–13. With byte 14 zeroed and 二 written over 15–16, the record keeps its 57
  // bytes and the zero lies between the two characters.
  zeroInside.replace(15, 2, cp950::encode(QStringLiteral("二")));
  nhi::Holder h;
  ASSERT_TRUE(nhi::DecodeProfile(zeroInside, h));
  EXPECT_EQ(h.name, QStringLiteral("林二"));
}

TEST(NhiSteps, ReaderListAndCommands) {
  QString two = QStringLiteral("Reader A") + QChar(0) + QStringLiteral("Reader B") + QChar(0) + QChar(0);
  // Reader names come as a multi-string: each name ends in a zero and one more zero ends the list.
  // A lone zero or empty text gives no readers.
  EXPECT_EQ(nhi::ReaderNames(two), (QStringList{"Reader A", "Reader B"}));
  EXPECT_EQ(nhi::ReaderNames(QStringLiteral("One") + QChar(0) + QChar(0)), QStringList{"One"});
  EXPECT_EQ(nhi::ReaderNames(QString(QChar(0))), QStringList());
  EXPECT_EQ(nhi::ReaderNames(QString()), QStringList());
  // Every zero character is dropped, the last one included.
  EXPECT_EQ(RemoveNulChars(QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0)), QStringLiteral("ab"));
  // The NHI card tests match a card's received commands byte for byte against these two builders.
  EXPECT_EQ(nhi::SelectCommand().toHex(' ').toUpper(),
            "00 A4 04 00 10 D1 58 00 00 01 00 00 00 00 00 00 00 00 00 11 00");
  EXPECT_EQ(nhi::ReadProfileCommand().toHex(' ').toUpper(), "00 CA 11 00 02 00 00");
}
