// Feeds arbitrary bytes to the four picture decoders (each refuses another kind's signature
// at once, so every input reaches the one it looks like). Anything but a clean ImageError (a
// crash, a sanitizer report, a hang, memory beyond the limit) is a finding. A decoded picture
// must be whole: its buffer the size its sides say, its palette indexes in range, its sides
// those the header announced; written as PNG (where PNG can hold its size) it must read back
// the same.
#include <cstdlib>

#include "platform/image/Picture.h"
#include "platform/image/Scale.h"

namespace {

// Small enough that a hostile header cannot make a run slow by size alone.
constexpr uint64_t kFuzzPixels = 1 << 22;

void check(bool ok) {
  if (!ok) std::abort();
}

void tryKind(image::Kind kind, const uint8_t* data, size_t size, bool reduced) {
  image::Info info;
  try {
    info = image::probe(kind, data, size, kFuzzPixels);
  } catch (const image::ImageError&) {
  }
  image::Image img;
  image::DecodeOptions options;
  options.maxPixels = kFuzzPixels;
  if (reduced) options.minWidth = options.minHeight = 16;
  try {
    img = image::decode(kind, data, size, options);
  } catch (const image::ImageError&) {
    return;
  }
  check(!img.empty());
  check(img.pixels.size() == img.rowBytes() * size_t(img.height));
  check(uint64_t(img.width) * uint64_t(img.height) <= kFuzzPixels);
  if (!reduced) check(info.width == img.width && info.height == img.height);
  if (img.format == image::PixelFormat::Indexed)
    for (uint8_t p : img.pixels) check(p < img.palette.size());
  if (img.bilevel)
    for (uint8_t p : img.pixels) check(p == 0 || p == 255);
  image::Bytes png;
  try {
    png = image::encode(image::Kind::Png, img);
  } catch (const image::ImageError& e) {
    // PNG holds at most a million pixels a side; a bitmap may be wider.
    check(e.code() == image::ErrorCode::EncodeFailed && (img.width > 1000000 || img.height > 1000000));
  }
  if (!png.empty()) {
    const image::Image back = image::decode(image::Kind::Png, png);
    check(back.width == img.width && back.height == img.height && back.pixels == img.pixels);
  }
  const image::Image half = image::resize(img, (img.width + 1) / 2, (img.height + 1) / 2);
  check(half.pixels.size() == half.rowBytes() * size_t(half.height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The last byte's lowest bit asks for a JPEG decoded at reduced size.
  const bool reduced = size > 0 && (data[size - 1] & 1);
  for (image::Kind kind : {image::Kind::Bitmap, image::Kind::Jpeg, image::Kind::Png, image::Kind::Tiff})
    tryKind(kind, data, size, reduced);
  return 0;
}
