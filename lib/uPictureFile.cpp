/*
 * Reads attachment pictures: a kind from the extension, the file's bytes, a probe or decode
 * through the image layer, and re-encoding. readStep turns image errors into the user's refusal
 * message. An Unsupported error instead becomes an empty result, which lets the caller keep the
 * raw bytes. A typical path is ReadFileBytes, then ProbePicture for the header, then
 * DecodePictureToSide with that header.
 */
#include "lib/uPictureFile.h"

#include <QFile>

#include <algorithm>

#include "platform/image/Scale.h"
#include "platform/text/Exception.h"

// The match is case-sensitive, so "JPG" or ".jpg" gives nothing.
std::optional<image::Kind> PictureKindOfExt(const QString& aExt) {
  if (aExt == QLatin1String("jpg") || aExt == QLatin1String("jpeg")) return image::Kind::Jpeg;
  if (aExt == QLatin1String("png")) return image::Kind::Png;
  if (aExt == QLatin1String("tif") || aExt == QLatin1String("tiff")) return image::Kind::Tiff;
  if (aExt == QLatin1String("bmp")) return image::Kind::Bitmap;
  return std::nullopt;
}

QSize ScaleToLongerSide(int aWidth, int aHeight, int aMax) {
  const int64_t w = aWidth, h = aHeight, m = aMax;
  // With aMax 2048, 4000 x 3000 gives 2048 x (3000*2048/4000) = 2048 x 1536, and 3000 x 4000 gives
  // 1536 x 2048.
  if (w >= h && w > m) return QSize(aMax, int(std::max<int64_t>(1, h * m / w)));
  if (h > w && h > m) return QSize(int(std::max<int64_t>(1, w * m / h)), aMax);
  return QSize(aWidth, aHeight);
}

QByteArray ReadFileBytes(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("無法讀取檔案:") + aPath);
  QByteArray bytes = f.readAll();
  // readAll can stop on a read error after a successful open, so the device error is checked as
  // well.
  if (f.error() != QFileDevice::NoError) throw Exception(QStringLiteral("無法讀取檔案:") + aPath);
  return bytes;
}

QString PictureRefusedMessage(const QString& aPath, const QString& aReason) {
  return QStringLiteral("檔案:") + aPath + QLatin1Char('\n') + aReason + QStringLiteral(",取消上傳");
}

namespace {

const uint8_t* bytesOf(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// Runs a reading step: a refused file raises the user's message, an unread variant gives
// nothing.
template <class F>
auto readStep(const QString& aPath, F&& step) -> std::optional<decltype(step())> {
  try {
    return step();
  } catch (const image::ImageError& e) {
    // Every other error code refuses the file, and the image error's text becomes the reason shown
    // to the user.
    if (e.code() == image::ErrorCode::Unsupported) return std::nullopt;
    throw Exception(PictureRefusedMessage(aPath, QString::fromUtf8(e.what())));
  }
}

}  // namespace

std::optional<image::Info> ProbePicture(const QString& aPath, const QByteArray& aBytes, image::Kind aKind) {
  return readStep(aPath, [&] { return image::probe(aKind, bytesOf(aBytes), size_t(aBytes.size())); });
}

std::optional<image::Image> DecodePicture(const QString& aPath, const QByteArray& aBytes, image::Kind aKind,
                                          const image::DecodeOptions& aOptions) {
  return readStep(aPath, [&] { return image::decode(aKind, bytesOf(aBytes), size_t(aBytes.size()), aOptions); });
}

std::optional<image::Image> DecodePictureToSide(const QString& aPath, const QByteArray& aBytes, image::Kind aKind,
                                                const image::Info& aInfo, int aMaxSide) {
  // When aMaxSide is 0 or less, the target is the size the header reports.
  const QSize target = aMaxSide > 0 ? ScaleToLongerSide(aInfo.width, aInfo.height, aMaxSide)
                                    : QSize(aInfo.width, aInfo.height);
  image::DecodeOptions options;
  // The target goes to the decoder as a minimum, so the decoded picture may be larger. Any size
  // other than the exact target is then resized to it.
  options.minWidth = target.width();
  options.minHeight = target.height();
  std::optional<image::Image> picture = DecodePicture(aPath, aBytes, aKind, options);
  if (picture && (picture->width != target.width() || picture->height != target.height()))
    *picture = image::resize(*picture, target.width(), target.height());
  return picture;
}

QByteArray EncodePicture(const image::Image& aPicture, image::Kind aKind) {
  const image::Bytes out = image::encode(aKind, aPicture);
  return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}
