// PNG through libpng.
//
// libpng reports fatal errors through its error function, which must not return; ours
// stores the message and jumps (longjmp, png_jmpbuf) back into the function that made the
// library calls. That function holds no object with a destructor, and the library state is
// released by the caller's guard before the error is raised. Reading past the end of the
// data is such an error, so a file cut short never gives a half-filled picture.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include <png.h>

#include "platform/image/Codecs_p.h"

namespace image::detail {
namespace {

constexpr Kind kPng = Kind::Png;
// Length of the PNG signature that png_sig_cmp compares. A buffer shorter than this is never taken
// as PNG.
constexpr size_t kSignature = 8;

struct ErrorState {
  // onError fills this. The array starts zeroed and strncpy is given one byte less than its size,
  // so the message is cut to 255 bytes and still ends in a zero.
  char message[256] = {0};
};

void onError(png_structp png, png_const_charp msg) {
  auto* e = static_cast<ErrorState*>(png_get_error_ptr(png));
  if (e) {
    std::strncpy(e->message, msg ? msg : "", sizeof e->message - 1);
  }
  // png_longjmp does not return. Control goes back to the setjmp in runRead or runWrite, which
  // then returns false.
  png_longjmp(png, 1);
}
// Warnings are dropped, so only fatal errors reach the caller.
void onWarning(png_structp, png_const_charp) {}

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void readData(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  // The test is written as n > size - pos so it cannot overflow. For example, with size 100, pos
  // 90 and n 16, the check is 16 > 10, which becomes a library error instead of a short copy.
  if (n > s->size - s->pos) png_error(png, "file cut short");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

// Everything runRead produces is held here, outside the frame that calls setjmp. rows holds one
// pointer for each picture row, pointing into image's pixels.
struct ReadJob {
  Source source;
  uint64_t maxPixels;
  bool headerOnly;
  Info info;
  Image image;
  // Set when the header announces more than maxPixels. runRead then returns normally, and readJob
  // raises the error once the library state is released.
  bool tooMany = false;
  uint64_t w = 0, h = 0;
  std::vector<png_bytep> rows;
};

// The library calls of a reading; false after a library error.
bool runRead(png_structp png, png_infop info, ReadJob* job) {
  // A nonzero result means a later library call jumped back here after an error.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &job->source, readData);
  // The library itself refuses sides of more than a million pixels (as invalid data); the
  // pixel count is checked below.
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Bits per pixel as stored; for example, 8-bit RGBA gives 8 x 4 = 32. This value becomes
  // sourceBits.
  const int fileBits = bitDepth * png_get_channels(png, info);
  job->info.width = int(w);
  job->info.height = int(h);
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      job->info.depth = bitDepth == 1 ? ColorDepth::BlackWhite : bitDepth <= 4 ? ColorDepth::Gray16 : ColorDepth::Gray256;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      job->info.depth = bitDepth <= 4 ? ColorDepth::Colors16 : ColorDepth::Colors256;
      break;
    default:
      job->info.depth = ColorDepth::TrueColor;
  }
  // The product is taken in 64 bits, because two sides near a million each would overflow 32 bits.
  if (uint64_t(w) * h > job->maxPixels) {
    job->tooMany = true;
    job->w = w;
    job->h = h;
    return true;
  }
  // probe stops here, with width, height and depth already filled in.
  if (job->headerOnly) return true;

  PixelFormat format;
  // 16-bit samples are cut to 8, so every format chosen below has one byte per sample.
  png_set_strip_16(png);
  // A palette without tRNS stays indexed. With tRNS it is expanded to RGB plus alpha.
  if (colorType == PNG_COLOR_TYPE_PALETTE && !trns) {
    png_set_packing(png);  // one index a byte
    format = PixelFormat::Indexed;
  } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    png_set_tRNS_to_alpha(png);
    format = PixelFormat::Rgba;
  } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    format = (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || trns) ? PixelFormat::GrayAlpha : PixelFormat::Gray;
  } else {
    if (trns) png_set_tRNS_to_alpha(png);
    format = (colorType == PNG_COLOR_TYPE_RGB_ALPHA || trns) ? PixelFormat::Rgba : PixelFormat::Rgb;
  }
  // Lets png_read_image deliver an interlaced file as whole, finished rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms the transforms above give exactly one byte per channel per pixel, which is the row
  // size makeImage allocates.
  if (png_get_rowbytes(png, info) != size_t(w) * size_t(channels(format))) png_error(png, "unexpected row layout");

  job->image = makeImage(int(w), int(h), format, job->maxPixels);
  job->image.sourceBits = fileBits;
  if (format == PixelFormat::Indexed) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &palette, &count) || count <= 0) png_error(png, "palette missing");
    // Indexes beyond the palette show black.
    job->image.palette.assign(size_t(1) << bitDepth, Color{});
    for (int i = 0; i < count && i < int(job->image.palette.size()); ++i)
      job->image.palette[size_t(i)] = Color{palette[i].red, palette[i].green, palette[i].blue};
  }
  job->rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) job->rows[y] = job->image.row(int(y));
  png_read_image(png, job->rows.data());
  // Reads the chunks after the pixel data, so a file cut short there also ends in an error.
  png_read_end(png, nullptr);
  // After expansion to 8 bits, a 1-bit grey file holds only 0 and 255, which is why it is marked
  // bilevel.
  if (format == PixelFormat::Gray && bitDepth == 1) job->image.bilevel = true;
  return true;
}

struct ReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Frees both library structures when the enclosing scope ends, including on the throws after a
  // failed creation.
  ~ReadGuard() { png_destroy_read_struct(&png, &info, nullptr); }
};

ReadJob readJob(const uint8_t* data, size_t size, uint64_t maxPixels, bool headerOnly) {
  // A mismatched signature is reported as NotThisKind, kept apart from damage found later.
  if (size < kSignature || png_sig_cmp(data, 0, kSignature) != 0) throwNotThisKind(kPng);
  // The header chunk comes first; its size is checked before the library reads on (it
  // would otherwise read every chunk before the pixels first).
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
    // These are the big-endian words at offsets 16 and 20: 8 signature bytes, then the chunk's 4
    // length bytes and 4 type bytes, then the width and height.
    const uint64_t w = be32(data + 16), h = be32(data + 20);
    // A zero side is left for the library to reject as damage.
    if (w > 0 && h > 0) checkPixels(kPng, w, h, maxPixels);
  }
  ReadJob job{{data, size, 0}, maxPixels, headerOnly, {}, {}, false, 0, 0, {}};
  ErrorState err;
  bool ok;
  {
    // The block scope makes the guard free the library state before either error below is raised.
    ReadGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    if (!g.png) throw ImageError(ErrorCode::Damaged, "無法讀取PNG圖檔");
    g.info = png_create_info_struct(g.png);
    if (!g.info) throw ImageError(ErrorCode::Damaged, "無法讀取PNG圖檔");
    ok = runRead(g.png, g.info, &job);
  }
  if (!ok) throwDamaged(kPng, err.message);
  // These sizes exceeded maxPixels, so this call raises TooManyPixels, now with the library state
  // released.
  if (job.tooMany) checkPixels(kPng, job.w, job.h, maxPixels);
  return job;
}

// --- writing -------------------------------------------------------------------------------------

// The output buffer grows with realloc inside the library's frames, where no C++ exception
// may pass.
struct Sink {
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  size_t length = 0;
  // The buffer is freed here, so encodePng copies the bytes out before it returns.
  ~Sink() { std::free(buffer); }
};

void writeData(png_structp png, png_bytep in, png_size_t n) {
  auto* s = static_cast<Sink*>(png_get_io_ptr(png));
  // The buffer grows only when n no longer fits. The subtraction form avoids overflow.
  if (n > s->capacity - s->length) {
    // The first allocation is 64 KiB, then it doubles until n fits. For example, with 64 KiB held,
    // 60 KiB used and 10 KiB to add, one doubling gives 128 KiB.
    size_t cap = s->capacity ? s->capacity : 1 << 16;
    while (cap - s->length < n) cap *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(s->buffer, cap));
    // An allocation failure becomes a library error, that is a longjmp, not an exception.
    if (!grown) png_error(png, "out of memory");
    s->buffer = grown;
    s->capacity = cap;
  }
  std::memcpy(s->buffer + s->length, in, n);
  s->length += n;
}
// There is nothing to flush, because every byte is already in memory.
void flushData(png_structp) {}

bool runWrite(png_structp png, png_infop info, const Image* img, const std::vector<png_bytep>* rows, Sink* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, writeData, flushData);
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  switch (img->format) {
    case PixelFormat::Gray:
      colorType = PNG_COLOR_TYPE_GRAY;
      // Written with one bit per sample; encodePng has already reduced these pixels to 0 and 1.
      if (img->bilevel) bitDepth = 1;
      break;
    case PixelFormat::GrayAlpha: colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case PixelFormat::Rgb: colorType = PNG_COLOR_TYPE_RGB; break;
    case PixelFormat::Rgba: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case PixelFormat::Indexed: colorType = PNG_COLOR_TYPE_PALETTE; break;
  }
  png_set_IHDR(png, info, png_uint_32(img->width), png_uint_32(img->height), bitDepth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (img->format == PixelFormat::Indexed) {
    png_color palette[256];
    // The loop stops at 256 entries, the most a PNG palette holds. encodePng rejects larger
    // palettes before this point.
    const int n = int(std::min<size_t>(img->palette.size(), 256));
    for (int i = 0; i < n; ++i) palette[i] = png_color{img->palette[size_t(i)].r, img->palette[size_t(i)].g, img->palette[size_t(i)].b};
    png_set_PLTE(png, info, palette, n);
  }
  png_write_info(png, info);
  // Set after the header, so the library packs the one-byte 0 and 1 samples eight to a byte.
  if (bitDepth < 8) png_set_packing(png);
  png_write_image(png, const_cast<png_bytepp>(rows->data()));
  png_write_end(png, info);
  return true;
}

struct WriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteGuard() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

// headerOnly stops runRead after the header, so no pixel memory is taken.
Info probePng(const uint8_t* data, size_t size, uint64_t maxPixels) { return readJob(data, size, maxPixels, true).info; }

Image decodePng(const uint8_t* data, size_t size, const DecodeOptions& options) {
  // Moves the picture out of the temporary ReadJob instead of copying its pixels.
  return std::move(readJob(data, size, options.maxPixels, false).image);
}

Bytes encodePng(const Image& src) {
  if (src.empty()) throw ImageError(ErrorCode::InvalidArgument, "沒有可寫入的圖像");
  // The palette must hold 1 to 256 entries to fit a PNG palette chunk.
  if (src.format == PixelFormat::Indexed && (src.palette.empty() || src.palette.size() > 256))
    throw ImageError(ErrorCode::InvalidArgument, "調色盤不正確");
  // A one-bit grey picture is written from 0 and 1, one a byte.
  Image bits;
  const Image* img = &src;
  if (src.format == PixelFormat::Gray && src.bilevel) {
    bits = src;
    // The copy is thresholded at 128: 127 becomes 0 and 128 becomes 1. The caller's picture is
    // left unchanged.
    for (uint8_t& p : bits.pixels) p = p >= 128 ? 1 : 0;
    img = &bits;
  }
  // The row pointers are built here, outside runWrite, so that no object with a destructor lives
  // in the frame that calls setjmp.
  std::vector<png_bytep> rows(size_t(img->height));
  for (int y = 0; y < img->height; ++y) rows[size_t(y)] = const_cast<uint8_t*>(img->row(y));
  Sink sink;
  ErrorState err;
  bool ok;
  {
    WriteGuard g;
    g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    if (!g.png) throw ImageError(ErrorCode::EncodeFailed, "無法寫成PNG圖檔");
    g.info = png_create_info_struct(g.png);
    if (!g.info) throw ImageError(ErrorCode::EncodeFailed, "無法寫成PNG圖檔");
    ok = runWrite(g.png, g.info, img, &rows, &sink);
  }
  // The library's stored message is passed along with the error.
  if (!ok) throw ImageError(ErrorCode::EncodeFailed, "無法寫成PNG圖檔", err.message);
  return Bytes(sink.buffer, sink.buffer + sink.length);
}

}  // namespace image::detail
