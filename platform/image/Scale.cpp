// Separable resampling in fixed point: each output column, then each output row, is a
// weighted sum of a few source pixels, the weights in units of 1/16384 summing exactly to
// 16384, so a flat area stays exactly flat. The vertical pass runs first (it vectorises
// across whole rows) into a buffer of target height x source width; the horizontal pass,
// which cannot, then has the fewer rows.
#include "platform/image/Scale.h"

#include <algorithm>
#include <cmath>

namespace image {
namespace {

constexpr int kOne = 1 << 14;
constexpr int kHalf = 1 << 13;
// Black-and-white pictures: a new pixel is black below this grey (3/8 of its area black).
constexpr int kBlackBelow = 160;

// The source pixels and weights of every output position along one axis.
struct Taps {
  int maxTaps = 0;
  std::vector<int> first;      // first source index of output i
  std::vector<int> count;      // number of source pixels of output i
  std::vector<int32_t> weight;  // maxTaps weights for output i, from i * maxTaps
};

Taps makeTaps(int srcLen, int dstLen) {
  Taps t;
  t.first.resize(size_t(dstLen));
  t.count.resize(size_t(dstLen));
  const double scale = double(srcLen) / double(dstLen);
  t.maxTaps = scale > 1.0 ? int(std::ceil(scale)) + 1 : 2;
  t.weight.assign(size_t(dstLen) * size_t(t.maxTaps), 0);
  std::vector<double> w(size_t(t.maxTaps));
  for (int i = 0; i < dstLen; ++i) {
    int first, n = 0;
    std::fill(w.begin(), w.end(), 0.0);
    if (scale > 1.0) {
      // The area [a, b) of the source that output i covers.
      const double a = i * scale, b = std::min(double(srcLen), (i + 1) * scale);
      first = int(a);
      const int last = std::min(srcLen - 1, int(std::ceil(b)) - 1);
      for (int j = first; j <= last && n < t.maxTaps; ++j, ++n)
        w[size_t(n)] = (std::min(b, double(j + 1)) - std::max(a, double(j))) / scale;
    } else {
      const double centre = (i + 0.5) * scale - 0.5;
      const int j0 = int(std::floor(centre));
      const double f = centre - j0;
      first = std::clamp(j0, 0, srcLen - 1);
      const int second = std::clamp(j0 + 1, 0, srcLen - 1);
      if (second == first) {
        w[0] = 1.0;
        n = 1;
      } else {
        w[0] = 1.0 - f;
        w[1] = f;
        n = 2;
      }
    }
    // Fixed point, the rounding remainder given to the largest weight.
    int32_t* out = &t.weight[size_t(i) * size_t(t.maxTaps)];
    int sum = 0, largest = 0;
    for (int k = 0; k < n; ++k) {
      out[k] = int32_t(std::lround(w[size_t(k)] * kOne));
      sum += out[k];
      if (out[k] > out[largest]) largest = k;
    }
    out[largest] += kOne - sum;
    t.first[size_t(i)] = first;
    t.count[size_t(i)] = n;
  }
  return t;
}

template <int CH>
void horizontal(const uint8_t* src, int srcRows, size_t srcStride, uint8_t* dst, int dstW, const Taps& t) {
  for (int y = 0; y < srcRows; ++y) {
    const uint8_t* s = src + size_t(y) * srcStride;
    uint8_t* d = dst + size_t(y) * size_t(dstW) * CH;
    for (int x = 0; x < dstW; ++x) {
      const int32_t* w = &t.weight[size_t(x) * size_t(t.maxTaps)];
      const uint8_t* p = s + size_t(t.first[size_t(x)]) * CH;
      int32_t acc[CH] = {};
      for (int k = 0; k < t.count[size_t(x)]; ++k)
        for (int c = 0; c < CH; ++c) acc[c] += w[k] * p[k * CH + c];
      for (int c = 0; c < CH; ++c) d[x * CH + c] = uint8_t((acc[c] + kHalf) >> 14);
    }
  }
}

// rowBytes is the width of both: the vertical pass keeps the source's width.
void vertical(const uint8_t* src, size_t rowBytes, uint8_t* dst, int dstH, const Taps& t) {
  std::vector<int32_t> acc(rowBytes);
  for (int y = 0; y < dstH; ++y) {
    std::fill(acc.begin(), acc.end(), kHalf);
    const int32_t* w = &t.weight[size_t(y) * size_t(t.maxTaps)];
    for (int k = 0; k < t.count[size_t(y)]; ++k) {
      const uint8_t* s = src + size_t(t.first[size_t(y)] + k) * rowBytes;
      const int32_t wk = w[k];
      for (size_t i = 0; i < rowBytes; ++i) acc[i] += wk * s[i];
    }
    uint8_t* d = dst + size_t(y) * rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) d[i] = uint8_t(acc[i] >> 14);
  }
}

}  // namespace

Image resize(const Image& input, int w, int h, uint64_t maxPixels) {
  if (w < 1 || h < 1) throw ImageError(ErrorCode::InvalidArgument, "縮放後的寬或高不是正數");
  if (input.empty()) throw ImageError(ErrorCode::InvalidArgument, "沒有可縮放的圖像");
  if (w == input.width && h == input.height) return input;
  Image flat;
  const Image* src = &input;
  if (input.format == PixelFormat::Indexed) {
    flat = withoutPalette(input);
    src = &flat;
  }
  Image out = makeImage(w, h, src->format, maxPixels);
  out.bilevel = src->bilevel;
  out.sourceBits = src->sourceBits;
  out.tiffCompression = src->tiffCompression;

  const int ch = channels(src->format);
  const Taps tx = makeTaps(src->width, w);
  const Taps ty = makeTaps(src->height, h);
  std::vector<uint8_t> mid(size_t(h) * src->rowBytes());
  vertical(src->pixels.data(), src->rowBytes(), mid.data(), h, ty);
  switch (ch) {
    case 1: horizontal<1>(mid.data(), h, src->rowBytes(), out.pixels.data(), w, tx); break;
    case 2: horizontal<2>(mid.data(), h, src->rowBytes(), out.pixels.data(), w, tx); break;
    case 3: horizontal<3>(mid.data(), h, src->rowBytes(), out.pixels.data(), w, tx); break;
    default: horizontal<4>(mid.data(), h, src->rowBytes(), out.pixels.data(), w, tx); break;
  }
  if (out.bilevel)
    for (uint8_t& p : out.pixels) p = p < kBlackBelow ? 0 : 255;
  return out;
}

}  // namespace image
