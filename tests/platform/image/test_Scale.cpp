// Resampling: exact averages where the arithmetic is exact, flat areas stay flat, and the
// character of the picture (black and white, palette) is handled.
#include <gtest/gtest.h>

#include "platform/image/Scale.h"
#include "tests/platform/image/ImageFixtures.h"

using namespace image;

namespace {

// Fills the first values.size() bytes in order, which matches the pixel layout only when rows have
// no padding.
Image greyOf(int w, int h, const std::vector<int>& values) {
  Image img = makeImage(w, h, PixelFormat::Gray);
  for (size_t i = 0; i < values.size(); ++i) img.pixels[i] = uint8_t(values[i]);
  return img;
}

// Returns every byte of the buffer, so a comparison with want also checks the result's size.
std::vector<int> valuesOf(const Image& img) { return std::vector<int>(img.pixels.begin(), img.pixels.end()); }

}  // namespace

TEST(Scale, AveragesTheAreaEachPixelCovers) {
  struct Case {
    const char* name;
    Image src;
    int w, h;
    std::vector<int> want;
  };
  // Halving: (0+100+20+60)/4 = 45 and (200+40+0+0)/4 = 60. Three into two: each output covers 1.5
  // sources, so (0 + 0.5*90)/1.5 = 30 and (0.5*90 + 180)/1.5 = 150. Five into one: 100/5 = 20.
  const Case cases[] = {
      {"halving 4 x 2", greyOf(4, 2, {0, 100, 200, 40, 20, 60, 0, 0}), 2, 1, {45, 60}},
      {"three into one", greyOf(3, 1, {30, 60, 90}), 1, 1, {60}},
      {"three into two: thirds split", greyOf(3, 1, {0, 90, 180}), 2, 1, {30, 150}},
      {"whole row into a pixel", greyOf(5, 1, {10, 10, 10, 10, 60}), 1, 1, {20}},
      {"enlarging two into four", greyOf(2, 1, {0, 200}), 4, 1, {0, 50, 150, 200}},
      {"same size", greyOf(2, 2, {1, 2, 3, 4}), 2, 2, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const Image out = resize(c.src, c.w, c.h);
    ASSERT_EQ(out.width, c.w) << c.name;
    ASSERT_EQ(out.height, c.h) << c.name;
    EXPECT_EQ(valuesOf(out), c.want) << c.name;
  }
}

TEST(Scale, FlatColourStaysExactlyFlatAtAnyRatio) {
  Image img = makeImage(97, 61, PixelFormat::Rgb);
  for (size_t i = 0; i < img.pixels.size(); i += 3) {
    img.pixels[i] = 201;
    img.pixels[i + 1] = 7;
    img.pixels[i + 2] = 99;
  }
  // Both shrinking and enlarging must return exactly 201, 7 and 99 everywhere, so the resampling
  // weights must leave no rounding drift.
  for (auto [w, h] : {std::pair{48, 30}, {13, 7}, {1, 1}, {200, 99}, {96, 60}}) {
    const Image out = resize(img, w, h);
    for (size_t i = 0; i < out.pixels.size(); i += 3) {
      ASSERT_EQ(out.pixels[i], 201) << w << " x " << h;
      ASSERT_EQ(out.pixels[i + 1], 7);
      ASSERT_EQ(out.pixels[i + 2], 99);
    }
  }
}

TEST(Scale, BlackAndWhiteStaysTwoColoursAndThinLinesSurviveHalving) {
  Image page = makeImage(8, 8, PixelFormat::Gray);
  page.bilevel = true;
  std::fill(page.pixels.begin(), page.pixels.end(), 255);
  for (int y = 0; y < 8; ++y) page.row(y)[3] = 0;  // a one-pixel vertical line
  // Columns 2 and 3 merge into output column 1, and a plain average of 0 and 255 would give a mid
  // grey. Keeping that column black and every pixel at 0 or 255 is the bilevel rule being tested.
  const Image half = resize(page, 4, 4);
  EXPECT_TRUE(half.bilevel);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(half.row(y)[1], 0) << y;
    EXPECT_EQ(half.row(y)[0], 255);
    EXPECT_EQ(half.row(y)[2], 255);
  }
  for (uint8_t p : half.pixels) EXPECT_TRUE(p == 0 || p == 255);
}

TEST(Scale, PaletteComesBackAsColourOrGrey) {
  Image pal = makeImage(4, 4, PixelFormat::Indexed);
  pal.palette = {Color{255, 0, 0}, Color{0, 0, 255}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pal.row(y)[x] = x < 2 ? 0 : 1;
  const Image out = resize(pal, 2, 2);
  ASSERT_EQ(out.format, PixelFormat::Rgb);
  // Byte 0 is red in pixel 0, and byte 5 is blue in pixel 1, whose source columns 2 and 3 are
  // blue.
  EXPECT_EQ(out.row(0)[0], 255);
  EXPECT_EQ(out.row(0)[5], 255);
  pal.palette = {Color{10, 10, 10}, Color{50, 50, 50}};
  // A palette made only of greys comes back as Gray. Half of the pixels are 10 and half are 50,
  // which averages to 30.
  const Image grey = resize(pal, 1, 1);
  ASSERT_EQ(grey.format, PixelFormat::Gray);
  EXPECT_EQ(grey.pixels[0], 30);
}

TEST(Scale, RefusesSidesBelowOneAndTooManyPixels) {
  const Image img = fixtures::photo(8, 8);
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}}) {
    try {
      resize(img, w, h);
      ADD_FAILURE() << w << " x " << h;
    } catch (const ImageError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
    }
  }
  try {
    // With 9999 as the third argument, a 100 x 100 result of 10000 pixels is refused as
    // TooManyPixels.
    resize(img, 100, 100, 9999);
    ADD_FAILURE();
  } catch (const ImageError& e) {
    EXPECT_EQ(e.code(), ErrorCode::TooManyPixels);
  }
}
