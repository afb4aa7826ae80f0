/*
 * Implements the shared helpers: names and channel counts, the depth class of an Image, the
 * guarded allocation every codec goes through, and three conversions that each return a new Image
 * and leave their input as it was. makeImage refuses a side below 1 and a product above maxPixels
 * before it sizes the buffer. The conversions pass UINT64_MAX because their input already holds
 * that many pixels. The throw helpers word every codec's errors alike and keep the codec's own
 * words as the detail.
 */
#include "platform/image/Image.h"

#include <climits>
#include <cstring>

namespace image {

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Bitmap: return "BMP";
    case Kind::Jpeg: return "JPEG";
    case Kind::Png: return "PNG";
    case Kind::Tiff: return "TIFF";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

int channels(PixelFormat format) {
  switch (format) {
    case PixelFormat::Gray: return 1;
    case PixelFormat::GrayAlpha: return 2;
    case PixelFormat::Rgb: return 3;
    case PixelFormat::Rgba: return 4;
    case PixelFormat::Indexed: return 1;
  }
  return 1;
}

// The file's bit depth decides first: a 4-bit grey source is Gray16 even though it is stored one
// byte a pixel. Only an Image made here (sourceBits 0) falls back to Gray256, or for Indexed to
// the palette's size, so a 5-entry palette gives Colors16.
ColorDepth Image::depth() const {
  switch (format) {
    case PixelFormat::Gray:
    case PixelFormat::GrayAlpha:
      if (bilevel) return ColorDepth::BlackWhite;
      return sourceBits > 0 && sourceBits <= 4 ? ColorDepth::Gray16 : ColorDepth::Gray256;
    case PixelFormat::Indexed:
      if (sourceBits > 0) return sourceBits <= 4 ? ColorDepth::Colors16 : ColorDepth::Colors256;
      return palette.size() <= 16 ? ColorDepth::Colors16 : ColorDepth::Colors256;
    case PixelFormat::Rgb:
    case PixelFormat::Rgba:
      return ColorDepth::TrueColor;
  }
  return ColorDepth::TrueColor;
}

void throwTooManyPixels(uint64_t w, uint64_t h, uint64_t maxPixels) {
  // The announced sides travel with the error, so a caller can report the size without parsing the
  // message.
  ImageError e(ErrorCode::TooManyPixels, "圖檔像素過多(寬 " + std::to_string(w) + " x 高 " + std::to_string(h) +
                                             "),最多可處理 " + std::to_string(maxPixels) + " 像素");
  e.announcedWidth = w;
  e.announcedHeight = h;
  throw e;
}

void checkPixels(Kind kind, uint64_t w, uint64_t h, uint64_t maxPixels) {
  // A zero side is tested first and raised as Damaged, not TooManyPixels.
  if (w == 0 || h == 0) throwDamaged(kind, "zero width or height");
  // Each side is checked against INT_MAX first, so the product cannot overflow.
  if (w > uint64_t(INT_MAX) || h > uint64_t(INT_MAX) || w * h > maxPixels) throwTooManyPixels(w, h, maxPixels);
}

Image makeImage(int w, int h, PixelFormat format, uint64_t maxPixels) {
  if (w < 1 || h < 1) throw ImageError(ErrorCode::InvalidArgument, "圖檔的寬或高不是正數");
  if (uint64_t(w) * uint64_t(h) > maxPixels) throwTooManyPixels(uint64_t(w), uint64_t(h), maxPixels);
  Image img;
  img.width = w;
  img.height = h;
  img.format = format;
  // Every byte starts at 0: for Indexed that is palette entry 0, and for Rgba it is fully
  // transparent black.
  img.pixels.assign(img.rowBytes() * size_t(h), 0);
  return img;
}

namespace {

bool allGrey(const std::vector<Color>& palette) {
  for (const Color& c : palette)
    if (c.r != c.g || c.g != c.b) return false;
  return true;
}

// Colour over white: c * a + 255 * (255 - a), rounded.
inline uint8_t overWhite(uint8_t c, uint8_t a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); }

}  // namespace

Image withoutPalette(const Image& src) {
  if (src.format != PixelFormat::Indexed) return src;
  const bool grey = allGrey(src.palette);
  Image out = makeImage(src.width, src.height, grey ? PixelFormat::Gray : PixelFormat::Rgb, UINT64_MAX);
  out.sourceBits = src.sourceBits;
  out.tiffCompression = src.tiffCompression;
  const size_t n = size_t(src.width) * size_t(src.height);
  const uint8_t* in = src.pixels.data();
  uint8_t* o = out.pixels.data();
  const Color black;
  for (size_t i = 0; i < n; ++i) {
    // An index past the palette shows black instead of reading beyond it.
    const Color& c = in[i] < src.palette.size() ? src.palette[in[i]] : black;
    if (grey) {
      o[i] = c.r;
    } else {
      o[3 * i] = c.r;
      o[3 * i + 1] = c.g;
      o[3 * i + 2] = c.b;
    }
  }
  if (grey) {
    bool two = true;
    // Bilevel is judged from the palette, not the pixels: a grey palette of {0, 255} marks the
    // result bilevel even if one entry is unused, and any middle grey clears it.
    for (const Color& c : src.palette) two = two && (c.r == 0 || c.r == 255);
    out.bilevel = two;
  }
  return out;
}

Image opaque(const Image& src) {
  switch (src.format) {
    case PixelFormat::Gray:
    case PixelFormat::Rgb:
      return src;
    case PixelFormat::Indexed:
      return withoutPalette(src);
    case PixelFormat::GrayAlpha:
    case PixelFormat::Rgba: break;
  }
  // Only the alpha formats reach here; each pixel is blended over white and its alpha dropped.
  const bool grey = src.format == PixelFormat::GrayAlpha;
  Image out = makeImage(src.width, src.height, grey ? PixelFormat::Gray : PixelFormat::Rgb, UINT64_MAX);
  out.sourceBits = src.sourceBits;
  out.tiffCompression = src.tiffCompression;
  const size_t n = size_t(src.width) * size_t(src.height);
  const uint8_t* in = src.pixels.data();
  uint8_t* o = out.pixels.data();
  if (grey) {
    // For black at half coverage (c 0, a 128): (0 + 255 * 127 + 127) / 255 = 127. An alpha of 255
    // gives c back exactly, and an alpha of 0 gives 255.
    for (size_t i = 0; i < n; ++i) o[i] = overWhite(in[2 * i], in[2 * i + 1]);
  } else {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t a = in[4 * i + 3];
      o[3 * i] = overWhite(in[4 * i], a);
      o[3 * i + 1] = overWhite(in[4 * i + 1], a);
      o[3 * i + 2] = overWhite(in[4 * i + 2], a);
    }
  }
  return out;
}

Image oriented(const Image& src, int o) {
  if (o < 2 || o > 8) return src;
  const bool turn = o >= 5;
  const int w = src.width, h = src.height;
  // Orientations 5 to 8 swap the sides, so a 3 x 2 picture comes out 2 x 3; the palette and the
  // source facts are copied unchanged.
  Image out = makeImage(turn ? h : w, turn ? w : h, src.format, UINT64_MAX);
  out.palette = src.palette;
  out.bilevel = src.bilevel;
  out.sourceBits = src.sourceBits;
  out.tiffCompression = src.tiffCompression;
  const size_t ch = size_t(channels(src.format));
  for (int v = 0; v < out.height; ++v) {
    uint8_t* dst = out.row(v);
    for (int u = 0; u < out.width; ++u) {
      int x = u, y = v;  // the stored pixel shown at (u, v)
      switch (o) {
        case 2: x = w - 1 - u; break;
        case 3: x = w - 1 - u; y = h - 1 - v; break;
        case 4: y = h - 1 - v; break;
        case 5: x = v; y = u; break;
        // For orientation 6 with w 3 and h 2, output (0, 0) reads stored (0, 1), the bottom-left
        // pixel. The left column, read bottom up, becomes the top row: a quarter turn clockwise.
        case 6: x = v; y = h - 1 - u; break;
        case 7: x = w - 1 - v; y = h - 1 - u; break;
        case 8: x = w - 1 - v; y = u; break;
      }
      std::memcpy(dst + size_t(u) * ch, src.row(y) + size_t(x) * ch, ch);
    }
  }
  return out;
}

void throwNotThisKind(Kind kind) {
  throw ImageError(ErrorCode::NotThisKind, std::string("內容不是") + kindName(kind) + "圖檔");
}

// Damaged and Unsupported keep the codec's detail apart from the short reason; NotThisKind carries
// none.
void throwDamaged(Kind kind, const std::string& detail) {
  throw ImageError(ErrorCode::Damaged, std::string(kindName(kind)) + "圖檔已損壞或不完整", detail);
}

void throwUnsupported(Kind kind, const std::string& detail) {
  throw ImageError(ErrorCode::Unsupported, std::string("不支援此種") + kindName(kind) + "圖檔", detail);
}

}  // namespace image
