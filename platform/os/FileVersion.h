#pragma once
// File versions of our own binaries. The build stamps four 16-bit numbers into the ELF
// section ".orlimver" (cmake/OrlimVersion.cmake): the magic "ORLMVER\0" followed by major,
// minor, release and build, each little-endian. A file without that section has no version.
#include <QString>

namespace os {

// "major.minor.release.build", or empty text when the file is missing, is not an ELF
// file, or carries no version section.
QString fileVersionString(const QString& fileName);

// The same, read from bytes already in memory.
QString fileVersionFromBytes(const char* data, size_t size);

// True when version text `first` is newer than `second`: equal texts are not newer; an
// empty `second` is always older; otherwise the four numbers decide, and texts that differ
// only in form (leading zeros) count as newer. Throws std::invalid_argument when a text
// does not have four numeric parts.
bool isNewerVersion(const QString& first, const QString& second);

}  // namespace os
