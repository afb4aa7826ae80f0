// The PC/SC layer's conversion of pcsc-lite's reader list to UTF-16.
#include <gtest/gtest.h>

#include "platform/pcsc/SmartCard.h"

TEST(PcscLayer, WideMultiString) {
  const char utf8[] = "Virtual PCD 00 00\0Lecteur \xC3\xA9\0";
  std::u16string wide = pcsc::wideMultiString(utf8, sizeof utf8);
  EXPECT_EQ(wide, std::u16string(u"Virtual PCD 00 00\0Lecteur \u00e9\0\0", 29));
  EXPECT_EQ(pcsc::wideMultiString("\0", 1), std::u16string(1, u'\0'));
  EXPECT_EQ(pcsc::wideMultiString("", 0), std::u16string(1, u'\0'));
}
