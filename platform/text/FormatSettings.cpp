/*
 * Holds the one program-wide TFormatSettings, created with its defaults on first use.
 */
#include "FormatSettings.h"

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}
