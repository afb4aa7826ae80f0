// Writing pictures and reading them back: lossless kinds give the same pixels and keep the
// picture's character (black and white, palette, alpha); JPEG stays close.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/image/Picture.h"
#include "tests/platform/image/ImageFixtures.h"

using namespace image;

namespace {

Image sample(PixelFormat f, int w = 23, int h = 17) {
  Image img = makeImage(w, h, f);
  // The low byte of (i * 29) ^ (i >> 3) varies from byte to byte, so shuffled channels, rows or
  // bytes show up in the comparison.
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t((i * 29) ^ (i >> 3));
  if (f == PixelFormat::Indexed) {
    // Seven palette entries, with each byte reduced modulo 7 below so that every index falls
    // within the palette.
    for (int i = 0; i < 7; ++i) img.palette.push_back(Color{uint8_t(i * 30), uint8_t(200 - i * 20), uint8_t(i * 9)});
    for (uint8_t& p : img.pixels) p %= 7;
  }
  return img;
}

// A page of "text": white, with lines of black strokes of random length.
Image bilevel(int w, int h) {
  Image img = makeImage(w, h, PixelFormat::Gray);
  img.bilevel = true;
  std::fill(img.pixels.begin(), img.pixels.end(), 255);
  // A fixed seed gives the same page on every run. Stroke lengths of 1 to 6 and gaps of 1 to 7
  // come from the high bits of this linear congruential generator.
  uint32_t s = 7;
  for (int y = 0; y < h; ++y) {
    // Rows 8 to 11 of every 12 stay white, so text lines are 8 rows high.
    if (y % 12 >= 8) continue;  // the space between lines
    for (int x = 0; x < w;) {
      s = s * 1664525u + 1013904223u;
      const int len = 1 + int((s >> 24) % 6), gap = 1 + int((s >> 16) % 7);
      // Strokes are cut off at the right edge.
      for (int i = 0; i < len && x + i < w; ++i) img.row(y)[x + i] = 0;
      x += len + gap;
    }
  }
  return img;
}

}  // namespace

// Each case goes through both PNG and TIFF. The format, the bilevel flag and every pixel byte must
// come back. At 9 pixels wide, a row packed at one bit per pixel spills one pixel into a second
// byte.
TEST(Encode, LosslessKindsGiveTheSamePixelsBack) {
  struct Case {
    const char* name;
    Image img;
  };
  const Case cases[] = {
      {"grey", sample(PixelFormat::Gray)},
      {"grey with alpha", sample(PixelFormat::GrayAlpha)},
      {"colour", sample(PixelFormat::Rgb)},
      {"colour with alpha", sample(PixelFormat::Rgba)},
      {"palette of 7", sample(PixelFormat::Indexed)},
      {"black and white, 9 wide", bilevel(9, 5)},
  };
  for (Kind kind : {Kind::Png, Kind::Tiff}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.name);
      const Image back = decode(kind, encode(kind, c.img));
      ASSERT_EQ(back.width, c.img.width);
      ASSERT_EQ(back.height, c.img.height);
      EXPECT_EQ(back.format, c.img.format);
      EXPECT_EQ(back.bilevel, c.img.bilevel);
      // Comparing the whole vectors also requires the two buffers to be the same size.
      EXPECT_TRUE(back.pixels == c.img.pixels);
      if (c.img.format == PixelFormat::Indexed) {
        // The writer may pad the palette; the colours in use are the same.
        ASSERT_GE(back.palette.size(), c.img.palette.size());
        for (size_t i = 0; i < c.img.palette.size(); ++i) EXPECT_EQ(back.palette[i], c.img.palette[i]);
      }
    }
  }
}

TEST(Encode, JpegKeepsGreyAndColourCloseAndLaysAlphaOverWhite) {
  // Compares every byte of the 64 x 48 photo and accepts a mean absolute error below 3 per byte.
  const Image photo = fixtures::photo(64, 48, 0);
  const Image back = decode(Kind::Jpeg, encode(Kind::Jpeg, photo));
  ASSERT_EQ(back.format, PixelFormat::Rgb);
  long diff = 0;
  for (size_t i = 0; i < photo.pixels.size(); ++i) diff += std::abs(int(photo.pixels[i]) - int(back.pixels[i]));
  EXPECT_LT(double(diff) / double(photo.pixels.size()), 3.0);

  Image grey = makeImage(16, 16, PixelFormat::Gray);
  std::fill(grey.pixels.begin(), grey.pixels.end(), 100);
  const Image g = decode(Kind::Jpeg, encode(Kind::Jpeg, grey));
  EXPECT_EQ(g.format, PixelFormat::Gray);
  EXPECT_NEAR(g.row(8)[8], 100, 2);

  Image clear = makeImage(16, 16, PixelFormat::Rgba);  // all transparent black
  const Image c = decode(Kind::Jpeg, encode(Kind::Jpeg, clear));
  // Byte 8 * 3 is the red channel of pixel 8 in the Rgb result. A value above 250 shows the
  // transparent pixels were laid over white rather than keeping their black colour.
  EXPECT_GT(c.row(8)[8 * 3], 250);
}

TEST(Encode, JpegQualityTradesSize) {
  const Image photo = fixtures::photo(128, 96);
  EncodeOptions low, high;
  low.jpegQuality = 30;
  high.jpegQuality = 95;
  // Encodes the same photo twice, and the quality 30 file must be the smaller one.
  EXPECT_LT(encode(Kind::Jpeg, photo, low).size(), encode(Kind::Jpeg, photo, high).size());
}

TEST(Encode, BlackAndWhiteTiffKeepsItsFaxCompression) {
  std::ifstream in(std::string(ORLIM_TEST_DATA) + "/files/g3.tif", std::ios::binary);
  const Bytes g3(std::istreambuf_iterator<char>(in), {});
  // Decoding records the scan's compression, which the encoder then reads back when it writes the
  // file again.
  const Image scan = decode(Kind::Tiff, g3);
  ASSERT_EQ(scan.tiffCompression, 3);
  const Image again = decode(Kind::Tiff, encode(Kind::Tiff, scan));
  EXPECT_TRUE(again.bilevel);
  EXPECT_EQ(again.tiffCompression, 3);  // CCITT group 3, as it came
  // Fax compression is lossless, so every pixel survives the second trip.
  EXPECT_TRUE(again.pixels == scan.pixels);

  // Black and white from elsewhere (a bitmap) gets group 4; colour gets LZW.
  const Image fromBitmap = decode(Kind::Tiff, encode(Kind::Tiff, bilevel(40, 30)));
  EXPECT_EQ(fromBitmap.tiffCompression, 4);
  EXPECT_EQ(decode(Kind::Tiff, encode(Kind::Tiff, sample(PixelFormat::Rgb))).tiffCompression, 5);
  // Written with one bit a pixel, not widened to grey.
  EXPECT_EQ(fromBitmap.sourceBits, 1);
  EXPECT_EQ(again.sourceBits, 1);
}

TEST(Encode, RefusesWhatItCannotWrite) {
  // Returns the code of the ImageError that encode throws. If encode returns normally, it gives
  // NotThisKind, which none of the expectations below accepts.
  auto code = [](Kind k, const Image& img) {
    try {
      encode(k, img);
    } catch (const ImageError& e) {
      return e.code();
    }
    return ErrorCode::NotThisKind;  // not raised
  };
  // A Bitmap from Rgb, an empty Image to JPEG and Indexed without a palette are refused as
  // arguments. The 70000-pixel width exceeds the JPEG format's 65535 limit and surfaces as
  // EncodeFailed.
  EXPECT_EQ(code(Kind::Bitmap, sample(PixelFormat::Rgb)), ErrorCode::InvalidArgument);
  EXPECT_EQ(code(Kind::Jpeg, Image()), ErrorCode::InvalidArgument);
  Image noPalette = sample(PixelFormat::Indexed);
  noPalette.palette.clear();
  EXPECT_EQ(code(Kind::Png, noPalette), ErrorCode::InvalidArgument);
  EXPECT_EQ(code(Kind::Jpeg, makeImage(70000, 1, PixelFormat::Gray)), ErrorCode::EncodeFailed);
}
