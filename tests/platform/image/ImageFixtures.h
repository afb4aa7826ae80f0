#pragma once
// Picture files made byte by byte for the tests: bitmaps of every header version, depth and
// compression, and minimal TIFF files whose directory entries a test can make hostile.
// These writers share no code with the readers under test.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/Image.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap. pixel(x, y) gives, with y counted from the top: a palette index for 1 to 8 bits,
// else 0xAARRGGBB (written through the masks for 16 and 32 bits, as B, G, R for 24).
struct Bmp {
  int width = 4;
  int height = 3;
  int bpp = 24;
  bool topDown = false;
  uint32_t compression = 0;  // 0 plain, 3 bit fields
  int headerSize = 40;       // 12, 40, 108 or 124
  std::vector<uint32_t> palette;  // 0xRRGGBB
  uint32_t masks[4] = {0, 0, 0, 0};
  std::function<uint32_t(int, int)> pixel = [](int, int) { return 0u; };
  Bytes rle;  // run-length data replacing the pixel rows (compression 1 or 2)

  Bytes bytes() const {
    const size_t stride = ((size_t(width) * size_t(bpp) + 31) / 32) * 4;
    const bool masksAfterHeader = compression == 3 && headerSize == 40;
    const size_t paletteBytes = palette.size() * (headerSize == 12 ? 3 : 4);
    const size_t offset = 14 + size_t(headerSize) + (masksAfterHeader ? 12 : 0) + paletteBytes;
    const size_t data = rle.empty() ? stride * size_t(height) : rle.size();
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    put32(b, uint32_t(offset + data));
    put32(b, 0);
    put32(b, uint32_t(offset));
    put32(b, uint32_t(headerSize));
    if (headerSize == 12) {
      put16(b, uint32_t(width));
      put16(b, uint32_t(height));
      put16(b, 1);
      put16(b, uint32_t(bpp));
    } else {
      put32(b, uint32_t(width));
      put32(b, uint32_t(topDown ? -height : height));
      put16(b, 1);
      put16(b, uint32_t(bpp));
      put32(b, compression);
      put32(b, uint32_t(data));
      put32(b, 2835);
      put32(b, 2835);
      put32(b, uint32_t(palette.size()));
      put32(b, 0);
      if (headerSize > 40) {
        for (uint32_t m : masks) put32(b, m);
        while (b.size() < 14 + size_t(headerSize)) b.push_back(0);
      }
    }
    if (masksAfterHeader)
      for (int i = 0; i < 3; ++i) put32(b, masks[i]);
    for (uint32_t c : palette) {
      b.push_back(uint8_t(c));
      b.push_back(uint8_t(c >> 8));
      b.push_back(uint8_t(c >> 16));
      if (headerSize != 12) b.push_back(0);
    }
    if (!rle.empty()) {
      b.insert(b.end(), rle.begin(), rle.end());
      return b;
    }
    for (int r = 0; r < height; ++r) {
      const int y = topDown ? r : height - 1 - r;
      Bytes row(stride, 0);
      for (int x = 0; x < width; ++x) {
        const uint32_t v = pixel(x, y);
        switch (bpp) {
          case 1: row[size_t(x) / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
          case 4: row[size_t(x) / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
          case 8: row[size_t(x)] = uint8_t(v); break;
          case 24:
            row[3 * size_t(x)] = uint8_t(v);
            row[3 * size_t(x) + 1] = uint8_t(v >> 8);
            row[3 * size_t(x) + 2] = uint8_t(v >> 16);
            break;
          case 16:
          case 32: {
            // Through the masks (the plain layouts' masks when none are given).
            uint32_t m[4] = {masks[0], masks[1], masks[2], masks[3]};
            if (!m[0]) {
              m[0] = bpp == 16 ? 0x7C00 : 0xFF0000;
              m[1] = bpp == 16 ? 0x03E0 : 0x00FF00;
              m[2] = bpp == 16 ? 0x001F : 0x0000FF;
            }
            const uint32_t comp[4] = {(v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24};
            uint32_t word = 0;
            for (int c = 0; c < 4; ++c) {
              if (!m[c]) continue;
              int shift = 0;
              while (!((m[c] >> shift) & 1)) ++shift;
              const uint32_t max = m[c] >> shift;
              word |= ((comp[c] * max + 127) / 255) << shift;
            }
            for (int i = 0; i < bpp / 8; ++i) row[size_t(x) * size_t(bpp / 8) + size_t(i)] = uint8_t(word >> (8 * i));
            break;
          }
        }
      }
      b.insert(b.end(), row.begin(), row.end());
    }
    return b;
  }
};

// A little-endian TIFF of one strip, uncompressed 8-bit grey (or what the entries say), with
// its directory at offset 8 and the pixels after it. Tests change entries to make it hostile.
struct Tiff {
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  std::vector<Entry> entries;
  Bytes pixels;
  uint32_t nextIfd = 0;

  static Tiff grey(uint32_t w, uint32_t h) {
    Tiff t;
    t.pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = uint8_t(i * 37);
    t.entries = {{256, 4, 1, w},   {257, 4, 1, h},   {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                 {273, 4, 1, 0},   {277, 3, 1, 1},   {278, 4, 1, h}, {279, 4, 1, uint32_t(w * h)}};
    return t;
  }
  Entry* find(uint16_t tag) {
    for (Entry& e : entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
  // Where the pixels start: after the header and the directory.
  uint32_t pixelOffset() const { return uint32_t(8 + 2 + 12 * entries.size() + 4); }

  Bytes bytes() {
    if (Entry* strip = find(273); strip && strip->value == 0) strip->value = pixelOffset();
    Bytes b = {'I', 'I', 42, 0};
    put32(b, 8);
    put16(b, uint32_t(entries.size()));
    for (const Entry& e : entries) {
      put16(b, e.tag);
      put16(b, e.type);
      put32(b, e.count);
      if (e.type == 3 && e.count == 1) {
        put16(b, e.value);
        put16(b, 0);
      } else {
        put32(b, e.value);
      }
    }
    put32(b, nextIfd);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  }
};

// A picture with smooth colour gradients and fine texture, the kind of content a camera gives:
// it compresses like a photograph rather than like flat colour. noise (0 .. 255) adds grain,
// which makes JPEG files larger.
inline image::Image photo(int w, int h, int noise = 24, uint32_t seed = 1) {
  image::Image img = image::makeImage(w, h, image::PixelFormat::Rgb);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      const int grain = noise ? int((s >> 24) % uint32_t(noise + 1)) - noise / 2 : 0;
      const int r = 255 * x / w + grain, g = 255 * y / h + grain, b = 128 + ((x / 7 + y / 5) % 64) + grain;
      p[3 * x] = uint8_t(std::clamp(r, 0, 255));
      p[3 * x + 1] = uint8_t(std::clamp(g, 0, 255));
      p[3 * x + 2] = uint8_t(std::clamp(b, 0, 255));
    }
  }
  return img;
}

// Colour noise in square blocks of blk pixels: halving keeps it noisy while blk > 1, so a
// JPEG of it stays large through more than one halving.
inline image::Image blockNoise(int w, int h, int blk) {
  image::Image img = image::makeImage(w, h, image::PixelFormat::Rgb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = (uint32_t(y / blk) * 7919u + uint32_t(x / blk) * 104729u) * 2654435761u;
      uint8_t* p = img.row(y) + 3 * x;
      p[0] = uint8_t(v >> 24);
      p[1] = uint8_t(v >> 16);
      p[2] = uint8_t(v >> 8);
    }
  return img;
}

// A JPEG grown to exactly `size` bytes by comment segments after its start marker.
inline Bytes padJpeg(const Bytes& jpeg, size_t size) {
  if (size < jpeg.size() + 4) return jpeg;
  size_t pad = size - jpeg.size();
  Bytes comments;
  while (pad > 0) {
    // Each segment: FF FE, a length of 2 + payload (at most 65535), the payload. The last
    // ones share what is left so that none is shorter than its own 4 bytes.
    size_t segment = std::min<size_t>(pad, 65537);
    if (pad - segment != 0 && pad - segment < 4) segment -= 4;
    comments.insert(comments.end(), {0xFF, 0xFE, uint8_t((segment - 2) >> 8), uint8_t(segment - 2)});
    comments.insert(comments.end(), segment - 4, uint8_t('x'));
    pad -= segment;
  }
  Bytes out = {jpeg[0], jpeg[1]};
  out.insert(out.end(), comments.begin(), comments.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// A JPEG with an EXIF block after its start marker holding one tag: the orientation.
inline Bytes withExifOrientation(const Bytes& jpeg, uint16_t orientation) {
  Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
  put32(exif, 8);      // the first directory
  put16(exif, 1);      // one entry
  put16(exif, 0x0112);  // orientation
  put16(exif, 3);      // SHORT
  put32(exif, 1);
  put16(exif, orientation);
  put16(exif, 0);
  put32(exif, 0);  // no next directory
  const size_t length = exif.size() + 2;
  Bytes out = {jpeg[0], jpeg[1], 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace fixtures
