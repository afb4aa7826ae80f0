// The bitmap reader. Header versions: the 12-byte core header, the 16 to 64-byte second
// version of the other desktop's header, and the 40, 52, 56, 108 and 124-byte info headers.
// 1, 4 and 8 bits a pixel from a palette (plain or run-length encoded), 16 and 32 bits with
// or without bit masks, 24 bits. Embedded JPEG or PNG data is not read.
//
// Every offset and length taken from the file is checked against the bytes at hand before
// it is used, in 64 bits; the pixel count is checked before memory is taken.
#include <climits>
#include <cstring>

#include "platform/image/Codecs_p.h"

namespace image::detail {
namespace {

constexpr Kind kBmp = Kind::Bitmap;

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5, BI_ALPHABITFIELDS = 6 };

constexpr size_t kFileHeader = 14;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Header {
  uint64_t dataOffset = 0;
  uint32_t headerSize = 0;
  uint64_t width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = BI_RGB;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint64_t paletteOffset = 0;
  int paletteEntry = 4;  // bytes a palette entry: 3 in the core header, else 4
  uint64_t paletteCount = 0;
};

Header readHeader(const uint8_t* d, size_t size, uint64_t maxPixels) {
  if (size < 2 || d[0] != 'B' || d[1] != 'M') throwNotThisKind(kBmp);
  if (size < kFileHeader + 4) throwDamaged(kBmp, "file header cut short");
  Header h;
  h.dataOffset = u32(d + 10);
  h.headerSize = u32(d + 14);
  const uint8_t* ih = d + kFileHeader;
  if (h.headerSize < 12 || (h.headerSize > 12 && h.headerSize < 16) || h.headerSize > 1024)
    throwDamaged(kBmp, "bad info header size");
  if (kFileHeader + uint64_t(h.headerSize) > size) throwDamaged(kBmp, "info header cut short");

  int64_t width = 0, height = 0;
  bool os2v2 = false;
  if (h.headerSize == 12) {
    width = u16(ih + 4);
    height = u16(ih + 6);
    h.bpp = u16(ih + 10);
    h.paletteEntry = 3;
  } else {
    width = int32_t(u32(ih + 4));
    height = int32_t(u32(ih + 8));
    h.bpp = u16(ih + 14);
    h.compression = h.headerSize >= 20 ? u32(ih + 16) : BI_RGB;
    h.paletteCount = h.headerSize >= 36 ? u32(ih + 32) : 0;
    os2v2 = h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize < 108;
  }
  uint64_t afterHeader = kFileHeader + h.headerSize;
  if (os2v2 && h.compression > BI_RLE4) throwUnsupported(kBmp, "compression of the second header version");
  if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
    const int n = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (h.headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = u32(ih + 40 + 4 * i);
      if (h.headerSize >= 56) h.masks[3] = u32(ih + 52);
    } else {
      // The masks follow a 40-byte header.
      if (afterHeader + 4u * n > size) throwDamaged(kBmp, "bit masks cut short");
      for (int i = 0; i < n; ++i) h.masks[i] = u32(d + afterHeader + 4 * i);
      afterHeader += 4u * n;
    }
  } else if (h.headerSize >= 56 && (h.bpp == 16 || h.bpp == 32) && h.compression == BI_RGB) {
    // A version 4 or 5 header holds masks even without bit-field compression; they do not
    // apply then, but an alpha mask there says the fourth byte is alpha.
    h.masks[3] = u32(ih + 52);
  }
  h.paletteOffset = afterHeader;

  switch (h.compression) {
    case BI_RGB:
      if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        throwUnsupported(kBmp, "bits per pixel " + std::to_string(h.bpp));
      break;
    case BI_RLE8:
      if (h.bpp != 8) throwDamaged(kBmp, "RLE8 needs 8 bits per pixel");
      break;
    case BI_RLE4:
      if (h.bpp != 4) throwDamaged(kBmp, "RLE4 needs 4 bits per pixel");
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (h.bpp != 16 && h.bpp != 32) throwDamaged(kBmp, "bit fields need 16 or 32 bits per pixel");
      break;
    case BI_JPEG:
    case BI_PNG:
      throwUnsupported(kBmp, "embedded JPEG or PNG data");
    default:
      throwDamaged(kBmp, "unknown compression " + std::to_string(h.compression));
  }

  if (width <= 0) throwDamaged(kBmp, "width not positive");
  if (height == 0) throwDamaged(kBmp, "height zero");
  // A negative height means rows top to bottom; INT32_MIN has no positive counterpart.
  if (height == INT32_MIN) throwDamaged(kBmp, "height out of range");
  h.topDown = height < 0;
  if (h.topDown && (h.compression == BI_RLE8 || h.compression == BI_RLE4))
    throwDamaged(kBmp, "run-length data must run bottom up");
  h.width = uint64_t(width);
  h.height = uint64_t(h.topDown ? -height : height);
  checkPixels(kBmp, h.width, h.height, maxPixels);

  if (h.bpp <= 8) {
    const uint64_t full = uint64_t(1) << h.bpp;
    if (h.paletteCount == 0 || h.paletteCount > full) h.paletteCount = full;
    // A palette may not run into the pixels; keep the entries that are there.
    const uint64_t end = h.dataOffset > h.paletteOffset && h.dataOffset <= size ? h.dataOffset : size;
    const uint64_t fits = end > h.paletteOffset ? (end - h.paletteOffset) / uint64_t(h.paletteEntry) : 0;
    if (fits < h.paletteCount) h.paletteCount = fits;
    if (h.paletteCount == 0) throwDamaged(kBmp, "palette missing");
  }
  if (h.dataOffset < h.paletteOffset || h.dataOffset >= size) throwDamaged(kBmp, "pixel data offset out of the file");
  return h;
}

ColorDepth depthOf(const Header& h) {
  if (h.bpp >= 16) return ColorDepth::TrueColor;
  if (h.bpp == 1) return ColorDepth::BlackWhite;
  return h.bpp <= 4 ? ColorDepth::Colors16 : ColorDepth::Colors256;
}

// One colour channel under a bit mask, scaled to 0 .. 255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1u)) ++shift;
    max = m >> shift;
  }
  uint8_t operator()(uint32_t v, uint8_t absent) const {
    if (!mask) return absent;
    return uint8_t((uint64_t((v & mask) >> shift) * 255u + max / 2) / max);
  }
};

// Expands palette indexes to 8 bits per pixel; unpaletted bits go through the masks.
void readUncompressed(const Header& h, const uint8_t* d, size_t size, Image& img) {
  const uint64_t w = h.width;
  const uint64_t stride = ((w * uint64_t(h.bpp) + 31) / 32) * 4;
  const uint64_t lastRow = (w * uint64_t(h.bpp) + 7) / 8;
  // The final row's padding may be missing; its pixels may not.
  if (h.dataOffset + stride * (h.height - 1) + lastRow > size) throwDamaged(kBmp, "pixel data cut short");

  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  if (h.compression == BI_RGB && h.bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (h.compression == BI_RGB && h.bpp == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
  const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  const int ch = channels(img.format);

  for (uint64_t y = 0; y < h.height; ++y) {
    const uint8_t* src = d + h.dataOffset + stride * y;
    uint8_t* dst = img.row(int(h.topDown ? y : h.height - 1 - y));
    switch (h.bpp) {
      case 1:
        for (uint64_t x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1u;
        break;
      case 4:
        for (uint64_t x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case 8:
        std::memcpy(dst, src, w);
        break;
      case 24:
        for (uint64_t x = 0; x < w; ++x) {
          dst[3 * x] = src[3 * x + 2];
          dst[3 * x + 1] = src[3 * x + 1];
          dst[3 * x + 2] = src[3 * x];
        }
        break;
      case 16:
      case 32:
        for (uint64_t x = 0; x < w; ++x) {
          const uint32_t v = h.bpp == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
          uint8_t* p = dst + ch * x;
          p[0] = r(v, 0);
          p[1] = g(v, 0);
          p[2] = b(v, 0);
          if (ch == 4) p[3] = a(v, 255);
        }
        break;
      default:
        throwUnsupported(kBmp, "bits per pixel");
    }
  }
}

// Run-length data (bottom up): runs, end of line, end of picture, jumps and literal runs.
// Pixels that fall outside the picture are dropped; data that ends before the end-of-picture
// code is a cut-short file.
void readRunLength(const Header& h, const uint8_t* d, size_t size, Image& img) {
  const bool four = h.compression == BI_RLE4;
  const uint8_t* p = d + h.dataOffset;
  const uint8_t* end = d + size;
  uint64_t x = 0, y = 0;
  auto put = [&](uint8_t index) {
    if (x < h.width && y < h.height) img.row(int(h.height - 1 - y))[x] = index;
    ++x;
  };
  for (;;) {
    if (end - p < 2) throwDamaged(kBmp, "run-length data cut short");
    const uint8_t count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // jump right and up
      if (end - p < 2) throwDamaged(kBmp, "run-length data cut short");
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // literal run, padded to a 16-bit boundary
      const size_t bytes = four ? (value + 1u) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (size_t(end - p) < padded) throwDamaged(kBmp, "run-length data cut short");
      for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
      p += padded;
    }
    if (y >= h.height) return;  // past the top: nothing more can show
  }
}

}  // namespace

Info probeBmp(const uint8_t* data, size_t size, uint64_t maxPixels) {
  const Header h = readHeader(data, size, maxPixels);
  Info info;
  info.width = int(h.width);
  info.height = int(h.height);
  info.depth = depthOf(h);
  return info;
}

Image decodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options) {
  const Header h = readHeader(data, size, options.maxPixels);
  PixelFormat format = PixelFormat::Indexed;
  if (h.bpp == 24) format = PixelFormat::Rgb;
  if (h.bpp == 16 || h.bpp == 32) format = h.masks[3] ? PixelFormat::Rgba : PixelFormat::Rgb;
  Image img = makeImage(int(h.width), int(h.height), format, options.maxPixels);
  img.sourceBits = h.bpp;
  if (format == PixelFormat::Indexed) {
    // Indexes beyond a short palette show black, as the missing entries would.
    img.palette.assign(size_t(1) << h.bpp, Color{});
    for (uint64_t i = 0; i < h.paletteCount; ++i) {
      const uint8_t* e = data + h.paletteOffset + i * uint64_t(h.paletteEntry);
      img.palette[i] = Color{e[2], e[1], e[0]};
    }
  }
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4)
    readRunLength(h, data, size, img);
  else
    readUncompressed(h, data, size, img);

  if (format == PixelFormat::Rgba) {
    // Many writers leave the alpha bytes 0 although nothing is meant to be transparent.
    bool anyVisible = false;
    for (size_t i = 3; i < img.pixels.size() && !anyVisible; i += 4) anyVisible = img.pixels[i] != 0;
    if (!anyVisible)
      for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  }
  if (format == PixelFormat::Indexed) {
    bool grey = true;
    for (const Color& c : img.palette) grey = grey && c.r == c.g && c.g == c.b;
    if (grey) {
      Image g = withoutPalette(img);
      g.sourceBits = h.bpp;
      return g;
    }
  }
  return img;
}

}  // namespace image::detail
