#pragma once
// Screen fonts. The screens ask for "標楷體" and "細明體"; the project's fontconfig rules map
// them to AR PL UKai TW and AR PL UMing TW. The screen is laid out at 96 DPI, so a font of
// n points is n * 96 / 72 pixels high whatever the display reports. The mapping needs Qt Gui
// only (library orlim_fonts), so the report layer and the server use the same one.
#include <QFont>
#include <QString>

namespace ui {

extern const QString kKaiFamily;   // "標楷體"
extern const QString kMingFamily;  // "細明體"

// Pixels of a font of the given point size on the 96 DPI screen (12 points -> 16 pixels).
int pointsToPixels(int points);

// A font of the family at the given size in points, sized in pixels.
QFont screenFont(const QString& family, int points, bool bold = false);
// A font of the family at the given height in pixels.
QFont screenFontPx(const QString& family, int pixels, bool bold = false);

// Installs the project's fontconfig rules for this process: they are added to the
// configuration in force, which is loaded now (once; the first font look-up would load it
// anyway). Must run before the first font is used (the application object calls it before the
// GUI starts). Returns the path of the base configuration, or an empty text when the rules
// could not be installed.
QString installFontConfig();

// The fontconfig rules of the project as a whole configuration file over baseConfig.
QString fontConfigText(const QString& baseConfig);

}  // namespace ui
