// A 4000 x 3000 JPEG (gradients and grain, quality 92) shrunk to 2048 x 1536 and written as
// JPEG, the attachment picker's work on a camera picture: the whole way as the picker takes
// it (decoded at 5/8 of its size, then scaled), the same decoded at full size, and each step
// alone. compare.py runs the same beside ImageMagick's convert.
#include <benchmark/benchmark.h>

#include "lib/uPictureFile.h"
#include "platform/image/Scale.h"
#include "tests/platform/image/ImageFixtures.h"

namespace {

const QByteArray& cameraJpeg() {
  static const QByteArray bytes = [] {
    image::EncodeOptions o;
    o.jpegQuality = 92;
    const image::Bytes b = image::encode(image::Kind::Jpeg, fixtures::photo(4000, 3000), o);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
  }();
  return bytes;
}

const uint8_t* data() { return reinterpret_cast<const uint8_t*>(cameraJpeg().constData()); }
size_t size() { return size_t(cameraJpeg().size()); }

void BM_ShrinkAsThePickerDoes(benchmark::State& state) {
  const QString path = QStringLiteral("camera.jpg");
  for (auto _ : state) {
    const std::optional<image::Info> info = ProbePicture(path, cameraJpeg(), image::Kind::Jpeg);
    const std::optional<image::Image> p = DecodePictureToSide(path, cameraJpeg(), image::Kind::Jpeg, *info, 2048);
    benchmark::DoNotOptimize(EncodePicture(*p, image::Kind::Jpeg));
  }
  state.counters["input_MB"] = double(size()) / 1048576.0;
}
BENCHMARK(BM_ShrinkAsThePickerDoes)->Unit(benchmark::kMillisecond);

void BM_ShrinkDecodingFullSize(benchmark::State& state) {
  for (auto _ : state) {
    const image::Image full = image::decode(image::Kind::Jpeg, data(), size());
    const image::Image small = image::resize(full, 2048, 1536);
    benchmark::DoNotOptimize(image::encode(image::Kind::Jpeg, small));
  }
}
BENCHMARK(BM_ShrinkDecodingFullSize)->Unit(benchmark::kMillisecond);

void BM_DecodeFullSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(image::decode(image::Kind::Jpeg, data(), size()));
}
BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond);

void BM_DecodeAtFiveEighths(benchmark::State& state) {
  image::DecodeOptions o;
  o.minWidth = 2048;
  o.minHeight = 1536;
  for (auto _ : state) benchmark::DoNotOptimize(image::decode(image::Kind::Jpeg, data(), size(), o));
}
BENCHMARK(BM_DecodeAtFiveEighths)->Unit(benchmark::kMillisecond);

void BM_ScaleTo2048(benchmark::State& state) {
  image::DecodeOptions o;
  o.minWidth = 2048;
  o.minHeight = 1536;
  const image::Image decoded = image::decode(image::Kind::Jpeg, data(), size(), o);
  for (auto _ : state) benchmark::DoNotOptimize(image::resize(decoded, 2048, 1536));
}
BENCHMARK(BM_ScaleTo2048)->Unit(benchmark::kMillisecond);

void BM_EncodeJpeg2048(benchmark::State& state) {
  const image::Image small = image::resize(image::decode(image::Kind::Jpeg, data(), size()), 2048, 1536);
  for (auto _ : state) benchmark::DoNotOptimize(image::encode(image::Kind::Jpeg, small));
}
BENCHMARK(BM_EncodeJpeg2048)->Unit(benchmark::kMillisecond);

}  // namespace
