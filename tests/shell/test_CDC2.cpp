// The certificate card reader against the real middleware: a SoftHSM2 token holding an
// openssl certificate, and the scripted module for slots and PIN results.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CardFixture.h"
#include "shell/uCDC2.h"
#include "shell/uCardSupport.h"

using namespace cardtest;

namespace {

// Card dates come back as local times, so a certificate starting at 2024-01-01 00:00:00 UTC is
// taipei(2024, 1, 1, 8).
QDateTime taipei(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));  // local time: TZ=Asia/Taipei
}

// Every file a test makes goes into its own temporary folder, and every message the card code
// reports is captured; TearDown puts the earlier notifier back.
class CdcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qgetenv("TZ"), "Asia/Taipei");
    ASSERT_TRUE(dir.isValid());
    // SetCardNotifier hands back the notifier it replaces, which TearDown restores.
    previous = SetCardNotifier([this](const QString& m) { messages << m; });
  }
  void TearDown() override { SetCardNotifier(previous); }

  // A program folder with the middleware beside a SoftHSM2 token holding the certificates.
  QString softHsmFolder(const QStringList& certificates) {
    // The token is labelled "card" and protected by 123456, the PIN the tests enter.
    SoftHsm hsm(dir.path() + "/hsm");
    hsm.addToken("card", "123456", certificates);
    return makeProgramFolder(dir.path() + "/softhsm", softHsmModulePath());
  }
  // A program folder with the middleware beside the scripted module.
  QString fakeFolder(const QString& config) {
    // Every call rewrites the single dir/fake.conf, the log line first, so calls() reads what the
    // module did and a later call replaces an earlier script.
    configureFakeModule(dir.path() + "/fake.conf", "log " + dir.path() + "/calls.log\n" + config);
    return makeProgramFolder(dir.path() + "/fake", fakeModulePath());
  }
  QString cert(const QString& name, const CertSpec& spec = CertSpec()) {
    return makeCertificate(dir.path(), name, spec);
  }
  // One call name per line; a missing log reads as no calls.
  QStringList calls() {
    QFile f(dir.path() + "/calls.log");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // Returns the ECardError message, or a marker when f returned normally, so a failed EXPECT_EQ
  // shows what happened; other exception types propagate.
  static QString raised(const std::function<void()>& f) {
    try {
      f();
    } catch (const ECardError& e) {
      return e.Message();
    }
    return QStringLiteral("<nothing raised>");
  }

  // Holds the tokens, certificates, scripts and call log; removed with the fixture.
  QTemporaryDir dir;
  QStringList messages;
  TCardNotifier previous;
};

}  // namespace

// The encryption certificate has serial 01 while the signature one keeps the default serial 0AFF,
// so the expected 0AFF proves the reader chose the signature certificate.
TEST_F(CdcTest, ReadsTheHolderFromSoftHsm) {
  CertSpec encryption;
  encryption.keyUsage = "keyEncipherment";
  encryption.serialHex = "01";
  QString folder = softHsmFolder({cert("encryption", encryption), cert("signature")});
  TCDCLogin card(folder);
  ASSERT_TRUE(card.CheckCardType());
  EXPECT_EQ(card.CardType(), 1);
  EXPECT_EQ(card.CardID(), QStringLiteral("1234"));
  EXPECT_EQ(card.CardName(), QStringLiteral("王小明"));
  EXPECT_EQ(card.CardSerialNumber(), QStringLiteral("0AFF"));
  EXPECT_EQ(card.CardDate(), taipei(2024, 1, 1, 8, 0, 0));
  EXPECT_EQ(card.LimitDate(), taipei(2025, 7, 1, 7, 59, 59));
  EXPECT_TRUE(messages.isEmpty());
  // Reading again gives the same, the card having been left as it was.
  ASSERT_TRUE(card.CheckCardType(true));
  EXPECT_EQ(card.CardName(), QStringLiteral("王小明"));
}

// The start is exact to the second, while the end runs to the close of notAfter's local day:
// 2025-07-01 07:59:59 is the certificate's last second, yet 23:59:59 that day passes and
// 2025-07-02 00:00 fails with the date in the message.
TEST_F(CdcTest, ValidityAgainstTheClock) {
  TCDCLogin card(softHsmFolder({cert("signature")}));
  ASSERT_TRUE(card.CheckCardType());
  struct Case {
    QDateTime now;
    bool valid;
    const char* message;
  } cases[] = {
      {taipei(2023, 12, 31, 23, 59, 59), false, "系統日期有誤:"},
      {taipei(2024, 1, 1, 7, 59, 59), false, "系統日期有誤:"},  // 2024/01/01 00:00 UTC is 08:00 here
      {taipei(2024, 1, 1, 8, 0, 0), true, ""},
      {taipei(2025, 7, 1, 7, 59, 59), true, ""},
      {taipei(2025, 7, 1, 23, 59, 59), true, ""},  // valid through the whole last day
      {taipei(2025, 7, 2, 0, 0, 0), false, "卡片使用期限逾期:2025/07/01"},
  };
  for (const Case& c : cases) {
    messages.clear();
    // The clock is injected per case, so validity is judged against c.now and not the real date.
    card.SetClock([&] { return c.now; });
    EXPECT_EQ(card.CheckValid(), c.valid) << c.now.toString(Qt::ISODate).toStdString();
    QStringList expected;
    // An empty message means no notification at all is expected.
    if (*c.message) expected << QString::fromUtf8(c.message);
    EXPECT_EQ(messages, expected) << c.now.toString(Qt::ISODate).toStdString();
  }
}

// Length is checked before the token is asked: 5, 9 and 0 digits give the length message; a wrong
// 6-digit PIN reaches the token, and the right PIN succeeds twice, so a success does not stop the
// next check.
TEST_F(CdcTest, PinAgainstSoftHsm) {
  TCDCLogin card(softHsmFolder({cert("signature")}));
  card.SetClock([] { return taipei(2025, 1, 1, 12); });
  struct Case {
    const char* pin;
    bool ok;
    const char* message;
  } cases[] = {
      {"12345", false, "PIN碼長度必須是6~8碼間，不可太長或太短"},
      {"123456789", false, "PIN碼長度必須是6~8碼間，不可太長或太短"},
      {"", false, "PIN碼長度必須是6~8碼間，不可太長或太短"},
      {"654321", false, "密碼錯誤，剩餘兩次機會"},  // SoftHSM flags a low count, never less
      {"123456", true, ""},
      {"123456", true, ""},
  };
  for (const Case& c : cases) {
    messages.clear();
    EXPECT_EQ(card.VerifyUserPIN(QByteArray(c.pin)), c.ok) << c.pin;
    QStringList expected;
    if (*c.message) expected << QString::fromUtf8(c.message);
    EXPECT_EQ(messages, expected) << c.pin;
  }
  messages.clear();
  // With these flags the short PIN still fails, but nothing reaches the notifier.
  EXPECT_FALSE(card.VerifyUserPIN("12345", true, false));
  EXPECT_TRUE(messages.isEmpty());
}

// The date is checked first: the log must show no C_Login, so an expired card costs no PIN try.
TEST_F(CdcTest, ExpiredCardIsRefusedBeforeThePin) {
  QString folder = fakeFolder("slot 1 card " + cert("signature") + "\n");
  TCDCLogin card(folder);
  card.SetClock([] { return taipei(2026, 3, 1); });
  EXPECT_FALSE(card.VerifyUserPIN("123456"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("卡片使用期限逾期:2025/07/01")});
  EXPECT_FALSE(calls().contains("C_Login"));
}

TEST_F(CdcTest, PinResultsOfTheScriptedCard) {
  QString signature = cert("signature");
  {
    // tries 3 lets the scripted card count down: each wrong PIN reports the tries left, and once
    // it is locked even the right PIN fails with the locked message.
    TCDCLogin card(fakeFolder("slot 1 card " + signature + "\ntries 3\n"));
    card.SetClock([] { return taipei(2025, 1, 1); });
    struct Step {
      const char* pin;
      bool ok;
      const char* message;
    } steps[] = {
        {"111111", false, "密碼錯誤，剩餘兩次機會"},
        {"222222", false, "密碼錯誤，剩餘一次機會"},
        {"333333", false, "密碼錯誤，卡片已鎖卡"},
        {"123456", false, "密碼錯誤，卡片已鎖卡"},
    };
    for (const Step& s : steps) {
      messages.clear();
      EXPECT_EQ(card.VerifyUserPIN(s.pin), s.ok) << s.pin;
      EXPECT_EQ(messages, QStringList{QString::fromUtf8(s.message)}) << s.pin;
    }
  }
  // login-result sets the module's answer to C_Login; a code with no message of its own is
  // reported as its number in decimal, 0x30 giving "48".
  struct Case {
    const char* config;
    const char* message;
  } cases[] = {
      {"tries 0\n", ""},                     // a wrong PIN without word of the tries left
      {"login-result 0x30\n", "48"},         // any other answer: its status word in decimal
      {"login-result 0xA2\n", "PIN碼長度必須是6~8碼間，不可太長或太短"},
      {"login-result 0xA4\n", "密碼錯誤，卡片已鎖卡"},
  };
  // Each case gets a new card and a rewritten script, so no count of tries carries over.
  for (const Case& c : cases) {
    TCDCLogin card(fakeFolder("slot 1 card " + signature + "\n" + c.config));
    card.SetClock([] { return taipei(2025, 1, 1); });
    messages.clear();
    EXPECT_FALSE(card.VerifyUserPIN("111111")) << c.config;
    QStringList expected;
    if (*c.message) expected << QString::fromUtf8(c.message);
    EXPECT_EQ(messages, expected) << c.config;
  }
}

TEST_F(CdcTest, LogoutAfterTheRightPinOnlyWhenAsked) {
  TCDCLogin card(fakeFolder("slot 1 card " + cert("signature") + "\n"));
  card.SetClock([] { return taipei(2025, 1, 1); });
  ASSERT_TRUE(card.VerifyUserPIN("123456"));
  QStringList log = calls();
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"C_Login", "C_Logout", "C_CloseSession"}));
  // By default a right PIN is followed by C_Logout and C_CloseSession; with false the log ends at
  // C_Login and the card stays logged in.
  ASSERT_TRUE(card.VerifyUserPIN("123456", false));
  EXPECT_EQ(calls().last(), QStringLiteral("C_Login"));
  // The card stays usable: the next check ends that log-in first.
  ASSERT_TRUE(card.VerifyUserPIN("123456"));
}

// Slots that are empty or blank are skipped and the first slot holding a card wins, so the chosen
// name depends on slot order, not on which certificate was made first.
TEST_F(CdcTest, ChoosesTheFirstSlotWithACard) {
  CertSpec second;
  second.subject = QStringLiteral("/C=TW/CN=李四");
  second.tail = "5678";
  QString a = cert("first");
  QString b = cert("second", second);
  struct Case {
    QString config;
    const char* name;
  } cases[] = {
      {"slot 5 empty\nslot 6 card " + b + "\nslot 7 card " + a + "\n", "李四"},
      {"slot 5 card " + a + "\nslot 6 card " + b + "\n", "王小明"},
      {"slot 5 blank\nslot 6 empty\nslot 7 card " + b + "\n", "李四"},
  };
  for (const Case& c : cases) {
    TCDCLogin card(fakeFolder(c.config));
    ASSERT_TRUE(card.CheckCardType()) << c.config.toStdString();
    EXPECT_EQ(card.CardName(), QString::fromUtf8(c.name));
  }
}

// Without a card CheckCardType returns false quietly and raises the reader message only when
// passed true; VerifyUserPIN fails without a notification. A script with no slots also gives
// false.
TEST_F(CdcTest, NoCard) {
  TCDCLogin card(fakeFolder("slot 1 empty\nslot 2 blank\n"));
  EXPECT_FALSE(card.CheckCardType());
  EXPECT_EQ(raised([&] { card.CheckCardType(true); }),
            QStringLiteral("請確認讀卡機已正確安裝，憑證卡片已可正常讀取。"));
  EXPECT_FALSE(card.VerifyUserPIN("123456"));
  EXPECT_TRUE(messages.isEmpty());
  TCDCLogin noSlots(fakeFolder(""));
  EXPECT_FALSE(noSlots.CheckCardType());
}

// The type identifier picks the card type number and the field CardID comes from: tail, uniform id
// or entity id. The fourth case has both a tail and a uniform id, and CardID takes 34567890. An
// unlisted or missing type gives 0, an empty id and a false CheckCardType.
TEST_F(CdcTest, CardTypesAndTheirIdentifiers) {
  struct Case {
    const char* type;
    const char* tail;
    const char* uniform;
    const char* entity;
    int cardType;
    const char* cardId;
  } cases[] = {
      {"2.16.886.1.100.3.1.1", "1234", "", "", 1, "1234"},
      {"2.16.886.1.100.3.2.2.1.1", "", "12345678", "", 2, "12345678"},
      {"2.16.886.1.100.3.2.3.3.1", "", "23456789", "", 3, "23456789"},
      {"2.16.886.1.100.3.2.3.1", "9999", "34567890", "", 4, "34567890"},
      {"2.16.886.1.100.3.2.1.1", "", "", "2.16.886.101.20003.20065", 10, "2.16.886.101.20003.20065"},
      {"2.16.886.1.100.3.2.1.2", "", "", "2.16.886.101.1", 11, "2.16.886.101.1"},
      {"2.16.886.1.100.3.2.2.2.1", "", "", "2.16.886.101.2", 20, "2.16.886.101.2"},
      {"2.16.886.1.100.3.2.2.2.2", "", "", "2.16.886.101.3", 21, "2.16.886.101.3"},
      {"2.16.886.1.100.3.2.11", "", "", "2.16.886.101.4", 22, "2.16.886.101.4"},
      {"2.16.886.1.100.3.2.49", "", "", "2.16.886.101.5", 23, "2.16.886.101.5"},
      {"2.16.886.1.100.3.2.3.4", "", "", "2.16.886.101.6", 24, "2.16.886.101.6"},
      {"2.16.886.1.100.3.2.3.5", "", "", "2.16.886.101.7", 0, ""},
      {"", "", "", "", 0, ""},  // no card information at all
  };
  // Gives each certificate file a distinct name in the shared folder.
  int n = 0;
  for (const Case& c : cases) {
    CertSpec spec;
    spec.type = c.type;
    spec.tail = c.tail;
    spec.uniformOrgId = c.uniform;
    spec.entity = c.entity;
    QString file = cert(QString("type%1").arg(n++), spec);
    TCDCLogin card(fakeFolder("slot 1 card " + file + "\n"));
    EXPECT_EQ(card.CheckCardType(), c.cardType != 0) << c.type;
    EXPECT_EQ(card.CardType(), c.cardType) << c.type;
    EXPECT_EQ(card.CardID(), QString::fromLatin1(c.cardId)) << c.type;
    // Everything else is read even for an unsupported type.
    EXPECT_EQ(card.CardSerialNumber(), QStringLiteral("0AFF")) << c.type;
    EXPECT_EQ(card.CardName(), QStringLiteral("王小明")) << c.type;
  }
}

// A citizen-type certificate without a tail is raised as a middleware fault on every read; equal
// counts of opened and closed sessions show the failed read closed what it opened.
TEST_F(CdcTest, CitizenCardWithoutItsIdentifierIsAMiddlewareFault) {
  CertSpec spec;
  spec.tail.clear();
  TCDCLogin card(fakeFolder("slot 1 card " + cert("notail", spec) + "\n"));
  EXPECT_EQ(raised([&] { card.CheckCardType(); }), QStringLiteral("無法正常使用憑證管理工具"));
  // The card was left closed: the next read works as far as the card allows.
  EXPECT_EQ(raised([&] { card.CheckCardType(); }), QStringLiteral("無法正常使用憑證管理工具"));
  QStringList log = calls();
  EXPECT_EQ(log.count("C_OpenSession"), log.count("C_CloseSession"));
}

// The name comes from CN, cut at the first blank; with O present, the first word of O is appended
// ("Office" + "Org,"). #<F1234> becomes ? while #<A> stays as written, and the last case's
// four-byte character is read as ?.
TEST_F(CdcTest, HolderNames) {
  struct Case {
    const char* subject;
    const char* name;
  } cases[] = {
      {"/C=TW/CN=王小明/serialNumber=00000000112233445566", "王小明"},
      {"/C=TW/CN=Kolas Yotaka", "Kolas"},  // the first word of a name with a blank
      {"/C=TW/O=Org, Inc./CN=Office", "OfficeOrg,"},
      {"/C=TW/CN=陳大#<F1234>文", "陳大?文"},
      {"/C=TW/CN=王#<A>明", "王#<A>明"},
      {"/C=TW/CN=林\xF0\xA0\x80\x8B生", "林?生"},
  };
  int n = 0;
  for (const Case& c : cases) {
    CertSpec spec;
    spec.subject = QString::fromUtf8(c.subject);
    TCDCLogin card(fakeFolder("slot 1 card " + cert(QString("name%1").arg(n++), spec) + "\n"));
    ASSERT_TRUE(card.CheckCardType()) << c.subject;
    EXPECT_EQ(card.CardName(), QString::fromUtf8(c.name)) << c.subject;
  }
}

// Each broken setup has its own message: an empty folder names HiSecure.dll as missing; a folder
// without the module, or with a module that cannot start, fails to initialize HiCOSPKCS11.dll; a
// partial HiSecure.dll gives the general middleware message.
TEST_F(CdcTest, MiddlewareMissingIncompleteOrWithoutModule) {
  QString empty = dir.path() + "/empty";
  QDir().mkpath(empty);
  EXPECT_EQ(raised([&] { TCDCLogin card(empty); }), QStringLiteral("未安裝憑證管理工具:HiSecure.dll"));

  QString noModule = makeProgramFolder(dir.path() + "/nomodule", QString());
  EXPECT_EQ(raised([&] { TCDCLogin card(noModule); }), QStringLiteral("無法初始化函式庫HiCOSPKCS11.dll"));

  QString partial = dir.path() + "/partial/";
  QDir().mkpath(partial);
  ASSERT_TRUE(QFile::copy(ORLIM_PARTIAL_HISECURE, partial + "HiSecure.dll"));
  ASSERT_TRUE(QFile::copy(fakeModulePath(), partial + "HiCOSPKCS11.dll"));
  configureFakeModule(dir.path() + "/fake.conf", "slot 1 empty\n");
  EXPECT_EQ(raised([&] { TCDCLogin card(partial); }), QStringLiteral("無法正常使用憑證管理工具"));

  // A module that does not start (its configuration is missing).
  unsetenv("ORLIM_FAKEP11_CONFIG");
  // ORLIM_FAKEP11_CONFIG was unset just above, so this module has no script to start from.
  QString broken = makeProgramFolder(dir.path() + "/broken", fakeModulePath());
  EXPECT_EQ(raised([&] { TCDCLogin card(broken); }), QStringLiteral("無法初始化函式庫HiCOSPKCS11.dll"));
}

// Signing needs a PIN log-in that stays open (second argument false); before it and after
// LogoutCard, Sign raises the middleware message. The certificate handed out must equal the DER
// file loaded into the token.
TEST_F(CdcTest, TheCardSignsOnlyWhileLoggedInWithThePin) {
  const QString signature = cert("signature");
  TCDCLogin card(softHsmFolder({signature}));
  ASSERT_TRUE(card.CheckCardType());
  EXPECT_TRUE(card.CanSign());
  QFile der(signature);
  ASSERT_TRUE(der.open(QIODevice::ReadOnly));
  EXPECT_EQ(card.CardCertificate(), der.readAll());

  const QByteArray data = cdc::SignInProofData(QByteArray(32, '\x01'));
  EXPECT_EQ(raised([&] { card.Sign(data); }), QStringLiteral("無法正常使用憑證管理工具"));  // no PIN yet
  card.SetClock([] { return taipei(2025, 1, 1); });
  ASSERT_TRUE(card.VerifyUserPIN("123456", false));
  const QByteArray first = card.Sign(data);
  EXPECT_FALSE(first.isEmpty());
  EXPECT_NE(card.Sign(data), first);  // ECDSA: a new signature each time
  card.LogoutCard();
  EXPECT_EQ(raised([&] { card.Sign(data); }), QStringLiteral("無法正常使用憑證管理工具"));
}

// An older HiSecure.dll still reads the holder, but cannot sign and returns no certificate.
TEST_F(CdcTest, AnOlderMiddlewareReadsTheCardButCannotProveIt) {
  QString older = dir.path() + "/older/";
  QDir().mkpath(older);
  ASSERT_TRUE(QFile::copy(ORLIM_OLDER_HISECURE, older + "HiSecure.dll"));
  configureFakeModule(dir.path() + "/fake.conf", "slot 1 card " + cert("signature") + "\n");
  ASSERT_TRUE(QFile::copy(fakeModulePath(), older + "HiCOSPKCS11.dll"));
  TCDCLogin card(older);
  ASSERT_TRUE(card.CheckCardType());
  EXPECT_EQ(card.CardName(), QStringLiteral("王小明"));
  EXPECT_FALSE(card.CanSign());
  EXPECT_TRUE(card.CardCertificate().isEmpty());
}

TEST_F(CdcTest, LoadsFromTheProgramFolderByDefault) {
  configureFakeModule(dir.path() + "/fake.conf", "slot 3 card " + cert("signature") + "\n");
  // With no folder given, the reader loads from the program folder; the script written above must
  // reach the module found there, which then reports a card in slot 3.
  TCDCLogin card;
  ASSERT_TRUE(card.CheckCardType());
  EXPECT_EQ(card.CardName(), QStringLiteral("王小明"));
}
