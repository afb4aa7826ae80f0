// The health-insurance card through pcscd and the virtual reader driver, the card played by
// VirtualCard. The tests share the one pcscd and run one at a time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "VirtualCard.h"
#include "platform/text/Codec950.h"
#include "shell/uCardSupport.h"
#include "shell/uNHIcard.h"
#include "tests/support/HangGuard.h"

namespace {

const QString kReader = QStringLiteral("Virtual PCD 00 00");  // the driver's port 35963
// The service lists this second reader too, but cards are only ever inserted into kReader.
const QString kSecondReader = QStringLiteral("Virtual PCD 00 01");
constexpr int kPort = 35963;

const QByteArray kOk = QByteArray::fromHex("9000");

// Truncates or pads to the field's fixed width, as the card-steps helper does.
QByteArray field(const QByteArray& bytes, int length, char fill) {
  QByteArray out = bytes.left(length);
  out.append(QByteArray(length - out.size(), fill));
  return out;
}

// The defaults form a valid 57-byte record, and each test changes single fields. birth and issue
// are a three-digit year plus MMDD.
struct ProfileSpec {
  QByteArray hid = "000098765432";
  QString name = QStringLiteral("陳美玲");
  QByteArray id = "B223456789";
  QByteArray birth = "0690507";
  char sex = 'F';
  QByteArray issue = "1081231";
};

// The name is zero-filled and the other text fields are blank-filled.
QByteArray profile(const ProfileSpec& s) {
  return field(s.hid, 12, ' ') + field(cp950::encode(s.name), 20, '\0') + field(s.id, 10, ' ') + s.birth +
         QByteArray(1, s.sex) + s.issue;
}

// A card that answers the select with selectStatus and the read with readReply.
VirtualCard::Responder card(const QByteArray& selectStatus, const QByteArray& readReply) {
  return [=](const QByteArray& command) {
    // Commands are matched byte for byte, so only the exact select and read get the given replies.
    // Any other command gets a third, different reply.
    if (command == nhi::SelectCommand()) return selectStatus;
    if (command == nhi::ReadProfileCommand()) return readReply;
    return QByteArray::fromHex("6D00");
  };
}

class NhiCard : public ::testing::Test {
 protected:
  void SetUp() override {
    // A card left over from an earlier test must be gone first.
    ASSERT_TRUE(waitForCard(kReader, false, testsupport::kHangMs)) << "pcscd with the vpcd driver is not running (tests/pcscd-start.sh)";
  }
  // Inserts a card and waits until pcscd has powered it.
  std::unique_ptr<VirtualCard> insert(VirtualCard::Responder responder) {
    auto c = std::make_unique<VirtualCard>(kPort, std::move(responder));
    EXPECT_TRUE(c->insert());
    EXPECT_TRUE(waitForCard(kReader, true, testsupport::kHangMs));
    return c;
  }
  void remove(std::unique_ptr<VirtualCard>& c) {
    // After the VirtualCard is destroyed, the wait confirms pcscd sees the reader empty, so the
    // next insert or SetUp starts from no card.
    c.reset();
    EXPECT_TRUE(waitForCard(kReader, false, testsupport::kHangMs));
  }
  // A failed read must leave all six fields empty, including data from an earlier successful read
  // on the same object.
  static void expectNoHolder(const TNHIcard& r) {
    EXPECT_EQ(r.HID(), QString());
    EXPECT_EQ(r.NHIName(), QString());
    EXPECT_EQ(r.NHIID(), QString());
    EXPECT_EQ(r.Birthday(), QString());
    EXPECT_EQ(r.Sex(), QString());
    EXPECT_EQ(r.CDate(), QString());
  }
};

}  // namespace

TEST_F(NhiCard, ListsTheReadersInTheServicesOrder) {
  TNHIcard reader;
  EXPECT_EQ(reader.GetReaderList(), (QStringList{kReader, kSecondReader}));
}

TEST_F(NhiCard, ReadsTheHolderWithExactlyTwoCommands) {
  // The read reply is the 57-byte record followed by kOk. Birth 0690507 and issue 1081231 come out
  // as 1980/05/07 and 2019/12/31.
  auto c = insert(card(kOk, profile(ProfileSpec()) + kOk));
  TNHIcard reader;
  ASSERT_TRUE(reader.ReadData(reader.GetReaderList().first()));
  EXPECT_EQ(reader.HID(), QStringLiteral("000098765432"));
  EXPECT_EQ(reader.NHIName(), QStringLiteral("陳美玲"));
  EXPECT_EQ(reader.NHIID(), QStringLiteral("B223456789"));
  EXPECT_EQ(reader.Birthday(), QStringLiteral("1980/05/07"));
  EXPECT_EQ(reader.Sex(), QStringLiteral("F"));
  EXPECT_EQ(reader.CDate(), QStringLiteral("2019/12/31"));
  EXPECT_EQ(c->commands(), (QList<QByteArray>{nhi::SelectCommand(), nhi::ReadProfileCommand()}));
}

TEST_F(NhiCard, RefusedOrShortAnswersGiveNoHolder) {
  struct Case {
    const char* what;
    QByteArray select;
    QByteArray read;
    int commands;
  } cases[] = {
      {"select refused: no such application", QByteArray::fromHex("6A82"), profile(ProfileSpec()) + kOk, 1},
      {"select refused: wrong class", QByteArray::fromHex("6E00"), profile(ProfileSpec()) + kOk, 1},
      {"short profile", kOk, profile(ProfileSpec()).left(30) + kOk, 2},
      {"profile with an error status", kOk, profile(ProfileSpec()) + QByteArray::fromHex("6A82"), 2},
      {"status word only", kOk, QByteArray::fromHex("6982"), 2},
  };
  // A refused select ends after one command, with no read sent. A short profile, a profile with
  // another status, or a bare status word fails after both commands. Each case removes its card so
  // the next one starts with an empty reader.
  for (const Case& k : cases) {
    auto c = insert(card(k.select, k.read));
    TNHIcard reader;
    EXPECT_FALSE(reader.ReadData(kReader)) << k.what;
    expectNoHolder(reader);
    EXPECT_EQ(c->commands().size(), k.commands) << k.what;
    remove(c);
  }
}

TEST_F(NhiCard, BlankBirthYearIsUnreadable) {
  ProfileSpec s;
  // Both commands succeed here, yet blank year digits make the record undecodable, so ReadData
  // fails.
  s.birth = "   0507";
  auto c = insert(card(kOk, profile(s) + kOk));
  TNHIcard reader;
  EXPECT_FALSE(reader.ReadData(kReader));
  expectNoHolder(reader);
}

TEST_F(NhiCard, NoCardInTheReader) {
  TNHIcard reader;
  // SetUp has already made sure the reader is empty. A reader name the service does not know also
  // makes ReadData return false instead of throwing.
  EXPECT_FALSE(reader.ReadData(kReader));
  expectNoHolder(reader);
  EXPECT_FALSE(reader.ReadData(QStringLiteral("No Such Reader 00 00")));
}

TEST_F(NhiCard, SameObjectReadsAnExchangedCard) {
  TNHIcard reader;
  auto first = insert(card(kOk, profile(ProfileSpec()) + kOk));
  // One TNHIcard reads cards in turn, each successful read replacing every field of the previous
  // holder.
  ASSERT_TRUE(reader.ReadData(kReader));
  EXPECT_EQ(reader.NHIName(), QStringLiteral("陳美玲"));
  remove(first);

  ProfileSpec other;
  other.name = QStringLiteral("林志豪");
  other.id = "A100000001";
  other.sex = 'M';
  auto second = insert(card(kOk, profile(other) + kOk));
  ASSERT_TRUE(reader.ReadData(kReader));
  EXPECT_EQ(reader.NHIName(), QStringLiteral("林志豪"));
  EXPECT_EQ(reader.NHIID(), QStringLiteral("A100000001"));
  EXPECT_EQ(reader.Sex(), QStringLiteral("M"));
  remove(second);

  // A failed read leaves nothing of the card before it.
  auto refusing = insert(card(QByteArray::fromHex("6A82"), kOk));
  // The refusing card stays inserted until it goes out of scope, and the next test's SetUp waits
  // for it to be gone.
  EXPECT_FALSE(reader.ReadData(kReader));
  expectNoHolder(reader);
  // The reader list still comes back after a failed read.
  EXPECT_EQ(reader.GetReaderList(), (QStringList{kReader, kSecondReader}));
}

TEST(NhiService, NotRunning) {
  // pcsc-lite keeps the socket name it first used, so this runs in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits 0 only if constructing TNHIcard throws ECardError with the
  // context-establishing message. It exits 1 for any other message and 2 if nothing is thrown, and
  // only exit 0 passes.
  EXPECT_EXIT(
      {
        setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm", 1);
        try {
          TNHIcard reader;
        } catch (const ECardError& e) {
          std::exit(e.Message() == QStringLiteral("SCardEstablishContext Error") ? 0 : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}
