// The picture rules shared by the two upload dialogs: kinds by extension and the
// longer-side rule.
#include <gtest/gtest.h>

#include "lib/uPictureFile.h"

TEST(PictureFile, LongerSideRule) {
  struct Case {
    int w, h;
    QSize want;
  };
  const Case cases[] = {
      {4000, 3000, {2048, 1536}},
      {3000, 3000, {2048, 2048}},  // a square counts as wide
      {1000, 5000, {409, 2048}},
      {2049, 1, {2048, 1}},
      {5000, 1, {2048, 1}},  // 1 x 2048 div 5000 is 0: one pixel at least
      {1, 5000, {1, 2048}},
      {2048, 2048, {2048, 2048}},  // not above the side: unchanged
      {300, 200, {300, 200}},
      // 1,500,000 x 2048 overflows 32 bits.
      {2000000, 1500000, {2048, 1536}},
      {1500000, 2000000, {1536, 2048}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleToLongerSide(c.w, c.h, 2048), c.want) << c.w << " x " << c.h;
}

TEST(PictureFile, KindsByExtension) {
  EXPECT_EQ(PictureKindOfExt(QStringLiteral("jpg")), image::Kind::Jpeg);
  EXPECT_EQ(PictureKindOfExt(QStringLiteral("jpeg")), image::Kind::Jpeg);
  EXPECT_EQ(PictureKindOfExt(QStringLiteral("png")), image::Kind::Png);
  EXPECT_EQ(PictureKindOfExt(QStringLiteral("tif")), image::Kind::Tiff);
  EXPECT_EQ(PictureKindOfExt(QStringLiteral("tiff")), image::Kind::Tiff);
  EXPECT_EQ(PictureKindOfExt(QStringLiteral("bmp")), image::Kind::Bitmap);
  for (const char* other : {"gif", "pdf", "", "JPG", "jpe"})
    EXPECT_FALSE(PictureKindOfExt(QString::fromLatin1(other)).has_value()) << other;
}
