// Reading every kind of file: the committed samples (40 x 30, left half one colour, right half
// another, made with another program) and bitmaps of every header version, depth and layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/image/Picture.h"
#include "tests/platform/image/ImageFixtures.h"

using namespace image;

namespace {

// Reads a sample from the files directory under ORLIM_TEST_DATA as raw bytes. A file that cannot
// be opened gives an empty result, which EveryKindOfSampleFile checks for before it decodes.
Bytes readFile(const std::string& name) {
  std::ifstream in(std::string(ORLIM_TEST_DATA) + "/files/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The colour at (x, y) as 0xRRGGBB, whatever the format (alpha ignored).
uint32_t rgbAt(const Image& img, int x, int y) {
  // Points at the first channel of pixel x: the row start plus x times the format's channel count,
  // with size_t arithmetic so the product cannot overflow int.
  const uint8_t* p = img.row(y) + size_t(x) * size_t(channels(img.format));
  switch (img.format) {
    case PixelFormat::Gray:
    // A grey value is copied into all three channels, so 0x80 becomes 0x808080 and can be compared
    // against the same colour constants as RGB.
    case PixelFormat::GrayAlpha: return uint32_t(p[0]) * 0x010101u;
    case PixelFormat::Indexed: {
      // Indexed pixels are looked up in the palette with at(), so an index past the palette's end
      // throws instead of reading outside it.
      const Color c = img.palette.at(p[0]);
      return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
    // Any other format takes its first three bytes as R, G and B, so a fourth alpha byte is
    // skipped.
    default: return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
}

// Each channel within tolerance.
::testing::AssertionResult near(uint32_t got, uint32_t want, int tolerance) {
  // Each 8-bit channel is compared on its own. With a tolerance of 4, 0xFC0302 passes against
  // 0xFF0000 (differences 3, 3 and 2), but 0xFF0500 fails on green.
  for (int shift : {16, 8, 0}) {
    const int a = int((got >> shift) & 255), b = int((want >> shift) & 255);
    if (std::abs(a - b) > tolerance) {
      char text[64];
      // The message prints both colours as six hex digits, so the channel that failed can be seen.
      std::snprintf(text, sizeof text, "%06X, wanted %06X", got, want);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Each sample is first probed and then fully decoded, and both steps must agree on 40 x 30. The
// test points (5, 5) and (35, 5) sit well inside the left and right halves, away from the seam at
// x = 20. The tolerance is 0 for lossless files and larger for JPEG data.
TEST(Decode, EveryKindOfSampleFile) {
  struct Case {
    const char* file;
    Kind kind;
    PixelFormat format;
    ColorDepth depth;
    uint32_t left, right;  // colour at (5, 5) and (35, 5)
    int tolerance;
  };
  const uint32_t red = 0xFF0000, blue = 0x0000FF, black = 0, white = 0xFFFFFF;
  // The right half of rgba-interlaced.png is expected as 0x000000 because it is fully transparent,
  // as the next test shows, and rgbAt ignores alpha.
  const Case cases[] = {
      {"gray.jpg", Kind::Jpeg, PixelFormat::Gray, ColorDepth::Gray256, black, white, 4},
      {"cmyk.jpg", Kind::Jpeg, PixelFormat::Rgb, ColorDepth::TrueColor, red, blue, 40},  // inverted CMYK
      {"progressive.jpg", Kind::Jpeg, PixelFormat::Rgb, ColorDepth::TrueColor, red, blue, 12},
      {"palette.png", Kind::Png, PixelFormat::Indexed, ColorDepth::Colors256, red, blue, 0},
      {"bilevel.png", Kind::Png, PixelFormat::Gray, ColorDepth::BlackWhite, black, white, 0},
      {"rgba-interlaced.png", Kind::Png, PixelFormat::Rgba, ColorDepth::TrueColor, red, 0x000000, 0},
      {"g4.tif", Kind::Tiff, PixelFormat::Gray, ColorDepth::BlackWhite, black, white, 0},
      {"g3.tif", Kind::Tiff, PixelFormat::Gray, ColorDepth::BlackWhite, black, white, 0},
      {"palette.tif", Kind::Tiff, PixelFormat::Indexed, ColorDepth::Colors16, red, blue, 0},
      {"multipage.tif", Kind::Tiff, PixelFormat::Indexed, ColorDepth::Colors16, red, blue, 0},
      {"jpeg.tif", Kind::Tiff, PixelFormat::Rgb, ColorDepth::TrueColor, red, blue, 12},  // YCbCr through RGBA
      {"tiled.tif", Kind::Tiff, PixelFormat::Rgb, ColorDepth::TrueColor, red, blue, 0},  // tiles through RGBA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = readFile(c.file);
    // An ASSERT inside the loop returns from the whole test, so one missing sample ends the run
    // instead of decoding empty input.
    ASSERT_FALSE(bytes.empty());
    const Info info = probe(c.kind, bytes);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(info.depth, c.depth);
    const Image img = decode(c.kind, bytes);
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 30);
    EXPECT_EQ(img.format, c.format);
    // The buffer must hold exactly 30 rows of rowBytes(), with nothing after the last row.
    EXPECT_EQ(img.pixels.size(), img.rowBytes() * 30);
    // The bilevel flag must be set for the BlackWhite samples and for no others.
    EXPECT_EQ(img.bilevel, c.depth == ColorDepth::BlackWhite);
    EXPECT_TRUE(near(rgbAt(img, 5, 5), c.left, c.tolerance));
    EXPECT_TRUE(near(rgbAt(img, 35, 5), c.right, c.tolerance));
  }
}

// The byte at 5 * 4 + 3 is the fourth (alpha) byte of pixel 5 in a four-byte-per-pixel row. The
// 16-bit grey PNG must come back as 8-bit Gray, with sourceBits still recording 16.
TEST(Decode, TransparencyAndSixteenBitsAreKeptAndNarrowed) {
  const Image rgba = decode(Kind::Png, readFile("rgba-interlaced.png"));
  EXPECT_EQ(rgba.row(5)[5 * 4 + 3], 255);   // drawn
  EXPECT_EQ(rgba.row(5)[35 * 4 + 3], 0);    // transparent
  const Image grey = decode(Kind::Png, readFile("gray16.png"));
  EXPECT_EQ(grey.format, PixelFormat::Gray);
  // The bounds leave room for rounding when 16 bits are narrowed to 8, instead of requiring
  // exactly 0 and 255.
  EXPECT_LT(grey.row(0)[0], 16);             // top: black
  EXPECT_GT(grey.row(29)[0], 240);           // bottom: white
  EXPECT_EQ(grey.sourceBits, 16);
}

// probe counts pages, and a JPEG counts as one page. tiffCompression carries the file's TIFF
// compression value: 4 for group 4 fax and 3 for group 3.
TEST(Decode, ProbeCountsTiffPagesAndDecodeReadsTheFirst) {
  EXPECT_EQ(probe(Kind::Tiff, readFile("multipage.tif")).pages, 2);
  EXPECT_EQ(probe(Kind::Tiff, readFile("g4.tif")).pages, 1);
  EXPECT_EQ(probe(Kind::Jpeg, readFile("gray.jpg")).pages, 1);
  EXPECT_EQ(decode(Kind::Tiff, readFile("g4.tif")).tiffCompression, 4);  // COMPRESSION_CCITTFAX4
  EXPECT_EQ(decode(Kind::Tiff, readFile("g3.tif")).tiffCompression, 3);
}

// The 4 x 3 bitmaps are built in memory with fixtures::Bmp, in every header size, depth, direction
// and compression. Row 2 is green, so a bottom-up file read without flipping would show green at
// the top. The red left column catches mirroring, and red against blue catches swapped channels.
TEST(Decode, BitmapsOfEveryDepthAndLayout) {
  using fixtures::Bmp;
  // Left column red, the rest blue, the bottom row green: orientation and channels show.
  auto colour = [](int x, int y) -> uint32_t { return y == 2 ? 0xFF00FF00u : x == 0 ? 0xFFFF0000u : 0xFF0000FFu; };
  // The indexed version of the same pattern: 0 is red, 1 is blue and 2 is green in rgbPalette.
  auto index = [](int x, int y) -> uint32_t { return y == 2 ? 2u : x == 0 ? 0u : 1u; };
  const std::vector<uint32_t> rgbPalette = {0xFF0000, 0x0000FF, 0x00FF00};
  struct Case {
    const char* name;
    Bmp bmp;
    PixelFormat format;
    ColorDepth depth;
    int tolerance;
  };
  // Leaves the fields it does not set at the defaults of fixtures::Bmp. An empty palette means the
  // bitmap stores the colour lambda's values directly; otherwise it stores indices.
  auto make = [&](int bpp, int header, bool topDown, uint32_t compression, std::vector<uint32_t> palette) {
    Bmp b;
    b.bpp = bpp;
    b.headerSize = header;
    b.topDown = topDown;
    b.compression = compression;
    b.palette = std::move(palette);
    // The cast to std::function gives both branches of ?: one type, since the two lambdas have
    // different closure types.
    b.pixel = b.palette.empty() ? std::function<uint32_t(int, int)>(colour) : index;
    return b;
  };
  // The header sizes are 40 and 12, and compression 0 is used throughout. The 16-bit cases allow 4
  // per channel for rounding when 5 or 6 bits are widened to 8.
  std::vector<Case> cases = {
      {"24 bits, bottom up", make(24, 40, false, 0, {}), PixelFormat::Rgb, ColorDepth::TrueColor, 0},
      {"24 bits, top down", make(24, 40, true, 0, {}), PixelFormat::Rgb, ColorDepth::TrueColor, 0},
      {"24 bits, core header", make(24, 12, false, 0, {}), PixelFormat::Rgb, ColorDepth::TrueColor, 0},
      {"32 bits plain", make(32, 40, false, 0, {}), PixelFormat::Rgb, ColorDepth::TrueColor, 0},
      {"16 bits 5-5-5", make(16, 40, false, 0, {}), PixelFormat::Rgb, ColorDepth::TrueColor, 4},
      {"8 bits of 3 colours", make(8, 40, false, 0, rgbPalette), PixelFormat::Indexed, ColorDepth::Colors256, 0},
      {"4 bits of 3 colours", make(4, 40, false, 0, rgbPalette), PixelFormat::Indexed, ColorDepth::Colors16, 0},
      {"8 bits, core header", make(8, 12, false, 0, rgbPalette), PixelFormat::Indexed, ColorDepth::Colors256, 0},
  };
  // Compression 3 reads the channels through masks: the top 5 bits are red, the next 6 green and
  // the low 5 blue.
  Bmp bits565 = make(16, 40, false, 3, {});
  bits565.masks[0] = 0xF800;
  bits565.masks[1] = 0x07E0;
  bits565.masks[2] = 0x001F;
  cases.push_back({"16 bits 5-6-5 bit fields", bits565, PixelFormat::Rgb, ColorDepth::TrueColor, 4});
  // A 124-byte header with an alpha mask. The colour lambda's 0xFF top byte falls in that mask, so
  // the pixels are opaque and must decode as Rgba.
  Bmp v5 = make(32, 124, false, 3, {});
  v5.masks[0] = 0x00FF0000;
  v5.masks[1] = 0x0000FF00;
  v5.masks[2] = 0x000000FF;
  v5.masks[3] = 0xFF000000;
  cases.push_back({"32 bits with alpha, version 5 header", v5, PixelFormat::Rgba, ColorDepth::TrueColor, 0});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.bmp.bytes();
    // The depth that probe reports from the header must match depth() of the decoded image.
    EXPECT_EQ(probe(Kind::Bitmap, bytes).depth, c.depth);
    const Image img = decode(Kind::Bitmap, bytes);
    ASSERT_EQ(img.width, 4);
    ASSERT_EQ(img.height, 3);
    EXPECT_EQ(img.format, c.format);
    EXPECT_EQ(img.depth(), c.depth);
    // These are the top-left red pixel, a pixel in the right-hand blue area and a pixel in the
    // bottom green row, checked after any flipping of bottom-up rows.
    EXPECT_TRUE(near(rgbAt(img, 0, 0), 0xFF0000, c.tolerance));
    EXPECT_TRUE(near(rgbAt(img, 3, 1), 0x0000FF, c.tolerance));
    EXPECT_TRUE(near(rgbAt(img, 1, 2), 0x00FF00, c.tolerance));
  }
}

TEST(Decode, BitmapPalettesOfGreysBecomeGreyAndBlackAndWhiteStaysTwoColours) {
  fixtures::Bmp mono;
  mono.bpp = 1;
  // Each row stores 8 pixels per byte, so pixel 8 is the first bit of the second byte. With x % 2,
  // pixel 7 is index 1 (white, 255) and pixel 8 is index 0 (black, 0).
  mono.width = 9;  // one pixel into the second byte of a row
  mono.palette = {0x000000, 0xFFFFFF};
  mono.pixel = [](int x, int) { return uint32_t(x % 2); };
  const Image a = decode(Kind::Bitmap, mono.bytes());
  EXPECT_EQ(a.format, PixelFormat::Gray);
  EXPECT_TRUE(a.bilevel);
  EXPECT_EQ(a.depth(), ColorDepth::BlackWhite);
  EXPECT_EQ(a.row(1)[7], 255);
  EXPECT_EQ(a.row(1)[8], 0);

  fixtures::Bmp grey;
  grey.bpp = 8;
  // Entry i is (i, i, i), so each index equals its grey level and the picture can become Gray.
  // Pixel (3, 2) is index 3 * 10 + 2 = 32.
  for (uint32_t i = 0; i < 256; ++i) grey.palette.push_back(i * 0x010101u);
  grey.pixel = [](int x, int y) { return uint32_t(x * 10 + y); };
  const Image b = decode(Kind::Bitmap, grey.bytes());
  EXPECT_EQ(b.format, PixelFormat::Gray);
  EXPECT_FALSE(b.bilevel);
  EXPECT_EQ(b.depth(), ColorDepth::Gray256);
  EXPECT_EQ(b.row(2)[3], 32);
}

TEST(Decode, RunLengthBitmaps) {
  fixtures::Bmp rle8;
  rle8.bpp = 8;
  rle8.compression = 1;
  rle8.width = 6;
  rle8.height = 2;
  // Pixels that no run writes read as index 0, which is black in this palette.
  rle8.palette = {0x000000, 0xFF0000, 0x0000FF};
  // Bottom row: 3 x index 1, literal 2 2 0; end of line; top row: jump 2 right, 2 x index 2;
  // end of picture.
  rle8.rle = {3, 1, 0, 3, 2, 2, 0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 1};
  const Image a = decode(Kind::Bitmap, rle8.bytes());
  ASSERT_EQ(a.format, PixelFormat::Indexed);
  const uint8_t bottom[6] = {1, 1, 1, 2, 2, 0}, top[6] = {0, 0, 2, 2, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(a.row(1), a.row(1) + 6), std::vector<uint8_t>(bottom, bottom + 6));
  EXPECT_EQ(std::vector<uint8_t>(a.row(0), a.row(0) + 6), std::vector<uint8_t>(top, top + 6));

  // Copies rle8, palette included, and then changes only what 4-bit run-length coding needs.
  fixtures::Bmp rle4 = rle8;
  rle4.bpp = 4;
  rle4.compression = 2;
  rle4.height = 1;
  // 5 pixels alternating 1 and 2, then a literal run of 3: 2 0 1 (padded); end of picture.
  rle4.rle = {5, 0x12, 0, 3, 0x20, 0x10, 0, 1};
  rle4.width = 8;
  const Image b = decode(Kind::Bitmap, rle4.bytes());
  const uint8_t row[8] = {1, 2, 1, 2, 1, 2, 0, 1};
  EXPECT_EQ(std::vector<uint8_t>(b.row(0), b.row(0) + 8), std::vector<uint8_t>(row, row + 8));
}

TEST(Decode, JpegAtReducedScaleStaysAtLeastTheSizeAsked) {
  // At 800 x 600, every eighth of the size is a whole number of pixels, from 100 x 75 up to the
  // full size.
  const Bytes jpeg = encode(Kind::Jpeg, fixtures::photo(800, 600));
  struct Case {
    int minW, minH, w, h;
  };
  const Case cases[] = {
      {0, 0, 800, 600},      // no wish: full size
      {300, 0, 300, 225},    // 3/8
      {301, 0, 400, 300},    // 3/8 would be too narrow: 4/8
      {100, 100, 200, 150},  // 1/8 would be too low: 2/8
      {800, 600, 800, 600},
      {1000, 0, 800, 600},   // never larger than the file
  };
  for (const Case& c : cases) {
    DecodeOptions o;
    o.minWidth = c.minW;
    o.minHeight = c.minH;
    // The decoder picks the smallest scale at which both sides reach the minimums, and a minimum
    // of 0 sets no limit.
    const Image img = decode(Kind::Jpeg, jpeg, o);
    EXPECT_EQ(img.width, c.w) << c.minW << " x " << c.minH;
    EXPECT_EQ(img.height, c.h) << c.minW << " x " << c.minH;
  }
}

TEST(Decode, CameraOrientationTurnsTheJpegUpright) {
  // Stored 32 x 16: red, green over blue, white (top left, top right, bottom left, bottom
  // right). Each row: the EXIF orientation and the corners as seen.
  Image stored = makeImage(32, 16, PixelFormat::Rgb);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      // The four 16 x 8 quadrants make a turn or mirror move each colour to a known corner.
      const uint32_t c = y < 8 ? (x < 16 ? 0xFF0000 : 0x00FF00) : (x < 16 ? 0x0000FF : 0xFFFFFF);
      uint8_t* p = stored.row(y) + 3 * x;
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  EncodeOptions best;
  best.jpegQuality = 100;
  // Quality 100 keeps the quadrant colours within the tolerance of 40 used below.
  const Bytes jpeg = encode(Kind::Jpeg, stored, best);
  const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
  struct Case {
    uint16_t orientation;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {1, R, G, B, W}, {2, G, R, W, B}, {3, W, B, G, R}, {4, B, W, R, G},
      {5, R, B, G, W}, {6, B, R, W, G}, {7, W, G, B, R}, {8, G, W, R, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const Bytes file = fixtures::withExifOrientation(jpeg, c.orientation);
    // Orientations 5 to 8 swap the sides, and probe must already report the upright size.
    const bool turned = c.orientation >= 5;
    const Info info = probe(Kind::Jpeg, file);
    EXPECT_EQ(info.width, turned ? 16 : 32);
    EXPECT_EQ(info.height, turned ? 32 : 16);
    const Image img = decode(Kind::Jpeg, file);
    ASSERT_EQ(img.width, info.width);
    ASSERT_EQ(img.height, info.height);
    // r and b are three pixels in from the right and bottom edges, so each test point lies inside
    // its quadrant, away from the borders.
    const int r = img.width - 3, b = img.height - 3;
    EXPECT_TRUE(near(rgbAt(img, 2, 2), c.topLeft, 40));
    EXPECT_TRUE(near(rgbAt(img, r, 2), c.topRight, 40));
    EXPECT_TRUE(near(rgbAt(img, 2, b), c.bottomLeft, 40));
    EXPECT_TRUE(near(rgbAt(img, r, b), c.bottomRight, 40));
  }
  // The wished smallest size is upright too: 8 x 16 seen is 16 x 8 stored, half of it.
  DecodeOptions o;
  // These minimums are in upright terms. For orientation 6 the stored 32 x 16 picture is asked for
  // at least 16 x 8, half scale gives exactly that, and turning it gives 8 x 16.
  o.minWidth = 8;
  o.minHeight = 16;
  const Image half = decode(Kind::Jpeg, fixtures::withExifOrientation(jpeg, 6), o);
  EXPECT_EQ(half.width, 8);
  EXPECT_EQ(half.height, 16);
}
