// Files that lie about their kind, are cut short or carry hostile headers: every one raises
// ImageError with the reason the caller shows, none crashes, none takes memory for pixels
// its header merely announces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <string>

#include "platform/image/Picture.h"
#include "tests/platform/image/ImageFixtures.h"

using namespace image;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes a copy and keeps its first keep bytes. A keep beyond the size would pad with zeros.
Bytes cut(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

// The error code of decoding (and of probing, which must agree where the header is the
// problem), or nothing when it succeeds.
struct Outcome {
  bool failed = false;
  ErrorCode code = ErrorCode::InvalidArgument;
  std::string reason;
};
// Decodes with the given pixel limit and returns the ImageError's code and message. The code stays
// at its default, and means nothing, unless failed is set.
Outcome decodeOutcome(Kind kind, const Bytes& b, uint64_t maxPixels = kDefaultMaxPixels) {
  Outcome o;
  try {
    DecodeOptions opt;
    opt.maxPixels = maxPixels;
    decode(kind, b, opt);
  } catch (const ImageError& e) {
    o.failed = true;
    o.code = e.code();
    o.reason = e.what();
  }
  return o;
}

// A PNG chunk with its CRC.
void pngChunk(Bytes& b, const char* type, const Bytes& data) {
  // Writes the big-endian length over a zero placeholder, then the type and data. The CRC follows,
  // taken over type plus data as PNG requires.
  fixtures::put32(b, 0);
  const size_t at = b.size() - 4;
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(data.size() >> (24 - 8 * i));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  const uint32_t crc = uint32_t(crc32(0, b.data() + start, uInt(b.size() - start)));
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(crc >> (24 - 8 * i)));
}

// Builds the PNG signature and an IHDR for 8-bit RGB (colour type 2) with method bytes 0. No chunk
// follows, so a decoder finds neither image data nor an end chunk.
Bytes pngHeaderOnly(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  for (uint32_t v : {w, h})
    for (int i = 0; i < 4; ++i) ihdr.push_back(uint8_t(v >> (24 - 8 * i)));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  pngChunk(b, "IHDR", ihdr);
  return b;
}

// A JPEG whose frame header announces another size.
Bytes jpegAnnouncing(Bytes jpeg, uint16_t w, uint16_t h) {
  // In a frame header, FF C0 or FF C2 is followed by two length bytes and one precision byte. That
  // puts the big-endian height at i+5 and the width at i+7, and the bound keeps i+8 inside the
  // file.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = uint8_t(h >> 8);
      jpeg[i + 6] = uint8_t(h);
      jpeg[i + 7] = uint8_t(w >> 8);
      jpeg[i + 8] = uint8_t(w);
      return jpeg;
    }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// The start of the entropy-coded data (after the last SOS header).
size_t scanStart(const Bytes& jpeg) {
  // Returns just past the first FF DA found. The segment length counts its own two bytes, so
  // i+2+length is the first coded byte. A result of 0 means no scan header was found.
  for (size_t i = 2; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
  return 0;
}

}  // namespace

// Each case names a decoding kind and bytes that must fail with one exact error code and a
// non-empty reason.
TEST(BadInput, EachFailsWithAReasonAndNoCrash) {
  const Bytes photoJpeg = encode(Kind::Jpeg, fixtures::photo(64, 64));
  const Bytes photoPng = encode(Kind::Png, fixtures::photo(64, 64));
  const Bytes photoTiff = encode(Kind::Tiff, fixtures::photo(64, 64));
  const size_t scan = scanStart(photoJpeg);
  ASSERT_GT(scan, 0u);
  // Cut in the middle of the coded data, with an end marker put back: the classic grey
  // picture of a broken download.
  Bytes jpegEndedEarly = cut(photoJpeg, scan + (photoJpeg.size() - scan) / 2);
  jpegEndedEarly.insert(jpegEndedEarly.end(), {0xFF, 0xD9});

  fixtures::Bmp bmp;
  const Bytes goodBmp = bmp.bytes();
  // Offsets into the 14-byte file header and the 40-byte info header: 10 is the pixel offset, 14
  // the header size, 18 the width and 22 the height. The bits per pixel sit at 28.
  auto bmpWith = [&](size_t at, uint32_t v) {
    Bytes b = goodBmp;
    fixtures::set32(b, at, v);
    return b;
  };
  fixtures::Bmp rleNoEnd;
  rleNoEnd.bpp = 8;
  rleNoEnd.compression = 1;
  rleNoEnd.palette = {0, 0xFFFFFF};
  // Run pairs of count and palette index: four pixels of index 1, an end of line, then four more.
  // No end-of-bitmap pair follows, while the header announces 3 rows.
  rleNoEnd.rle = {4, 1, 0, 0, 4, 1};  // two rows, then the data ends

  auto tiffWith = [](uint16_t tag, uint32_t value) {
    fixtures::Tiff t = fixtures::Tiff::grey(4, 4);
    t.find(tag)->value = value;
    return t.bytes();
  };
  fixtures::Tiff hugeCount = fixtures::Tiff::grey(4, 4);
  Bytes hugeCountBytes = hugeCount.bytes();
  hugeCountBytes[8] = 0xFF;  // 65535 directory entries in a file of a few dozen bytes
  hugeCountBytes[9] = 0xFF;
  Bytes tiffDirOutside = fixtures::Tiff::grey(4, 4).bytes();
  // Offset 4 holds where the first directory lies, here far beyond the file's end.
  fixtures::set32(tiffDirOutside, 4, 0x7FFFFFF0);

  struct Case {
    const char* name;
    Kind kind;
    Bytes bytes;
    ErrorCode code;
  };
  // Mislabelled files must give NotThisKind, and truncated or inconsistent ones Damaged. A merely
  // large announcement gives TooManyPixels, and an unknown depth Unsupported.
  const Case cases[] = {
      {"a .jpg holding text", Kind::Jpeg, text("Dear applicant, please find attached"), ErrorCode::NotThisKind},
      {"an empty .png", Kind::Png, {}, ErrorCode::NotThisKind},
      {"a PNG under .tif", Kind::Tiff, photoPng, ErrorCode::NotThisKind},
      {"a TIFF under .bmp", Kind::Bitmap, photoTiff, ErrorCode::NotThisKind},
      {"a JPEG cut in half", Kind::Jpeg, cut(photoJpeg, photoJpeg.size() / 2), ErrorCode::Damaged},
      {"a JPEG cut before its end marker", Kind::Jpeg, cut(photoJpeg, photoJpeg.size() - 2), ErrorCode::Damaged},
      {"a JPEG ended early with an end marker", Kind::Jpeg, jpegEndedEarly, ErrorCode::Damaged},
      {"a JPEG of its header only", Kind::Jpeg, cut(photoJpeg, scan), ErrorCode::Damaged},
      {"a PNG cut in half", Kind::Png, cut(photoPng, photoPng.size() / 2), ErrorCode::Damaged},
      {"a PNG without its end chunk", Kind::Png, cut(photoPng, photoPng.size() - 12), ErrorCode::Damaged},
      {"a PNG of its header only", Kind::Png, pngHeaderOnly(10, 10), ErrorCode::Damaged},
      {"a TIFF cut in half", Kind::Tiff, cut(photoTiff, photoTiff.size() / 2), ErrorCode::Damaged},
      {"a TIFF whose strip lies outside the file", Kind::Tiff, tiffWith(273, 0x7FFFFF00), ErrorCode::Damaged},
      {"a TIFF of width 0", Kind::Tiff, tiffWith(256, 0), ErrorCode::Damaged},
      {"a TIFF with 65535 directory entries", Kind::Tiff, hugeCountBytes, ErrorCode::Damaged},
      {"a TIFF whose directory lies outside the file", Kind::Tiff, tiffDirOutside, ErrorCode::Damaged},
      {"a BMP with the smallest negative height", Kind::Bitmap, bmpWith(22, 0x80000000u), ErrorCode::Damaged},
      {"a BMP of height 0", Kind::Bitmap, bmpWith(22, 0), ErrorCode::Damaged},
      {"a BMP of negative width", Kind::Bitmap, bmpWith(18, uint32_t(-4)), ErrorCode::Damaged},
      {"a BMP of huge height", Kind::Bitmap, bmpWith(22, 0x7FFFFFFF), ErrorCode::TooManyPixels},
      {"a BMP of 4 rows holding 3", Kind::Bitmap, bmpWith(22, 4), ErrorCode::Damaged},
      {"a BMP whose pixels start outside the file", Kind::Bitmap, bmpWith(10, 0xFFFFFF00u), ErrorCode::Damaged},
      {"a BMP with a 2 GB header", Kind::Bitmap, bmpWith(14, 0x7FFFFFFF), ErrorCode::Damaged},
      {"a BMP of 7 bits a pixel", Kind::Bitmap, [&] { Bytes b = goodBmp; b[28] = 7; return b; }(), ErrorCode::Unsupported},
      {"a run-length BMP without its end", Kind::Bitmap, rleNoEnd.bytes(), ErrorCode::Damaged},
      {"a BMP cut in its header", Kind::Bitmap, cut(goodBmp, 20), ErrorCode::Damaged},
  };
  for (const Case& c : cases) {
    // Every case uses the default pixel limit.
    const Outcome o = decodeOutcome(c.kind, c.bytes);
    EXPECT_TRUE(o.failed) << c.name;
    EXPECT_EQ(int(o.code), int(c.code)) << c.name << ": " << o.reason;
    EXPECT_FALSE(o.reason.empty()) << c.name;
  }
}

TEST(BadInput, ReasonsNameTheKind) {
  // The reason depends on both the failure and the kind: not-this-kind for text under .jpg,
  // damaged for a PNG without data or a BMP cut after 19 bytes.
  EXPECT_EQ(decodeOutcome(Kind::Jpeg, text("hello")).reason, "內容不是JPEG圖檔");
  EXPECT_EQ(decodeOutcome(Kind::Png, pngHeaderOnly(10, 10)).reason, "PNG圖檔已損壞或不完整");
  EXPECT_EQ(decodeOutcome(Kind::Bitmap, text("BMxxxxxxxxxxxxxxxx\x07")).reason, "BMP圖檔已損壞或不完整");
}

TEST(BadInput, AnnouncedSizeIsRefusedBeforeAnyPixelIsRead) {
  const Bytes jpeg = encode(Kind::Jpeg, fixtures::photo(16, 16));
  fixtures::Bmp bmp;
  Bytes bigBmp = bmp.bytes();
  // Sets the bitmap's width at offset 18 and its height at 22, both to 20000.
  fixtures::set32(bigBmp, 18, 20000);
  fixtures::set32(bigBmp, 22, 20000);
  fixtures::Tiff tiff = fixtures::Tiff::grey(4, 4);
  tiff.find(256)->value = 20000;
  tiff.find(257)->value = 20000;
  struct Case {
    const char* name;
    Kind kind;
    Bytes bytes;
  };
  const Case cases[] = {
      {"JPEG", Kind::Jpeg, jpegAnnouncing(jpeg, 20000, 20000)},
      {"PNG", Kind::Png, pngHeaderOnly(20000, 20000)},
      {"TIFF", Kind::Tiff, tiff.bytes()},
      {"BMP", Kind::Bitmap, bigBmp},
  };
  // 20000 x 20000 = 400 million pixels, over the default limit of 120 million.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Probing reads only headers, yet must raise the same TooManyPixels error, with the announced
    // width and height, as full decoding.
    for (bool probing : {true, false}) {
      try {
        if (probing)
          probe(c.kind, c.bytes);
        else
          decode(c.kind, c.bytes);
        ADD_FAILURE() << "accepted";
      } catch (const ImageError& e) {
        EXPECT_EQ(e.code(), ErrorCode::TooManyPixels) << e.what();
        EXPECT_EQ(e.announcedWidth, 20000u);
        EXPECT_EQ(e.announcedHeight, 20000u);
        // The message must carry both announced numbers.
        EXPECT_NE(std::string(e.what()).find("20000 x 高 20000"), std::string::npos) << e.what();
      }
    }
  }
}

// The limit is inclusive. 30 x 20 = 600 pixels decode with a limit of 600 and fail with 599, and
// the 4 x 3 bitmap likewise passes at 12 and fails at 11.
TEST(BadInput, PixelLimitHoldsAtTheExactCount) {
  const Bytes png = encode(Kind::Png, fixtures::photo(30, 20));
  EXPECT_FALSE(decodeOutcome(Kind::Png, png, 600).failed);
  EXPECT_EQ(decodeOutcome(Kind::Png, png, 599).code, ErrorCode::TooManyPixels);
  fixtures::Bmp bmp;  // 4 x 3
  EXPECT_FALSE(decodeOutcome(Kind::Bitmap, bmp.bytes(), 12).failed);
  EXPECT_EQ(decodeOutcome(Kind::Bitmap, bmp.bytes(), 11).code, ErrorCode::TooManyPixels);
}

TEST(BadInput, TiffStripClaimingFourGigabytesIsReadForWhatThePictureNeeds) {
  fixtures::Tiff t = fixtures::Tiff::grey(4, 4);
  // The strip byte count says 0xFFFFFFFF, yet decoding must still succeed from the 16 bytes a 4 x
  // 4 grey picture needs.
  t.find(279)->value = 0xFFFFFFFF;
  const Image img = decode(Kind::Tiff, t.bytes());
  // Pixel (3, 3) is byte 15, written as 15 * 37 = 555, which wraps to 43 in a byte.
  EXPECT_EQ(img.row(3)[3], uint8_t(15 * 37));
}

TEST(BadInput, TiffDirectoryLoopEndsThePageCount) {
  fixtures::Tiff t = fixtures::Tiff::grey(4, 4);
  t.nextIfd = 8;  // the directory names itself as the next one
  const Bytes b = t.bytes();
  // The loop is caught: one page is counted and the picture still decodes, with pixel (1, 1) being
  // byte 5, which is 185.
  EXPECT_EQ(probe(Kind::Tiff, b).pages, 1);
  const Image img = decode(Kind::Tiff, b);
  EXPECT_EQ(img.width, 4);
  EXPECT_EQ(img.row(1)[1], uint8_t(5 * 37));
}
