#include "platform/widgets/XlsWriter.h"

#include <QFileInfo>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/text/DateTime.h"
#include "platform/text/FormatFloat.h"

extern "C" {
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
}

namespace widgets {

namespace {

// Record numbers.
constexpr uint16_t rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D,
                   rDATEMODE = 0x0022, rFONT = 0x0031, rFORMAT = 0x041E, rXF = 0x00E0,
                   rSTYLE = 0x0293, rBOUNDSHEET = 0x0085, rSST = 0x00FC, rCONTINUE = 0x003C,
                   rEXTSST = 0x00FF, rDIMENSIONS = 0x0200, rCOLINFO = 0x007D,
                   rLABELSST = 0x00FD, rNUMBER = 0x0203, rWINDOW2 = 0x023E,
                   rDEFCOLWIDTH = 0x0055, rCOUNTRY = 0x008C, rINTERFACEHDR = 0x00E1,
                   rINTERFACEEND = 0x00E2, rSELECTION = 0x001D;
// The most data bytes one record holds; longer data goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
// Number formats of the program's own, after the spreadsheet's built-in ones.
constexpr int FirstCustomFormat = 164;
// Style records 0 to 14 and the default cell record 15 come first.
constexpr int FirstCellXf = 15;
// The stream is padded to a whole big block of the compound file (readers of the format
// expect the workbook outside the small-block area).
constexpr int MinStreamSize = 4096;

class Out {
 public:
  explicit Out(QByteArray& b) : b_(b) {}
  void u8(uint8_t v) { b_.append(char(v)); }
  void u16(uint16_t v) {
    char c[2] = {char(v & 0xFF), char(v >> 8)};
    b_.append(c, 2);
  }
  void u32(uint32_t v) {
    char c[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    b_.append(c, 4);
  }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(uint32_t(bits & 0xFFFFFFFFu));
    u32(uint32_t(bits >> 32));
  }
  qsizetype pos() const { return b_.size(); }
  // A record: header now, length patched by end().
  void begin(uint16_t id) {
    u16(id);
    m_len = pos();
    u16(0);
  }
  void end() {
    const qsizetype n = pos() - m_len - 2;
    Q_ASSERT(n <= MaxRecordData);
    b_[m_len] = char(n & 0xFF);
    b_[m_len + 1] = char(n >> 8);
  }
  void patch32(qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[at + i] = char((v >> (8 * i)) & 0xFF);
  }
  // Characters of a string: one byte each when compressed, else UTF-16LE.
  void chars(const QChar* p, qsizetype n, bool compressed) {
    if (compressed) {
      for (qsizetype i = 0; i < n; ++i) b_.append(char(p[i].unicode()));
    } else {
      for (qsizetype i = 0; i < n; ++i) u16(p[i].unicode());
    }
  }
  // A string with a 1-byte (short) or 2-byte length, an option byte and its characters.
  void str(const QString& s, bool shortLen) {
    const bool c = isCompressible(s);
    if (shortLen)
      u8(uint8_t(s.size()));
    else
      u16(uint16_t(s.size()));
    u8(c ? 0 : 1);
    chars(s.constData(), s.size(), c);
  }
  static bool isCompressible(const QString& s) {
    for (QChar ch : s)
      if (ch.unicode() > 0xFF) return false;
    return true;
  }

 private:
  QByteArray& b_;
  qsizetype m_len = 0;
};

void bof(Out& o, uint16_t kind) {
  o.begin(rBOF);
  o.u16(0x0600);  // BIFF8
  o.u16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
  o.u16(0x0DBB);  // build
  o.u16(0x07CC);  // year
  o.u32(0);       // file history
  o.u32(0x0006);  // lowest version that can read it
  o.end();
}

void font(Out& o, bool bold) {
  o.begin(rFONT);
  o.u16(240);     // 12 points, in twentieths
  o.u16(bold ? 1 : 0);  // bold (read by older readers), no italic, strike-out, outline
  o.u16(0x7FFF);  // automatic colour
  o.u16(bold ? 700 : 400);
  o.u16(0);   // no super- or subscript
  o.u8(0);    // no underline
  o.u8(0);    // family
  o.u8(136);  // character set: traditional Chinese
  o.u8(0);
  o.str(QStringLiteral("新細明體"), true);
  o.end();
}

void xf(Out& o, uint16_t fontIndex, uint16_t format, bool isStyle, const XlsWriter::Style& s) {
  o.begin(rXF);
  o.u16(fontIndex);
  o.u16(format);
  o.u16(isStyle ? 0xFFF5 : 0x0001);  // locked; a style record has parent 0xFFF
  uint8_t align = 0x20;              // vertical: bottom
  switch (s.align) {
    case XlsWriter::HAlign::General: break;
    case XlsWriter::HAlign::Left: align |= 1; break;
    case XlsWriter::HAlign::Center: align |= 2; break;
    case XlsWriter::HAlign::Right: align |= 3; break;
  }
  if (s.wrap) align |= 0x08;
  o.u8(align);
  o.u8(0);  // no rotation
  o.u8(0);  // no indent
  uint8_t used = 0;
  if (!isStyle) {
    if (format) used |= 0x04;
    if (fontIndex) used |= 0x08;
    if (s.align != XlsWriter::HAlign::General || s.wrap) used |= 0x10;
  }
  o.u8(used);
  o.u32(0);  // no borders
  o.u32(0);  // no borders, no fill
  o.u16(0x20C0);  // pattern colours: system foreground 64, background 65
  o.end();
}

QString cleanSheetName(const QString& name) {
  QString s = name;
  for (QChar& c : s)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
  s = s.left(31);
  if (s.trimmed().isEmpty()) s = QStringLiteral("Sheet1");
  return s;
}

QString columnName(int col) {
  QString s;
  int c = col + 1;
  while (c > 0) {
    const int r = (c - 1) % 26;
    s.prepend(QChar('A' + r));
    c = (c - 1) / 26;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------

XlsWriter::XlsWriter(const QString& sheetName) : m_sheetName(cleanSheetName(sheetName)) {
  m_styles.append(Style());
}

int XlsWriter::addStyle(const Style& style) {
  const int i = m_styles.indexOf(style);
  if (i >= 0) return i;
  if (m_styles.size() >= MaxStyles)
    throw EXlsError(QStringLiteral("儲存格格式超過 %1 種,Excel 97-2003 檔案容納不下,無法存檔。").arg(MaxStyles));
  if (!style.numberFormat.isEmpty() && !m_formats.contains(style.numberFormat)) {
    if (style.numberFormat.size() > 255)
      throw EXlsError(QStringLiteral("數字格式「%1」超過 255 個字,無法存檔。").arg(style.numberFormat.left(20)));
    m_formats.append(style.numberFormat);
  }
  m_styles.append(style);
  return int(m_styles.size()) - 1;
}

void XlsWriter::checkSize(qint64 rows, qint64 columns) {
  if (rows > MaxRows)
    throw EXlsError(QStringLiteral("共 %1 列資料,超過 Excel 97-2003 檔案每頁 %2 列的上限,無法存檔。")
                        .arg(rows)
                        .arg(MaxRows));
  if (columns > MaxColumns)
    throw EXlsError(QStringLiteral("共 %1 欄資料,超過 Excel 97-2003 檔案每頁 %2 欄的上限,無法存檔。")
                        .arg(columns)
                        .arg(MaxColumns));
}

XlsWriter::Cell& XlsWriter::cellAt(int row, int col) {
  if (row < 0 || col < 0)
    throw EXlsError(QStringLiteral("儲存格位置錯誤(第 %1 列第 %2 欄)。").arg(row + 1).arg(col + 1));
  if (row >= MaxRows)
    throw EXlsError(QStringLiteral("資料超過 Excel 97-2003 檔案每頁 %1 列的上限,無法存檔。").arg(MaxRows));
  if (col >= MaxColumns)
    throw EXlsError(QStringLiteral("資料超過 Excel 97-2003 檔案每頁 %1 欄的上限,無法存檔。").arg(MaxColumns));
  if (size_t(row) >= m_rows.size()) m_rows.resize(size_t(row) + 1);
  std::vector<Cell>& r = m_rows[size_t(row)];
  if (size_t(col) >= r.size()) r.resize(size_t(col) + 1);
  if (col + 1 > m_cols) m_cols = col + 1;
  Cell& c = r[size_t(col)];
  if (c.kind == Kind::Text) --m_stringRefs;
  c.kind = Kind::Empty;
  return c;
}

uint16_t XlsWriter::xfOf(int style) const {
  if (style < 0 || style >= m_styles.size())
    throw EXlsError(QStringLiteral("儲存格格式 %1 不存在。").arg(style));
  return uint16_t(FirstCellXf + style);
}

uint32_t XlsWriter::stringIndex(const QString& text) {
  auto it = m_stringIds.constFind(text);
  if (it != m_stringIds.constEnd()) return it.value();
  const uint32_t id = uint32_t(m_strings.size());
  m_strings.append(text);
  m_stringIds.insert(text, id);
  return id;
}

void XlsWriter::setText(int row, int col, const QString& text, int style) {
  if (text.size() > MaxCellChars)
    throw EXlsError(
        QStringLiteral("第 %1 列第 %2 欄(%3)的內容有 %4 個字,超過 Excel 97-2003 檔案每格 %5 個字的上限,無法存檔。")
            .arg(QString::number(row + 1), QString::number(col + 1), columnName(col) + QString::number(row + 1),
                 QString::number(text.size()), QString::number(MaxCellChars)));
  const uint16_t x = xfOf(style);
  Cell& c = cellAt(row, col);
  if (text.isEmpty()) return;  // an empty text is an empty cell
  c.kind = Kind::Text;
  c.xf = x;
  c.sst = stringIndex(text);
  ++m_stringRefs;
}

void XlsWriter::setNumber(int row, int col, double value, int style) {
  if (!std::isfinite(value)) {
    setText(row, col, FormatFloat(QString(), value), style);
    return;
  }
  const uint16_t x = xfOf(style);
  Cell& c = cellAt(row, col);
  c.kind = Kind::Number;
  c.xf = x;
  c.number = value;
}

int XlsWriter::dateStyle(int style, bool withTime) {
  xfOf(style);
  if (!m_styles[style].numberFormat.isEmpty()) return style;
  QHash<int, int>& cache = withTime ? m_dateTimeStyleOf : m_dateStyleOf;
  auto it = cache.constFind(style);
  if (it != cache.constEnd()) return it.value();
  Style s = m_styles[style];
  s.numberFormat = withTime ? QStringLiteral("yyyy/mm/dd hh:mm:ss") : QStringLiteral("yyyy/mm/dd");
  const int id = addStyle(s);
  cache.insert(style, id);
  return id;
}

double XlsWriter::serialOf(double dateValue) {
  // The spreadsheet counts 1900-01-01 as 1 and has a 29 February 1900, so its numbers
  // equal the program's from 1900-03-01 (61) on and are one less before.
  if (!std::isfinite(dateValue)) return -1;
  if (dateValue >= 61) return dateValue;
  if (dateValue >= 2) return dateValue - 1;
  if (dateValue >= 0 && dateValue < 1) return dateValue;  // a time of day alone
  return -1;
}

void XlsWriter::setDateTime(int row, int col, double value, int style) {
  const double serial = serialOf(value);
  if (serial < 0) {
    const bool hasTime = std::isfinite(value) && value != std::floor(value);
    QString text;
    if (std::isfinite(value))
      text = FormatDateTime(hasTime ? QStringLiteral("yyyy/mm/dd hh:nn:ss") : QStringLiteral("yyyy/mm/dd"), value);
    setText(row, col, text, style);
    return;
  }
  const int s = dateStyle(style, serial != std::floor(serial) && serial >= 1);
  setNumber(row, col, serial, s);
}

void XlsWriter::setColumnWidth(int col, int pixels) {
  if (col < 0 || col >= MaxColumns) return;
  m_widths.insert(col, qMax(0, pixels));
}

QString XlsWriter::dateFormatCode(const QString& displayFormat) {
  // The program writes minutes as "n"; the spreadsheet as "m" after an hour.
  QString out;
  QChar quote;
  for (int i = 0; i < displayFormat.size(); ++i) {
    const QChar c = displayFormat[i];
    if (!quote.isNull()) {
      if (c == quote) {
        out += QLatin1Char('"');
        quote = QChar();
      } else {
        out += c;
      }
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      out += QLatin1Char('"');
    } else if (c.toLower() == QLatin1Char('n')) {
      out += QLatin1Char('m');
    } else if (c.toLower() == QLatin1Char('z')) {
      out += QLatin1Char('0');
    } else {
      out += c;
    }
  }
  if (!quote.isNull()) out += QLatin1Char('"');
  return out;
}

// ---------------------------------------------------------------------------------------

QByteArray XlsWriter::workbookStream() const {
  QByteArray b;
  b.reserve(qsizetype(m_rows.size()) * qsizetype(m_cols) * 14 + 8192);
  Out o(b);

  // Globals.
  bof(o, 0x0005);
  o.begin(rINTERFACEHDR);
  o.u16(1200);
  o.end();
  o.begin(rINTERFACEEND);
  o.end();
  o.begin(rCODEPAGE);
  o.u16(1200);  // texts are UTF-16
  o.end();
  o.begin(rWINDOW1);
  o.u16(0);       // left
  o.u16(0);       // top
  o.u16(0x4000);  // width
  o.u16(0x2000);  // height
  o.u16(0x0038);  // scroll bars and sheet tabs shown
  o.u16(0);       // active sheet
  o.u16(0);       // first visible tab
  o.u16(1);       // selected sheets
  o.u16(0x0258);  // tab bar width ratio
  o.end();
  o.begin(rDATEMODE);
  o.u16(0);  // dates count from 1900
  o.end();
  // Fonts 0 to 3 (4 is not used by the format) regular, then 5 bold.
  for (int i = 0; i < 4; ++i) font(o, false);
  font(o, true);
  for (int i = 0; i < m_formats.size(); ++i) {
    o.begin(rFORMAT);
    o.u16(uint16_t(FirstCustomFormat + i));
    o.str(m_formats[i], false);
    o.end();
  }
  const Style plain;
  for (int i = 0; i < FirstCellXf; ++i) xf(o, 0, 0, true, plain);
  for (const Style& s : m_styles) {
    const int fi = s.numberFormat.isEmpty() ? -1 : int(m_formats.indexOf(s.numberFormat));
    xf(o, s.bold ? 5 : 0, uint16_t(fi < 0 ? 0 : FirstCustomFormat + fi), false, s);
  }
  o.begin(rSTYLE);
  o.u16(0x8000);  // built-in style of record 0
  o.u8(0);        // Normal
  o.u8(0xFF);
  o.end();
  o.begin(rBOUNDSHEET);
  const qsizetype sheetPosAt = o.pos();
  o.u32(0);  // patched below
  o.u8(0);   // visible
  o.u8(0);   // worksheet
  o.str(m_sheetName, true);
  o.end();
  o.begin(rCOUNTRY);
  o.u16(886);
  o.u16(886);
  o.end();

  // Shared strings, going on in CONTINUE records where a record is full. A string's
  // length and option byte stay in one record; the characters of a string that goes on
  // in a CONTINUE record are preceded there by a new option byte.
  const int unique = int(m_strings.size());
  const int perBucket = qMax(8, unique / 128 + 1);
  struct Bucket {
    uint32_t pos;
    uint16_t offset;
  };
  std::vector<Bucket> buckets;
  {
    qsizetype recStart = o.pos();
    o.u16(rSST);
    o.u16(0);
    int recLen = 0;
    auto close = [&] {
      b[recStart + 2] = char(recLen & 0xFF);
      b[recStart + 3] = char(recLen >> 8);
    };
    auto next = [&] {
      close();
      recStart = o.pos();
      o.u16(rCONTINUE);
      o.u16(0);
      recLen = 0;
    };
    o.u32(m_stringRefs);
    o.u32(uint32_t(unique));
    recLen = 8;
    for (int i = 0; i < unique; ++i) {
      const QString& s = m_strings[i];
      const bool compressed = Out::isCompressible(s);
      const int charSize = compressed ? 1 : 2;
      const int need = 3 + (s.isEmpty() ? 0 : charSize);
      if (recLen + need > MaxRecordData) next();
      if (i % perBucket == 0)
        buckets.push_back({uint32_t(o.pos()), uint16_t(o.pos() - recStart)});
      o.u16(uint16_t(s.size()));
      o.u8(compressed ? 0 : 1);
      recLen += 3;
      qsizetype done = 0;
      while (done < s.size()) {
        int room = (MaxRecordData - recLen) / charSize;
        if (room == 0) {
          next();
          o.u8(compressed ? 0 : 1);
          recLen = 1;
          room = (MaxRecordData - recLen) / charSize;
        }
        const qsizetype n = qMin<qsizetype>(room, s.size() - done);
        o.chars(s.constData() + done, n, compressed);
        recLen += int(n) * charSize;
        done += n;
      }
    }
    close();
  }
  o.begin(rEXTSST);
  o.u16(uint16_t(perBucket));
  for (const Bucket& k : buckets) {
    o.u32(k.pos);
    o.u16(k.offset);
    o.u16(0);
  }
  o.end();
  o.begin(rEOF);
  o.end();

  // The sheet.
  o.patch32(sheetPosAt, uint32_t(o.pos()));
  bof(o, 0x0010);
  o.begin(rDEFCOLWIDTH);
  o.u16(8);
  o.end();
  QList<int> widthCols = m_widths.keys();
  std::sort(widthCols.begin(), widthCols.end());
  for (int c : widthCols) {
    o.begin(rCOLINFO);
    o.u16(uint16_t(c));
    o.u16(uint16_t(c));
    // In 1/256 of the width of a digit, 8 pixels on the screen.
    o.u16(uint16_t(qMin(255 * 256, (m_widths.value(c) * 256 + 4) / 8)));
    o.u16(FirstCellXf);
    o.u16(0);
    o.u16(0);
    o.end();
  }
  o.begin(rDIMENSIONS);
  o.u32(0);
  o.u32(uint32_t(m_rows.size()));
  o.u16(0);
  o.u16(uint16_t(m_cols));
  o.u16(0);
  o.end();
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const std::vector<Cell>& row = m_rows[r];
    for (size_t c = 0; c < row.size(); ++c) {
      const Cell& cell = row[c];
      switch (cell.kind) {
        case Kind::Empty:
          break;
        case Kind::Text:
          o.begin(rLABELSST);
          o.u16(uint16_t(r));
          o.u16(uint16_t(c));
          o.u16(cell.xf);
          o.u32(cell.sst);
          o.end();
          break;
        case Kind::Number:
          o.begin(rNUMBER);
          o.u16(uint16_t(r));
          o.u16(uint16_t(c));
          o.u16(cell.xf);
          o.f64(cell.number);
          o.end();
          break;
      }
    }
  }
  o.begin(rWINDOW2);
  o.u16(0x06B6);  // grid lines, headings, zeros, outline symbols; selected, shown
  o.u16(0);       // top row
  o.u16(0);       // left column
  o.u16(64);      // heading colour: automatic
  o.u16(0);
  o.u16(0);  // zoom of page-break preview: default
  o.u16(0);  // zoom: default
  o.u16(0);
  o.u16(0);
  o.end();
  o.begin(rSELECTION);
  o.u8(3);   // pane
  o.u16(0);  // active cell row
  o.u16(0);  // active cell column
  o.u16(0);  // active reference
  o.u16(1);  // one range
  o.u16(0);
  o.u16(0);
  o.u8(0);
  o.u8(0);
  o.end();
  o.begin(rEOF);
  o.end();
  if (b.size() < MinStreamSize) b.append(QByteArray(MinStreamSize - b.size(), '\0'));
  return b;
}

QByteArray XlsWriter::fileBytes() const {
  const QByteArray stream = workbookStream();
  gsf_init();
  GsfOutput* mem = gsf_output_memory_new();
  GsfOutfile* ole = gsf_outfile_msole_new(mem);
  GsfOutput* wb = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = wb && gsf_output_write(wb, size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
  if (wb) {
    ok = gsf_output_close(wb) && ok;
    g_object_unref(wb);
  }
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  QByteArray bytes;
  if (ok) {
    const guint8* p = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
    bytes = QByteArray(reinterpret_cast<const char*>(p), qsizetype(gsf_output_size(mem)));
  }
  if (!gsf_output_is_closed(mem)) gsf_output_close(mem);
  g_object_unref(mem);
  if (!ok) throw EXlsError(QStringLiteral("無法產生 Excel 檔案內容。"));
  return bytes;
}

namespace {

// Writes bytes to path through a temporary file beside it that takes the name only when
// every byte is on the disk. (A short write followed by an error, as on a full disk or past
// a file size limit, must not leave a cut file under the target's name.) An error text, or
// an empty one.
QString writeWhole(const QString& path, const QByteArray& bytes) {
  const QFileInfo fi(path);
  const QByteArray target = QFile::encodeName(fi.absoluteFilePath());
  QByteArray tmpl = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.constData());
    return QString::fromLocal8Bit(std::strerror(err));
  };
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(ENOSPC);
    p += n;
    left -= n;
  }
  if (::fsync(fd) != 0) return fail(errno);
  // The new file gets the old file's permissions, or those of a newly made file.
  struct stat st {};
  mode_t mode;
  if (::stat(target.constData(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmpl.constData());
    return QString::fromLocal8Bit(std::strerror(err));
  }
  if (::rename(tmpl.constData(), target.constData()) != 0) {
    const int err = errno;
    ::unlink(tmpl.constData());
    return QString::fromLocal8Bit(std::strerror(err));
  }
  return QString();
}

}  // namespace

void XlsWriter::saveToFile(const QString& path) const {
  const QByteArray bytes = fileBytes();
  const QString why = writeWhole(path, bytes);
  if (!why.isEmpty()) throw EXlsError(QStringLiteral("無法寫入檔案 %1:%2").arg(path, why));
}

}  // namespace widgets
