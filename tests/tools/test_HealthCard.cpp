// The health-insurance card that the run command inserts: its profile is what the client's
// decoder reads, and it answers only the commands a card answers, in the card's order.
#include <gtest/gtest.h>

#include "HealthCard.h"
#include "shell/uNHIcard.h"

TEST(HealthCard, TheClientReadsTheDemoHolderFromTheProfile) {
  const QByteArray profile = HealthCardProfile(HealthCardHolder());
  // The profile must have the decoder's fixed length; the expected fields are those of a
  // default-constructed holder.
  ASSERT_EQ(profile.size(), TNHIcard::kProfileLength);
  nhi::Holder h;
  ASSERT_TRUE(nhi::DecodeProfile(profile, h));
  EXPECT_EQ(h.hid, QStringLiteral("000098765432"));
  EXPECT_EQ(h.name, QStringLiteral("陳美玲"));
  EXPECT_EQ(h.id, QStringLiteral("B220004321"));
  EXPECT_EQ(h.birthday, QStringLiteral("1980/05/07"));
  EXPECT_EQ(h.sex, QStringLiteral("F"));
  EXPECT_EQ(h.issueDate, QStringLiteral("2019/12/31"));
}

TEST(HealthCard, ALongNameIsCutToItsTwentyBytes) {
  HealthCardHolder holder;
  // The name field holds 20 bytes, so the eleventh character, which does not fit whole, is
  // dropped.
  holder.name = QStringLiteral("一二三四五六七八九十壹");  // 22 bytes in code page 950
  nhi::Holder h;
  ASSERT_TRUE(nhi::DecodeProfile(HealthCardProfile(holder), h));
  EXPECT_EQ(h.name, QStringLiteral("一二三四五六七八九十"));
  // The cut must not shift the fields that follow the name.
  EXPECT_EQ(h.id, QStringLiteral("B220004321"));  // the fields after it stay in place
}

TEST(HealthCard, AnswersTheClientsCommandsInTheCardsOrder) {
  const VirtualCard::Responder card = HealthCard(HealthCardHolder());
  const QByteArray profile = HealthCardProfile(HealthCardHolder());
  struct Step {
    const char* what;
    QByteArray command;
    QByteArray reply;
  };
  // These steps run in order against one card: the first read fails only because no select has
  // come yet. After the select, the read returns the profile followed by the same two status bytes
  // the select got.
  const Step steps[] = {
      {"reading before the select is refused", nhi::ReadProfileCommand(), QByteArray::fromHex("6985")},
      {"another application is not on the card",
       QByteArray::fromHex("00A4040010A0000000030000000000000000000000"), QByteArray::fromHex("6A82")},
      {"the client's select", nhi::SelectCommand(), QByteArray::fromHex("9000")},
      {"the client's read gives the profile", nhi::ReadProfileCommand(), profile + QByteArray::fromHex("9000")},
      {"another data object is refused", QByteArray::fromHex("00CA120002"), QByteArray::fromHex("6A88")},
      {"an unknown instruction", QByteArray::fromHex("00B0000000"), QByteArray::fromHex("6D00")},
      {"a proprietary class", QByteArray::fromHex("80CA110002"), QByteArray::fromHex("6E00")},
  };
  // Comparing hex makes a failure print readable bytes, and s.what names the step that failed.
  for (const Step& s : steps) EXPECT_EQ(card(s.command).toHex(), s.reply.toHex()) << s.what;
}
