#pragma once
// Pictures in memory, and the one error the picture codecs raise.
//
// An Image is a plain pixel buffer: rows top to bottom without padding, one to four bytes a
// pixel by its PixelFormat. It also remembers what the file it came from said about itself
// (bits per pixel, two colours only, the TIFF compression), so that a picture written again
// keeps its character: a black-and-white scan stays black-and-white and keeps its fax
// compression, a 256-colour bitmap can be told from a true-colour one.
//
// Every size that reaches an allocation is checked first: no image of more than the given
// number of pixels is ever allocated, and the check is made in 64 bits.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace image {

using Bytes = std::vector<uint8_t>;

// The picture kinds the program reads (all four) and writes (JPEG, PNG, TIFF).
enum class Kind { Bitmap, Jpeg, Png, Tiff };
// "BMP", "JPEG", "PNG", "TIFF".
const char* kindName(Kind kind);

enum class PixelFormat : uint8_t {
  Gray,       // 1 byte: grey level
  GrayAlpha,  // 2 bytes: grey, alpha (not premultiplied)
  Rgb,        // 3 bytes: red, green, blue
  Rgba,       // 4 bytes: red, green, blue, alpha (not premultiplied)
  Indexed,    // 1 byte: an index into the palette
};
int channels(PixelFormat format);

// The colour classes a picture is known by: two colours, 16 or 256 greys, 16 or 256 colours
// from a palette, or true colour (every pixel its own red, green and blue).
enum class ColorDepth { BlackWhite, Gray16, Gray256, Colors16, Colors256, TrueColor };

struct Color {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The most pixels a picture may have unless the caller says otherwise: 120 million (a
// 108-megapixel camera picture fits; as RGB that is 360 MB).
constexpr uint64_t kDefaultMaxPixels = 120'000'000;

struct Image {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Rgb;
  Bytes pixels;
  std::vector<Color> palette;  // Indexed only; every index in pixels is below its size
  // Gray pixels that are only 0 (black) and 255 (white): a one-bit picture in its file.
  bool bilevel = false;
  // Bits per pixel in the file it came from (1, 4, 8, 16, 24, 32 ...); 0 when made here.
  int sourceBits = 0;
  // The TIFF compression scheme it came with (libtiff's COMPRESSION_ number), 0 for none
  // known. The TIFF writer keeps it where it can.
  int tiffCompression = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  size_t rowBytes() const { return size_t(width) * size_t(channels(format)); }
  uint8_t* row(int y) { return pixels.data() + size_t(y) * rowBytes(); }
  const uint8_t* row(int y) const { return pixels.data() + size_t(y) * rowBytes(); }
  ColorDepth depth() const;
};

// An image of w x h pixels, all bytes 0. Raises ImageError (TooManyPixels) above maxPixels,
// (InvalidArgument) for a side below 1.
Image makeImage(int w, int h, PixelFormat format, uint64_t maxPixels = kDefaultMaxPixels);

// The same picture without a palette: Gray when every palette colour is a grey, else Rgb.
// Other formats come back unchanged.
Image withoutPalette(const Image& src);
// The same picture as Gray or Rgb: a palette expanded, alpha laid over white.
Image opaque(const Image& src);
// The picture turned upright from an EXIF orientation (1 as it is, 2 mirrored, 3 turned
// half round, 4 flipped, 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned
// a quarter anticlockwise); other values leave it as it is.
Image oriented(const Image& src, int exifOrientation);

// What went wrong, for the caller's message.
enum class ErrorCode {
  NotThisKind,    // the bytes do not start like a file of the kind
  Damaged,        // they do, but the file is cut short or its content is corrupt
  Unsupported,    // a valid variant of the kind this program does not read
  TooManyPixels,  // the header announces more pixels than allowed
  EncodeFailed,   // the library could not write the picture
  InvalidArgument,
};

// The error of every operation of this layer. what() is a short Traditional Chinese reason
// (UTF-8); detail() the library's own words, for logs.
class ImageError : public std::runtime_error {
 public:
  ImageError(ErrorCode code, const std::string& reason, std::string detail = {})
      : std::runtime_error(reason), code_(code), detail_(std::move(detail)) {}
  ErrorCode code() const noexcept { return code_; }
  const std::string& detail() const noexcept { return detail_; }
  // Width and height announced, for TooManyPixels.
  uint64_t announcedWidth = 0, announcedHeight = 0;

 private:
  ErrorCode code_;
  std::string detail_;
};

// The standard reasons, so that every codec words them alike.
[[noreturn]] void throwNotThisKind(Kind kind);
[[noreturn]] void throwDamaged(Kind kind, const std::string& detail);
[[noreturn]] void throwUnsupported(Kind kind, const std::string& detail);
[[noreturn]] void throwTooManyPixels(uint64_t w, uint64_t h, uint64_t maxPixels);
// Raises Damaged for a side of 0, TooManyPixels when w x h (computed in 64 bits) is above
// maxPixels or a side does not fit an int.
void checkPixels(Kind kind, uint64_t w, uint64_t h, uint64_t maxPixels);

}  // namespace image
