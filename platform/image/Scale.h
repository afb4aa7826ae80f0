#pragma once
// Changing a picture's size.
#include "platform/image/Image.h"

namespace image {

// A copy of the picture at exactly w x h pixels. Shrinking averages the area of the source
// that each new pixel covers (a box filter with fractional edges: no pixel is skipped, so
// thin lines and fine print fade rather than vanish); enlarging interpolates linearly.
// A palette picture comes back without its palette (grey or colour); a black-and-white
// picture stays black-and-white, a new pixel black when more than three eighths of its area
// was black, so that thin lines survive a halving. The same size gives an unchanged copy.
// Raises ImageError (InvalidArgument) for a side below 1, (TooManyPixels) above maxPixels.
Image resize(const Image& src, int w, int h, uint64_t maxPixels = kDefaultMaxPixels);

}  // namespace image
