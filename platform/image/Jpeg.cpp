// JPEG through libjpeg-turbo.
//
// The library's fatal errors normally end the process. Here its error_exit jumps back
// (longjmp) into the one function that made the library calls; that function holds no
// object with a destructor between its setjmp and the library calls, so nothing is skipped
// but the library's own frames, and the library's memory is released by jpeg_destroy in
// the caller's guard. The error is raised as ImageError only after that.
//
// A file cut short is a failure: the source manager reports the end of the data as a fatal
// error instead of inserting an end-of-picture marker (which would give a picture grey from
// the cut on), and the warnings that mean corrupt entropy data are fatal too.
//
// A camera's EXIF orientation is applied: the picture comes out upright, its sides as seen.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/image/Codecs_p.h"

namespace image::detail {
namespace {

constexpr Kind kJpeg = Kind::Jpeg;
// A progressive file is decoded scan by scan; a hostile one can hold tens of thousands of
// tiny scans, each a pass over the whole picture. No real encoder writes more than a few
// dozen.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {0};
  int code = 0;
};

[[noreturn]] void onErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->code = cinfo->err->msg_code;
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (level -1) that mean the entropy-coded data is cut short or corrupt end the
// decoding; others (extraneous bytes before a marker, unknown JFIF revisions, a sloppy
// progression of scans) are ignored, as viewers ignore them.
void onEmitMessage(j_common_ptr cinfo, int level) {
  if (level != -1) return;
  switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
      onErrorExit(cinfo);
    default:
      break;
  }
}

void onProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    cinfo->err->msg_code = JERR_NOTIMPL;
    onErrorExit(cinfo);
  }
}

void initErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = onErrorExit;
  err.pub.emit_message = onEmitMessage;
}

// --- memory source: the end of the data is an error ---------------------------------------

void srcInit(j_decompress_ptr) {}
boolean srcFill(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}
void srcSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (size_t(n) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += n;
  src->bytes_in_buffer -= size_t(n);
}
void srcTerm(j_decompress_ptr) {}

// --- memory destination: a buffer grown with realloc -----------------------------------------
// The callbacks run inside the library's frames, where a C++ exception must not pass; a
// failed allocation is reported to the library as its own out-of-memory error instead.

struct Destination {
  jpeg_destination_mgr pub;
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  size_t length = 0;  // set by dstTerm
  ~Destination() { std::free(buffer); }
};
constexpr size_t kDestChunk = 1 << 16;

void dstInit(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Destination*>(cinfo->dest);
  d->buffer = static_cast<uint8_t*>(std::malloc(kDestChunk));
  if (!d->buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->capacity = kDestChunk;
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = d->capacity;
}
boolean dstEmpty(j_compress_ptr cinfo) {
  // Called with the whole buffer full (free_in_buffer is stale by contract).
  auto* d = reinterpret_cast<Destination*>(cinfo->dest);
  auto* grown = static_cast<uint8_t*>(std::realloc(d->buffer, d->capacity * 2));
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  d->buffer = grown;
  d->pub.next_output_byte = d->buffer + d->capacity;
  d->pub.free_in_buffer = d->capacity;
  d->capacity *= 2;
  return TRUE;
}
void dstTerm(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Destination*>(cinfo->dest);
  d->length = d->capacity - d->pub.free_in_buffer;
}

// --- decoding ----------------------------------------------------------------------------------

struct DecodeJob {
  const uint8_t* data;
  size_t size;
  const DecodeOptions* options;
  bool headerOnly;
  // Results.
  Info info;
  Image image;
  bool tooMany = false;
  uint64_t announcedW = 0, announcedH = 0;
  bool cmykInverted = false;
  int orientation = 1;  // EXIF orientation, 1 to 8
  jpeg_progress_mgr progress{};
};

// The orientation tag (0x0112) of the first directory of an EXIF block ("Exif\0\0" and a
// TIFF header), or 1 when there is none or the block does not hold together.
int exifOrientation(const uint8_t* p, size_t n) {
  if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
  p += 6;
  n -= 6;
  const bool little = p[0] == 'I' && p[1] == 'I';
  if (!little && !(p[0] == 'M' && p[1] == 'M')) return 1;
  auto u16 = [&](size_t at) { return little ? uint32_t(p[at] | p[at + 1] << 8) : uint32_t(p[at] << 8 | p[at + 1]); };
  auto u32 = [&](size_t at) {
    return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2));
  };
  const uint64_t ifd = u32(4);
  if (ifd + 2 > n) return 1;
  const uint32_t count = u16(size_t(ifd));
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t e = ifd + 2 + 12 * uint64_t(i);
    if (e + 12 > n) return 1;
    if (u16(size_t(e)) == 0x0112 && u16(size_t(e) + 2) == 3) {  // SHORT
      const uint32_t v = u16(size_t(e) + 8);
      return v >= 1 && v <= 8 ? int(v) : 1;
    }
  }
  return 1;
}

// Orientations 5 to 8 turn the picture a quarter: its upright width is the stored height.
bool quarterTurn(int orientation) { return orientation >= 5; }

// The smallest n/8 (n = 1 .. 8) that keeps both sides at least the wanted size.
void chooseScale(j_decompress_ptr cinfo, int minW, int minH) {
  cinfo->scale_num = 8;
  cinfo->scale_denom = 8;
  if (minW <= 0 && minH <= 0) return;
  for (unsigned n = 1; n < 8; ++n) {
    // jpeg_calc_output_dimensions rounds up: ceil(side * n / 8).
    const uint64_t w = (uint64_t(cinfo->image_width) * n + 7) / 8;
    const uint64_t h = (uint64_t(cinfo->image_height) * n + 7) / 8;
    if (w >= uint64_t(minW) && h >= uint64_t(minH)) {
      cinfo->scale_num = n;
      return;
    }
  }
}

// The library calls of a decoding. Returns false after a library error (the message is in
// err); raises only what the image allocation raises, before any library state is left
// half-made that jpeg_destroy would not release.
bool runDecode(jpeg_decompress_struct* cinfo, ErrorManager* err, DecodeJob* job) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_source_mgr* src = static_cast<jpeg_source_mgr*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
  src->init_source = srcInit;
  src->fill_input_buffer = srcFill;
  src->skip_input_data = srcSkip;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = srcTerm;
  src->next_input_byte = job->data;
  src->bytes_in_buffer = job->size;
  cinfo->src = src;
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && (job->orientation = exifOrientation(m->data, m->data_length)) != 1) break;

  // The size as the picture is meant to be seen.
  const bool turn = quarterTurn(job->orientation);
  job->info.width = int(turn ? cinfo->image_height : cinfo->image_width);
  job->info.height = int(turn ? cinfo->image_width : cinfo->image_height);
  job->info.depth = cinfo->num_components == 1 ? ColorDepth::Gray256 : ColorDepth::TrueColor;
  const uint64_t maxPixels = job->options->maxPixels;
  if (job->headerOnly) {
    if (uint64_t(cinfo->image_width) * cinfo->image_height > maxPixels) {
      job->tooMany = true;
      job->announcedW = uint64_t(job->info.width);
      job->announcedH = uint64_t(job->info.height);
    }
    return true;
  }

  // The wished size is upright; the file's sides are turned for orientations 5 to 8.
  if (turn)
    chooseScale(cinfo, job->options->minHeight, job->options->minWidth);
  else
    chooseScale(cinfo, job->options->minWidth, job->options->minHeight);
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      job->cmykInverted = cinfo->saw_Adobe_marker;
      break;
    default:
      cinfo->out_color_space = JCS_RGB;
      break;
  }
  jpeg_calc_output_dimensions(cinfo);
  if (uint64_t(cinfo->output_width) * cinfo->output_height > maxPixels) {
    job->tooMany = true;
    job->announcedW = turn ? cinfo->output_height : cinfo->output_width;
    job->announcedH = turn ? cinfo->output_width : cinfo->output_height;
    return true;
  }
  // A progressive file keeps every coefficient of the picture in memory; bound it by the
  // memory the pixels themselves may take (the library reports the excess as an error).
  cinfo->mem->max_memory_to_use = long(std::min<uint64_t>(maxPixels * 8, uint64_t(LONG_MAX)));
  if (cinfo->progressive_mode) {
    job->progress.progress_monitor = onProgress;
    cinfo->progress = &job->progress;
  }

  jpeg_start_decompress(cinfo);
  const int comps = cinfo->output_components;
  const PixelFormat format = comps == 1 ? PixelFormat::Gray : comps == 3 ? PixelFormat::Rgb : PixelFormat::Rgba;
  // Four components hold CMYK; the row is converted in place below, the fourth byte
  // dropped by the caller.
  job->image = makeImage(int(cinfo->output_width), int(cinfo->output_height), format, maxPixels);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = job->image.row(int(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct DecompressGuard {
  jpeg_decompress_struct* cinfo;
  ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

// CMYK (Adobe files store it inverted) to RGB, by the simple complement rule.
Image cmykToRgb(const Image& cmyk, bool inverted) {
  Image out = makeImage(cmyk.width, cmyk.height, PixelFormat::Rgb, UINT64_MAX);
  const size_t n = size_t(cmyk.width) * size_t(cmyk.height);
  const uint8_t* in = cmyk.pixels.data();
  uint8_t* o = out.pixels.data();
  for (size_t i = 0; i < n; ++i) {
    int c = in[4 * i], m = in[4 * i + 1], y = in[4 * i + 2], k = in[4 * i + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Inverted values: 255 means no ink.
    o[3 * i] = uint8_t((c * k + 127) / 255);
    o[3 * i + 1] = uint8_t((m * k + 127) / 255);
    o[3 * i + 2] = uint8_t((y * k + 127) / 255);
  }
  return out;
}

DecodeJob decodeJob(const uint8_t* data, size_t size, const DecodeOptions& options, bool headerOnly) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) throwNotThisKind(kJpeg);
  DecodeJob job{data, size, &options, headerOnly, {}, {}, false, 0, 0, false, {}};
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  initErrors(err);
  cinfo.err = &err.pub;
  bool ok;
  {
    DecompressGuard guard{&cinfo};
    ok = runDecode(&cinfo, &err, &job);
  }
  if (!ok) {
    switch (err.code) {
      case JERR_NO_BACKING_STORE:
      case JERR_OUT_OF_MEMORY:
        throwTooManyPixels(uint64_t(job.info.width), uint64_t(job.info.height), options.maxPixels);
      case JERR_BAD_PRECISION:
      case JERR_NOT_COMPILED:
      case JERR_CONVERSION_NOTIMPL:
      case JERR_NOTIMPL:
        throwUnsupported(kJpeg, err.message);
      default:
        throwDamaged(kJpeg, err.message);
    }
  }
  if (job.tooMany) checkPixels(kJpeg, job.announcedW, job.announcedH, options.maxPixels);
  return job;
}

// --- encoding ------------------------------------------------------------------------------------

bool runEncode(jpeg_compress_struct* cinfo, ErrorManager* err, const Image* img, int quality, Destination* dest) {
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  dest->pub.init_destination = dstInit;
  dest->pub.empty_output_buffer = dstEmpty;
  dest->pub.term_destination = dstTerm;
  cinfo->dest = &dest->pub;
  cinfo->image_width = JDIMENSION(img->width);
  cinfo->image_height = JDIMENSION(img->height);
  const bool grey = img->format == PixelFormat::Gray;
  cinfo->input_components = grey ? 1 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  cinfo->optimize_coding = TRUE;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<uint8_t*>(img->row(int(cinfo->next_scanline)));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

struct CompressGuard {
  jpeg_compress_struct* cinfo;
  ~CompressGuard() { jpeg_destroy_compress(cinfo); }
};

}  // namespace

Info probeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels) {
  DecodeOptions o;
  o.maxPixels = maxPixels;
  return decodeJob(data, size, o, true).info;
}

Image decodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options) {
  DecodeJob job = decodeJob(data, size, options, false);
  Image img = job.image.format == PixelFormat::Rgba ? cmykToRgb(job.image, job.cmykInverted) : std::move(job.image);
  img.sourceBits = img.format == PixelFormat::Gray ? 8 : 24;
  // Written again, the picture loses its EXIF block: its pixels are turned upright now, or
  // a camera's portrait picture would be stored lying on its side.
  if (job.orientation != 1) img = oriented(img, job.orientation);
  return img;
}

Bytes encodeJpeg(const Image& src, int quality) {
  if (src.empty()) throw ImageError(ErrorCode::InvalidArgument, "沒有可寫入的圖像");
  if (src.width > JPEG_MAX_DIMENSION || src.height > JPEG_MAX_DIMENSION)
    throw ImageError(ErrorCode::EncodeFailed, "圖檔太大,無法寫成JPEG圖檔");
  // JPEG holds grey or colour without alpha; anything else is converted first.
  Image converted;
  const Image* img = &src;
  if (src.format != PixelFormat::Gray && src.format != PixelFormat::Rgb) {
    converted = opaque(src);
    img = &converted;
  }
  Destination dest;
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  initErrors(err);
  cinfo.err = &err.pub;
  bool ok;
  {
    CompressGuard guard{&cinfo};
    ok = runEncode(&cinfo, &err, img, std::clamp(quality, 1, 100), &dest);
  }
  if (!ok) throw ImageError(ErrorCode::EncodeFailed, "無法寫成JPEG圖檔", err.message);
  return Bytes(dest.buffer, dest.buffer + dest.length);
}

}  // namespace image::detail
