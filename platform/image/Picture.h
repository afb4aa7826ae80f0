#pragma once
// Reading and writing pictures: JPEG (libjpeg-turbo), PNG (libpng), TIFF (libtiff) and BMP
// (our own reader), all from and to memory.
//
// Every byte is hostile: a file that does not start like its kind, is cut short, or holds
// corrupt data raises ImageError, never exits, never shows a half-grey picture. The sizes a
// header announces are checked before any pixel memory is taken. The libraries' fatal error
// handlers are replaced: each returns to our code, which raises ImageError after the library
// has released what it held.
#include "platform/image/Image.h"

namespace image {

// What a file's header says, read without decoding the pixels.
struct Info {
  int width = 0;
  int height = 0;
  int pages = 1;  // TIFF directories; 1 for the other kinds
  ColorDepth depth = ColorDepth::TrueColor;
};

struct DecodeOptions {
  uint64_t maxPixels = kDefaultMaxPixels;
  // An optimisation that the result's caller does not see except in the picture's size:
  // when set, a decoder that can decode at a reduced size (JPEG, at n/8 for n = 1 .. 8)
  // may deliver a picture smaller than the file's, but never smaller than minWidth x
  // minHeight. The caller scales the result to the size it wants in any case.
  int minWidth = 0;
  int minHeight = 0;
};

struct EncodeOptions {
  int jpegQuality = 80;  // 1 .. 100
};

// The header of a file of the given kind. Raises ImageError (NotThisKind, Damaged,
// Unsupported, TooManyPixels against maxPixels).
Info probe(Kind kind, const uint8_t* data, size_t size, uint64_t maxPixels = kDefaultMaxPixels);
inline Info probe(Kind kind, const Bytes& b, uint64_t maxPixels = kDefaultMaxPixels) {
  return probe(kind, b.data(), b.size(), maxPixels);
}

// The first picture of a file of the given kind (the first page of a TIFF). Raises
// ImageError.
Image decode(Kind kind, const uint8_t* data, size_t size, const DecodeOptions& options = {});
inline Image decode(Kind kind, const Bytes& b, const DecodeOptions& options = {}) {
  return decode(kind, b.data(), b.size(), options);
}

// The picture written in the given kind: JPEG (grey or colour; alpha laid over white;
// quality from options), PNG (its own format, one-bit for black and white), TIFF (its own
// format; the compression it came with where the writer has it: CCITT fax compression for
// black and white when none, LZW otherwise). Bitmap writing is not offered and raises
// InvalidArgument, as does an empty picture; a library failure raises EncodeFailed.
Bytes encode(Kind kind, const Image& img, const EncodeOptions& options = {});

}  // namespace image
