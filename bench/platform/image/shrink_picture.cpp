// Shrinks a picture file the way the attachment picker does (longer side at most 2048,
// re-encoded in its own kind, a bitmap as JPEG), or makes a photograph-like JPEG to try it on:
//
//   shrink_picture IN OUT [MAX]      (MAX defaults to 2048)
//   shrink_picture --make W H OUT    (a W x H JPEG of gradients and grain)
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include "lib/uPictureFile.h"
#include "tests/platform/image/ImageFixtures.h"

namespace {

int write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && QByteArray(argv[1]) == "--make") {
      const image::Image photo = fixtures::photo(std::atoi(argv[2]), std::atoi(argv[3]));
      image::EncodeOptions o;
      o.jpegQuality = 92;
      const image::Bytes jpeg = image::encode(image::Kind::Jpeg, photo, o);
      return write(QString::fromLocal8Bit(argv[4]),
                   QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size())));
    }
    if (argc != 3 && argc != 4) {
      std::fprintf(stderr, "usage: shrink_picture IN OUT [MAX] | shrink_picture --make W H OUT\n");
      return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const int max = argc == 4 ? std::atoi(argv[3]) : 2048;
    const std::optional<image::Kind> kind = PictureKindOfExt(QFileInfo(in).suffix().toLower());
    if (!kind) {
      std::fprintf(stderr, "not a picture: %s\n", argv[1]);
      return 1;
    }
    const QByteArray bytes = ReadFileBytes(in);
    const std::optional<image::Info> info = ProbePicture(in, bytes, *kind);
    const std::optional<image::Image> picture = info ? DecodePictureToSide(in, bytes, *kind, *info, max) : std::nullopt;
    if (!picture) {
      std::fprintf(stderr, "a variant this program does not read: %s\n", argv[1]);
      return 1;
    }
    const image::Kind out = *kind == image::Kind::Bitmap ? image::Kind::Jpeg : *kind;
    return write(QString::fromLocal8Bit(argv[2]), EncodePicture(*picture, out));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
