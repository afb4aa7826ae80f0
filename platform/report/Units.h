#pragma once
// Lengths of the report layer. Report objects keep their positions and sizes in report units,
// the pixels of a 96 DPI screen; pages keep paper and margins in millimetres; prepared pages
// keep everything in millimetres from the paper's top-left corner. Text is measured and
// painted at the layout resolution (1200 DPI), the same on every device, so a page breaks its
// lines alike on screen, printer and PDF.

namespace report {

// Report units per millimetre (96 units per inch, rounded as the report files give it).
constexpr double kUnitsPerMm = 3.77953;

inline double mmToUnits(double mm) { return mm * kUnitsPerMm; }
inline double unitsToMm(double units) { return units / kUnitsPerMm; }

// Dots per inch at which text is measured and painted.
constexpr double kLayoutDpi = 1200.0;
constexpr double kLayoutDotsPerMm = kLayoutDpi / 25.4;

// How close two lengths in millimetres must be to count as equal (positions come from
// unit conversions and sums).
constexpr double kMmEpsilon = 0.01;

}  // namespace report
