#pragma once
// Pictures among the attachments: the kinds known by their extension, the longer-side rule of
// the upload dialogs, and reading a picture file with the message the user sees when it is
// not what its name claims.
//
// A file whose bytes are not a picture of its extension's kind, that is cut short or
// damaged, or whose header announces more pixels than image::kDefaultMaxPixels is refused:
// Exception with "檔案:" + path, a line break, the reason and ",取消上傳". A genuine file of a
// variant the picture layer does not read (12-bit JPEG, a bitmap holding PNG data) is not
// refused: the caller gets nothing to work with and keeps the file's bytes as they are.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

#include "platform/image/Picture.h"

// The picture kind of an extension (lower case, without its dot): jpg and jpeg JPEG, png PNG,
// tif and tiff TIFF, bmp bitmap; nothing for any other.
std::optional<image::Kind> PictureKindOfExt(const QString& aExt);

// aWidth x aHeight shrunk so that its longer side is aMax and the other in proportion, by
// whole-number division; unchanged while neither side is above aMax. A square counts as wide.
// The product is taken in 64 bits and no side falls below one pixel (a 5000 x 1 strip gives
// 2048 x 1, not 2048 x 0).
QSize ScaleToLongerSide(int aWidth, int aHeight, int aMax);

// The bytes of a file; raises Exception "無法讀取檔案:" + path.
QByteArray ReadFileBytes(const QString& aPath);

// "檔案:" + aPath, a line break, aReason and ",取消上傳".
QString PictureRefusedMessage(const QString& aPath, const QString& aReason);

// The header of the picture in aBytes (read from aPath), or nothing for a variant the picture
// layer does not read. Raises Exception (PictureRefusedMessage) for a refused file.
std::optional<image::Info> ProbePicture(const QString& aPath, const QByteArray& aBytes, image::Kind aKind);

// The picture in aBytes, or nothing for a variant the picture layer does not read. Raises
// Exception (PictureRefusedMessage) for a refused file.
std::optional<image::Image> DecodePicture(const QString& aPath, const QByteArray& aBytes, image::Kind aKind,
                                          const image::DecodeOptions& aOptions = {});

// The picture decoded at the size the longer-side rule gives it (aMaxSide 0: its own size).
// A JPEG is decoded at a reduced size where that still covers the target, which saves most
// of the time and memory; the result is then scaled to the exact target. Nothing for a
// variant the picture layer does not read; raises as DecodePicture, and ImageError when
// scaling fails.
std::optional<image::Image> DecodePictureToSide(const QString& aPath, const QByteArray& aBytes, image::Kind aKind,
                                                const image::Info& aInfo, int aMaxSide);

// The picture written in aKind. Raises image::ImageError when it cannot be written.
QByteArray EncodePicture(const image::Image& aPicture, image::Kind aKind);
