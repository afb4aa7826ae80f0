// TIFF through libtiff, from and to memory.
//
// libtiff reports errors through a handler and a failing return value; it never exits. Each
// file gets a handler of its own (open options) that keeps the first message; every call's
// result is checked and a failure raised as ImageError once the file is closed.
//
// Reading: pictures stored in strips of 1 to 8-bit grey or palette, or 8-bit grey with alpha,
// RGB and RGBA, are read line by line and keep their character; everything else (tiles,
// YCbCr, JPEG, CMYK, 16 bits, separate planes) goes through the library's RGBA reader. Only the first page is read; the caller asks probe() how
// many there are.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <tiffio.h>

#include "platform/image/Codecs_p.h"

namespace image::detail {
namespace {

constexpr Kind kTiff = Kind::Tiff;
// The largest single allocation libtiff may make for one file (strip and tile buffers): 16
// bytes for each pixel the caller allows (four samples of 32 bits), between 16 and 512 MB.
tmsize_t maxLibraryAlloc(uint64_t maxPixels) {
  constexpr uint64_t kLow = uint64_t(16) << 20, kHigh = uint64_t(512) << 20;
  return tmsize_t(std::clamp(maxPixels > kHigh / 16 ? kHigh : maxPixels * 16, kLow, kHigh));
}

// --- the library -------------------------------------------------------------------------------
// libtiff is loaded when the first TIFF picture is read or written, not with the program: most
// runs see none. The header gives the types and constants; the functions come through here.
struct Library {
#define ORLIM_TIFF_FUNCTIONS(X)                                                                  \
  X(ClientOpenExt) X(Close) X(DefaultStripSize) X(Flush) X(IsTiled) X(NumberOfDirectories)        \
  X(OpenOptionsAlloc) X(OpenOptionsFree) X(OpenOptionsSetErrorHandlerExtR)                         \
  X(OpenOptionsSetMaxSingleMemAlloc) X(OpenOptionsSetWarningHandlerExtR) X(RGBAImageOK)           \
  X(ReadRGBAImageOriented) X(ReadScanline) X(ScanlineSize) X(WriteScanline) X(VGetField)          \
  X(VGetFieldDefaulted) X(VSetField)
#define ORLIM_TIFF_POINTER(name) decltype(&TIFF##name) name = nullptr;
  ORLIM_TIFF_FUNCTIONS(ORLIM_TIFF_POINTER)
#undef ORLIM_TIFF_POINTER
  bool loaded = false;

  Library() {
    // Stays loaded for the life of the process.
    void* so = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!so) return;
    bool all = true;
#define ORLIM_TIFF_BIND(name) all = all && (name = reinterpret_cast<decltype(name)>(dlsym(so, "TIFF" #name)));
    ORLIM_TIFF_FUNCTIONS(ORLIM_TIFF_BIND)
#undef ORLIM_TIFF_BIND
#undef ORLIM_TIFF_FUNCTIONS
    loaded = all;
  }
};

const Library& lib() {
  static const Library library;
  if (!library.loaded) throwUnsupported(kTiff, "libtiff.so.6 cannot be loaded");
  return library;
}

int getField(TIFF* t, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int ok = lib().VGetField(t, tag, ap);
  va_end(ap);
  return ok;
}

int getFieldDefaulted(TIFF* t, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int ok = lib().VGetFieldDefaulted(t, tag, ap);
  va_end(ap);
  return ok;
}

int setField(TIFF* t, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int ok = lib().VSetField(t, tag, ap);
  va_end(ap);
  return ok;
}

// --- memory file --------------------------------------------------------------------------------

struct MemFile {
  const uint8_t* data = nullptr;  // reading
  uint64_t size = 0;
  uint8_t* buffer = nullptr;  // writing (grown with realloc: these run inside the library)
  uint64_t capacity = 0;
  uint64_t pos = 0;
  bool writing = false;
  std::string error;
  ~MemFile() { std::free(buffer); }
  const uint8_t* bytes() const { return writing ? buffer : data; }
};

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const uint64_t count = std::min<uint64_t>(uint64_t(n), f->size - f->pos);
  std::memcpy(buf, f->bytes() + f->pos, count);
  f->pos += count;
  return tmsize_t(count);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (!f->writing || n < 0) return -1;
  const uint64_t end = f->pos + uint64_t(n);
  if (end > f->capacity) {
    uint64_t cap = std::max<uint64_t>(f->capacity * 2, 1 << 16);
    while (cap < end) cap *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(f->buffer, cap));
    if (!grown) return -1;
    f->buffer = grown;
    f->capacity = cap;
  }
  // A seek past the end leaves a gap that reads as zeros.
  if (f->pos > f->size) std::memset(f->buffer + f->size, 0, f->pos - f->size);
  std::memcpy(f->buffer + f->pos, buf, size_t(n));
  f->pos = end;
  f->size = std::max(f->size, end);
  return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->size;
  if (off > UINT64_MAX - base) return toff_t(-1);
  f->pos = base + off;
  return f->pos;
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemFile*>(h)->size; }
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<MemFile*>(user);
  if (f->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    f->error = std::string(module ? module : "") + ": " + text;
  }
  return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { lib().Close(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr openMem(MemFile& f, const char* mode, uint64_t maxPixels) {
  TIFFOpenOptions* opts = lib().OpenOptionsAlloc();
  if (!opts) throw std::bad_alloc();
  lib().OpenOptionsSetMaxSingleMemAlloc(opts, maxLibraryAlloc(maxPixels));
  lib().OpenOptionsSetErrorHandlerExtR(opts, onError, &f);
  lib().OpenOptionsSetWarningHandlerExtR(opts, onWarning, &f);
  TIFF* t = lib().ClientOpenExt("memory", mode, &f, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                              unmapProc, opts);
  lib().OpenOptionsFree(opts);
  return TiffPtr(t);
}

bool hasSignature(const uint8_t* d, size_t n) {
  if (n < 4) return false;
  const bool le = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
  const bool be = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
  return le || be;
}

// --- reading --------------------------------------------------------------------------------------

struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE,
           planar = PLANARCONFIG_CONTIG, extras = 0;
  bool associatedAlpha = false;  // colour already multiplied by alpha in the file
  bool tiled = false;
};

Layout readLayout(TIFF* t, MemFile& f) {
  Layout l;
  if (!getField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !getField(t, TIFFTAG_IMAGELENGTH, &l.height))
    throwDamaged(kTiff, f.error.empty() ? "no image size" : f.error);
  getFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bps);
  getFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
  getFieldDefaulted(t, TIFFTAG_COMPRESSION, &l.compression);
  getFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
  if (!getField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
    l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  if (getField(t, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0) {
    l.extras = count;
    l.associatedAlpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  l.tiled = lib().IsTiled(t) != 0;
  return l;
}

bool isGrey(const Layout& l);

ColorDepth depthOf(const Layout& l) {
  const bool grey = isGrey(l);
  if (l.photometric == PHOTOMETRIC_PALETTE) return l.bps <= 4 ? ColorDepth::Colors16 : ColorDepth::Colors256;
  if (grey && l.spp - l.extras <= 1) {
    if (l.bps == 1) return ColorDepth::BlackWhite;
    return l.bps <= 4 ? ColorDepth::Gray16 : ColorDepth::Gray256;
  }
  return ColorDepth::TrueColor;
}

bool isGrey(const Layout& l) {
  return l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK;
}

// The format a strip picture is read into line by line, or false when it needs the RGBA
// reader.
bool lineFormat(const Layout& l, PixelFormat* format) {
  if (l.tiled || l.compression == COMPRESSION_OJPEG || l.compression == COMPRESSION_JPEG) return false;
  if (l.spp == 1 && (l.bps == 1 || l.bps == 2 || l.bps == 4 || l.bps == 8)) {
    if (l.photometric == PHOTOMETRIC_PALETTE) return *format = PixelFormat::Indexed, true;
    if (isGrey(l)) return *format = PixelFormat::Gray, true;
    return false;
  }
  if (l.bps != 8 || l.planar != PLANARCONFIG_CONTIG) return false;
  if (isGrey(l) && l.spp == 2 && l.extras == 1) return *format = PixelFormat::GrayAlpha, true;
  if (l.photometric == PHOTOMETRIC_RGB && l.spp == 3 && l.extras == 0) return *format = PixelFormat::Rgb, true;
  if (l.photometric == PHOTOMETRIC_RGB && l.spp == 4 && l.extras == 1) return *format = PixelFormat::Rgba, true;
  return false;
}

// Colour divided by alpha again, for files that store it multiplied.
void unpremultiply(Image& img) {
  const int ch = channels(img.format);
  const size_t n = size_t(img.width) * size_t(img.height);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = img.pixels.data() + size_t(ch) * i;
    const int a = p[ch - 1];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < ch - 1; ++c) p[c] = uint8_t(std::min(255, (p[c] * 255 + a / 2) / a));
  }
}

Image readByLine(TIFF* t, MemFile& f, const Layout& l, PixelFormat format, uint64_t maxPixels) {
  Image img = makeImage(int(l.width), int(l.height), format, maxPixels);
  const uint64_t need = (uint64_t(l.width) * l.bps * l.spp + 7) / 8;
  const tmsize_t lineSize = lib().ScanlineSize(t);
  if (lineSize <= 0 || uint64_t(lineSize) < need) throwDamaged(kTiff, f.error.empty() ? "bad line size" : f.error);
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  const int levels = (1 << l.bps) - 1;
  const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
  for (uint32_t y = 0; y < l.height; ++y) {
    if (lib().ReadScanline(t, line.data(), y, 0) < 0) throwDamaged(kTiff, f.error.empty() ? "line not readable" : f.error);
    uint8_t* dst = img.row(int(y));
    if (l.spp > 1) {
      std::memcpy(dst, line.data(), img.rowBytes());
      if (invert)
        for (uint32_t x = 0; x < l.width; ++x) dst[2 * x] = uint8_t(255 - dst[2 * x]);
      continue;
    }
    for (uint32_t x = 0; x < l.width; ++x) {
      int v;
      switch (l.bps) {
        case 1: v = (line[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 2: v = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3; break;
        case 4: v = (line[x >> 1] >> (4 - 4 * (x & 1))) & 15; break;
        default: v = line[x]; break;
      }
      if (format == PixelFormat::Indexed) {
        dst[x] = uint8_t(v);
      } else {
        const int grey = v * 255 / levels;
        dst[x] = uint8_t(invert ? 255 - grey : grey);
      }
    }
  }
  if (format == PixelFormat::Indexed) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!getField(t, TIFFTAG_COLORMAP, &r, &g, &b)) throwDamaged(kTiff, "palette missing");
    const size_t n = size_t(1) << l.bps;
    // Some writers store 8-bit values in the 16-bit colour map.
    bool eightBit = true;
    for (size_t i = 0; i < n; ++i) eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
    const int shift = eightBit ? 0 : 8;
    img.palette.resize(n);
    for (size_t i = 0; i < n; ++i) img.palette[i] = Color{uint8_t(r[i] >> shift), uint8_t(g[i] >> shift), uint8_t(b[i] >> shift)};
  } else if (format == PixelFormat::Gray) {
    img.bilevel = l.bps == 1;
  } else if (l.associatedAlpha) {
    unpremultiply(img);
  }
  return img;
}

// Everything else through the library's RGBA reader, into an RGBA picture, then narrowed to
// what the file holds: grey or colour, with or without alpha.
Image readRgba(TIFF* t, MemFile& f, const Layout& l, uint64_t maxPixels) {
  char message[1024] = {0};
  if (!lib().RGBAImageOK(t, message)) throwUnsupported(kTiff, message);
  Image img = makeImage(int(l.width), int(l.height), PixelFormat::Rgba, maxPixels);
  if (!lib().ReadRGBAImageOriented(t, l.width, l.height, reinterpret_cast<uint32_t*>(img.pixels.data()),
                                 ORIENTATION_TOPLEFT, 1))
    throwDamaged(kTiff, f.error.empty() ? "picture not readable" : f.error);
  const bool grey = isGrey(l) && l.spp - l.extras <= 1;
  const bool alpha = l.extras > 0;
  const PixelFormat format = grey ? (alpha ? PixelFormat::GrayAlpha : PixelFormat::Gray)
                                  : (alpha ? PixelFormat::Rgba : PixelFormat::Rgb);
  // Narrow in place: every pixel is written at or before where it was read.
  const size_t n = size_t(l.width) * size_t(l.height);
  uint8_t* p = img.pixels.data();
  const int ch = channels(format);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    uint8_t* o = p + ch * i;
    if (grey) {
      o[0] = uint8_t(TIFFGetR(v));
      if (alpha) o[1] = uint8_t(TIFFGetA(v));
    } else {
      o[0] = uint8_t(TIFFGetR(v));
      o[1] = uint8_t(TIFFGetG(v));
      o[2] = uint8_t(TIFFGetB(v));
      if (alpha) o[3] = uint8_t(TIFFGetA(v));
    }
  }
  img.format = format;
  img.pixels.resize(n * size_t(ch));
  img.pixels.shrink_to_fit();
  // The RGBA reader gives colour multiplied by alpha, whatever the file held.
  if (alpha) unpremultiply(img);
  return img;
}

struct Opened {
  MemFile file;
  TiffPtr tif;
  Layout layout;
};

void openForReading(Opened& o, const uint8_t* data, size_t size, uint64_t maxPixels) {
  if (!hasSignature(data, size)) throwNotThisKind(kTiff);
  o.file.data = data;
  o.file.size = size;
  o.tif = openMem(o.file, "rm", maxPixels);
  if (!o.tif) throwDamaged(kTiff, o.file.error);
  o.layout = readLayout(o.tif.get(), o.file);
  checkPixels(kTiff, o.layout.width, o.layout.height, maxPixels);
}

// --- writing --------------------------------------------------------------------------------------

bool lossless(uint16_t c) {
  return c == COMPRESSION_NONE || c == COMPRESSION_LZW || c == COMPRESSION_ADOBE_DEFLATE ||
         c == COMPRESSION_DEFLATE || c == COMPRESSION_PACKBITS;
}
bool fax(uint16_t c) { return c == COMPRESSION_CCITTFAX3 || c == COMPRESSION_CCITTFAX4; }

uint16_t compressionFor(const Image& img) {
  const auto kept = uint16_t(img.tiffCompression);
  if (img.format == PixelFormat::Gray && img.bilevel) {
    if (fax(kept) || lossless(kept)) return kept;
    return COMPRESSION_CCITTFAX4;  // also for the read-only modified Huffman (CCITT RLE)
  }
  if (lossless(kept)) return kept;
  if ((kept == COMPRESSION_JPEG || kept == COMPRESSION_OJPEG) && img.format == PixelFormat::Rgb) return COMPRESSION_JPEG;
  return COMPRESSION_LZW;
}

[[noreturn]] void encodeFailed(const MemFile& f) {
  throw ImageError(ErrorCode::EncodeFailed, "無法寫成TIFF圖檔", f.error);
}

}  // namespace

Info probeTiff(const uint8_t* data, size_t size, uint64_t maxPixels) {
  Opened o;
  openForReading(o, data, size, maxPixels);
  Info info;
  info.width = int(o.layout.width);
  info.height = int(o.layout.height);
  info.depth = depthOf(o.layout);
  // The library walks the directory chain and stops at a loop.
  info.pages = int(std::min<tdir_t>(lib().NumberOfDirectories(o.tif.get()), 1 << 20));
  if (info.pages < 1) info.pages = 1;
  return info;
}

Image decodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options) {
  Opened o;
  openForReading(o, data, size, options.maxPixels);
  PixelFormat format;
  Image img = lineFormat(o.layout, &format) ? readByLine(o.tif.get(), o.file, o.layout, format, options.maxPixels)
                                            : readRgba(o.tif.get(), o.file, o.layout, options.maxPixels);
  img.sourceBits = int(o.layout.bps) * int(o.layout.spp);
  img.tiffCompression = o.layout.compression;
  return img;
}

Bytes encodeTiff(const Image& img) {
  if (img.empty()) throw ImageError(ErrorCode::InvalidArgument, "沒有可寫入的圖像");
  if (img.format == PixelFormat::Indexed && (img.palette.empty() || img.palette.size() > 256))
    throw ImageError(ErrorCode::InvalidArgument, "調色盤不正確");
  MemFile f;
  f.writing = true;
  {
    TiffPtr tif = openMem(f, "w", kDefaultMaxPixels);
    if (!tif) encodeFailed(f);
    TIFF* t = tif.get();
    const bool bilevel = img.format == PixelFormat::Gray && img.bilevel;
    const uint16_t compression = compressionFor(img);
    const int ch = channels(img.format);
    uint16_t photometric = PHOTOMETRIC_RGB;
    switch (img.format) {
      case PixelFormat::Gray:
      case PixelFormat::GrayAlpha:
        // Fax pictures are conventionally stored with 0 for white.
        photometric = bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        break;
      case PixelFormat::Indexed: photometric = PHOTOMETRIC_PALETTE; break;
      default: photometric = PHOTOMETRIC_RGB; break;
    }
    setField(t, TIFFTAG_IMAGEWIDTH, uint32_t(img.width));
    setField(t, TIFFTAG_IMAGELENGTH, uint32_t(img.height));
    setField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bilevel ? 1 : 8));
    setField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(ch));
    setField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    setField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (!setField(t, TIFFTAG_COMPRESSION, compression)) encodeFailed(f);
    if (compression == COMPRESSION_JPEG) {
      setField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      setField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      setField(t, TIFFTAG_JPEGQUALITY, 80);
    } else {
      setField(t, TIFFTAG_PHOTOMETRIC, photometric);
    }
    if (img.format == PixelFormat::GrayAlpha || img.format == PixelFormat::Rgba) {
      const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      setField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    std::vector<uint16_t> map[3];
    if (img.format == PixelFormat::Indexed) {
      for (auto& m : map) m.assign(256, 0);
      for (size_t i = 0; i < img.palette.size(); ++i) {
        map[0][i] = uint16_t(img.palette[i].r * 257);
        map[1][i] = uint16_t(img.palette[i].g * 257);
        map[2][i] = uint16_t(img.palette[i].b * 257);
      }
      setField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // Fax compressions code the picture best as one strip.
    setField(t, TIFFTAG_ROWSPERSTRIP,
                 fax(compression) ? uint32_t(img.height) : lib().DefaultStripSize(t, uint32_t(-1)));

    std::vector<uint8_t> packed(bilevel ? (size_t(img.width) + 7) / 8 : 0);
    for (int y = 0; y < img.height; ++y) {
      void* line = const_cast<uint8_t*>(img.row(y));
      if (bilevel) {
        // 1 is black (min-is-white): a pixel darker than middle grey sets its bit.
        std::fill(packed.begin(), packed.end(), 0);
        const uint8_t* src = img.row(y);
        for (int x = 0; x < img.width; ++x)
          if (src[x] < 128) packed[size_t(x) >> 3] |= uint8_t(0x80u >> (x & 7));
        line = packed.data();
      }
      if (lib().WriteScanline(t, line, uint32_t(y), 0) < 0) encodeFailed(f);
    }
    if (!lib().Flush(t)) encodeFailed(f);
  }  // closed: the directory is written
  if (!f.error.empty()) encodeFailed(f);
  return Bytes(f.buffer, f.buffer + f.size);
}

}  // namespace image::detail
