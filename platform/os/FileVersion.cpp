/*
 * Reads the version stamp of an ELF file from bytes in memory. The ELF header locates the section
 * header table and its name table, and each entry's name is compared with kSectionName. That
 * section's four 16-bit numbers are joined with dots. isNewerVersion compares two such texts
 * number by number from the left.
 */
#include "FileVersion.h"

#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace os {
namespace {

constexpr char kSectionName[] = ".orlimver";
constexpr char kMagic[8] = {'O', 'R', 'L', 'M', 'V', 'E', 'R', 0};

template <typename T>
bool readAt(const char* data, size_t size, uint64_t off, T& out) {
  // Testing off > size first keeps size - off from wrapping below zero.
  if (off > size || size - off < sizeof(T)) return false;
  std::memcpy(&out, data + off, sizeof(T));
  return true;
}

struct Section {
  uint32_t name = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Reads section header `i` of an ELF file of the given class (1: 32-bit, 2: 64-bit).
bool sectionHeader(const char* d, size_t n, int cls, uint64_t shoff, uint16_t shentsize,
                   uint32_t i, Section& s) {
  const uint64_t base = shoff + uint64_t(i) * shentsize;
  // Entry i lies at shoff plus i entry sizes; the ELF64 layout puts sh_offset at 24 and sh_size at
  // 32, the ELF32 layout at 16 and 20.
  if (cls == 2) {
    uint64_t off = 0, sz = 0;
    if (!readAt(d, n, base + 0, s.name) || !readAt(d, n, base + 24, off) ||
        !readAt(d, n, base + 32, sz))
      return false;
    s.offset = off;
    s.size = sz;
  } else {
    uint32_t off = 0, sz = 0;
    if (!readAt(d, n, base + 0, s.name) || !readAt(d, n, base + 16, off) ||
        !readAt(d, n, base + 20, sz))
      return false;
    s.offset = off;
    s.size = sz;
  }
  return true;
}

}  // namespace

QString fileVersionFromBytes(const char* d, size_t n) {
  // 64 bytes cover the last field read below, e_shstrndx at 0x3E in the ELF64 header.
  if (n < 64 || std::memcmp(d, "\x7f" "ELF", 4) != 0) return {};
  const int cls = static_cast<unsigned char>(d[4]);
  if (d[5] != 1 || (cls != 1 && cls != 2)) return {};  // little-endian only
  uint64_t shoff = 0;
  uint16_t shentsize = 0, shnum = 0, shstrndx = 0;
  if (cls == 2) {
    if (!readAt(d, n, 0x28, shoff) || !readAt(d, n, 0x3A, shentsize) ||
        !readAt(d, n, 0x3C, shnum) || !readAt(d, n, 0x3E, shstrndx))
      return {};
  } else {
    uint32_t off32 = 0;
    if (!readAt(d, n, 0x20, off32) || !readAt(d, n, 0x2E, shentsize) ||
        !readAt(d, n, 0x30, shnum) || !readAt(d, n, 0x32, shstrndx))
      return {};
    shoff = off32;
  }
  // 64 and 40 are the ELF64 and ELF32 section header sizes; a smaller entry size is refused.
  if (shentsize < (cls == 2 ? 64 : 40) || shnum == 0 || shstrndx >= shnum) return {};
  Section names;
  if (!sectionHeader(d, n, cls, shoff, shentsize, shstrndx, names)) return {};
  if (names.offset > n || names.size > n - names.offset) return {};
  for (uint32_t i = 0; i < shnum; ++i) {
    Section s;
    if (!sectionHeader(d, n, cls, shoff, shentsize, i, s)) return {};
    if (s.name >= names.size) continue;
    const char* name = d + names.offset + s.name;
    const size_t room = names.size - s.name;
    // A name offset outside the name table was skipped above; strnlen bounded by room stops at the
    // table's end even when the name has no terminator.
    if (strnlen(name, room) != sizeof(kSectionName) - 1 ||
        std::memcmp(name, kSectionName, sizeof(kSectionName) - 1) != 0)
      continue;
    if (s.size < 16 || s.offset > n || n - s.offset < 16) return {};
    const char* v = d + s.offset;
    if (std::memcmp(v, kMagic, 8) != 0) return {};
    QStringList parts;
    // Each number is two bytes, low first: bytes 0x03 0x01 give 3 | (1 << 8) = 259.
    for (int k = 0; k < 4; ++k) {
      const unsigned lo = static_cast<unsigned char>(v[8 + 2 * k]);
      const unsigned hi = static_cast<unsigned char>(v[9 + 2 * k]);
      parts << QString::number(lo | (hi << 8));
    }
    return parts.join(QLatin1Char('.'));
  }
  return {};
}

QString fileVersionString(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const qint64 size = f.size();
  if (size <= 0) return {};
  uchar* map = f.map(0, size);
  if (map) {
    const QString v = fileVersionFromBytes(reinterpret_cast<const char*>(map), size_t(size));
    f.unmap(map);
    return v;
  }
  // When the file cannot be mapped, its whole content is read into memory instead.
  const QByteArray all = f.readAll();
  return fileVersionFromBytes(all.constData(), size_t(all.size()));
}

namespace {
QList<qlonglong> versionParts(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) throw std::invalid_argument("version text needs four numbers");
  QList<qlonglong> out;
  for (const QString& p : parts) {
    bool ok = false;
    const qlonglong v = p.toLongLong(&ok);
    if (!ok) throw std::invalid_argument("version part is not a number");
    out << v;
  }
  return out;
}
}  // namespace

bool isNewerVersion(const QString& first, const QString& second) {
  if (first == second) return false;
  if (second.isEmpty()) return true;
  const auto a = versionParts(first);
  const auto b = versionParts(second);
  for (int i = 0; i < 4; ++i) {
    if (a[i] > b[i]) return true;
    if (a[i] < b[i]) return false;
  }
  return true;
}

}  // namespace os
