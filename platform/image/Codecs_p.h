/*
 * Declares the readers and writers for each file kind, shared inside platform/image. A probe reads
 * only enough to report an Info and applies the pixel limit. A decode yields an Image under
 * DecodeOptions, and an encode turns an Image into file Bytes. Bitmaps have only a probe and a
 * decoder.
 */
#pragma once
// Private to platform/image: one reader and writer per file kind, behind Picture.h.
#include "platform/image/Picture.h"

namespace image::detail {

Info probeBmp(const uint8_t* data, size_t size, uint64_t maxPixels);
Image decodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options);

Info probeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels);
Image decodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options);
Bytes encodeJpeg(const Image& img, int quality);

Info probePng(const uint8_t* data, size_t size, uint64_t maxPixels);
Image decodePng(const uint8_t* data, size_t size, const DecodeOptions& options);
Bytes encodePng(const Image& img);

Info probeTiff(const uint8_t* data, size_t size, uint64_t maxPixels);
Image decodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options);
Bytes encodeTiff(const Image& img);

}  // namespace image::detail
