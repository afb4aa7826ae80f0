/*
 * Sends probing, decoding and encoding to the reader or writer for each kind through a switch on
 * Kind. A value outside the listed kinds falls out of the switch and raises InvalidArgument.
 */
#include "platform/image/Picture.h"

#include "platform/image/Codecs_p.h"

namespace image {

Info probe(Kind kind, const uint8_t* data, size_t size, uint64_t maxPixels) {
  switch (kind) {
    case Kind::Bitmap: return detail::probeBmp(data, size, maxPixels);
    case Kind::Jpeg: return detail::probeJpeg(data, size, maxPixels);
    case Kind::Png: return detail::probePng(data, size, maxPixels);
    case Kind::Tiff: return detail::probeTiff(data, size, maxPixels);
  }
  throw ImageError(ErrorCode::InvalidArgument, "不明的圖檔種類");
}

Image decode(Kind kind, const uint8_t* data, size_t size, const DecodeOptions& options) {
  switch (kind) {
    case Kind::Bitmap: return detail::decodeBmp(data, size, options);
    case Kind::Jpeg: return detail::decodeJpeg(data, size, options);
    case Kind::Png: return detail::decodePng(data, size, options);
    case Kind::Tiff: return detail::decodeTiff(data, size, options);
  }
  throw ImageError(ErrorCode::InvalidArgument, "不明的圖檔種類");
}

Bytes encode(Kind kind, const Image& img, const EncodeOptions& options) {
  // Rejects an empty picture, and one whose pixel buffer is not exactly height rows of rowBytes
  // each, before any writer walks its rows.
  if (img.empty() || img.pixels.size() != img.rowBytes() * size_t(img.height))
    throw ImageError(ErrorCode::InvalidArgument, "沒有可寫入的圖像");
  switch (kind) {
    case Kind::Jpeg: return detail::encodeJpeg(img, options.jpegQuality);
    case Kind::Png: return detail::encodePng(img);
    case Kind::Tiff: return detail::encodeTiff(img);
    // Bitmap leaves the switch, so it reaches the same throw below as an unknown kind, with its
    // own message.
    case Kind::Bitmap: break;
  }
  throw ImageError(ErrorCode::InvalidArgument, "不能寫成BMP圖檔");
}

}  // namespace image
