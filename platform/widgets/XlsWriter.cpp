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
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/text/DateTime.h"
#include "platform/text/FormatFloat.h"

#include <dlfcn.h>

extern "C" {
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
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

// Record bytes in a buffer of their own, appended without a call per byte. A sink, when set,
// takes what is buffered whenever flush() is called; records are whole in the buffer until
// then (their lengths are patched in place).
class Out {
 public:
  using Sink = std::function<void(const char*, size_t)>;
  explicit Out(Sink sink) : sink_(std::move(sink)) {}
  void u8(uint8_t v) { put(&v, 1); }
  void u16(uint16_t v) {
    const uint8_t c[2] = {uint8_t(v & 0xFF), uint8_t(v >> 8)};
    put(c, 2);
  }
  void u32(uint32_t v) {
    const uint8_t c[4] = {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF), uint8_t(v >> 24)};
    put(c, 4);
  }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(uint32_t(bits & 0xFFFFFFFFu));
    u32(uint32_t(bits >> 32));
  }
  // Position in the whole stream (bytes handed to the sink included).
  qsizetype pos() const { return flushed_ + qsizetype(size_); }
  // A record: header now, length patched by end().
  void begin(uint16_t id) {
    u16(id);
    m_len = pos();
    u16(0);
  }
  void end() {
    const qsizetype n = pos() - m_len - 2;
    Q_ASSERT(n <= MaxRecordData);
    at(m_len) = char(n & 0xFF);
    at(m_len + 1) = char(n >> 8);
  }
  void patch16(qsizetype where, uint16_t v) {
    at(where) = char(v & 0xFF);
    at(where + 1) = char(v >> 8);
  }
  void patch32(qsizetype where, uint32_t v) {
    for (int i = 0; i < 4; ++i) at(where + i) = char((v >> (8 * i)) & 0xFF);
  }
  // A cell record whole: row, column, cell format and the value's bytes (little-endian, as
  // the machine's own on the platforms the program runs on).
  void record(uint16_t id, uint16_t row, uint16_t col, uint16_t xf, const void* value, uint16_t size) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "cell records are copied in the machine's byte order");
    const uint16_t head[5] = {id, uint16_t(6 + size), row, col, xf};
    char* d = grow(sizeof head + size);
    std::memcpy(d, head, sizeof head);
    std::memcpy(d + sizeof head, value, size);
  }
  // Characters of a string: one byte each when compressed, else UTF-16LE.
  void chars(const QChar* p, qsizetype n, bool compressed) {
    char* d = grow(size_t(n) * (compressed ? 1 : 2));
    if (compressed) {
      for (qsizetype i = 0; i < n; ++i) d[i] = char(p[i].unicode());
    } else {
      for (qsizetype i = 0; i < n; ++i) {
        d[2 * i] = char(p[i].unicode() & 0xFF);
        d[2 * i + 1] = char(p[i].unicode() >> 8);
      }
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
  // Hands what is buffered to the sink (no record may be open).
  void flush() {
    if (!sink_ || size_ == 0) return;
    sink_(buf_.get(), size_);
    flushed_ += qsizetype(size_);
    size_ = 0;
  }
  // Flushes once the buffer holds this much.
  void flushPast(size_t bytes) {
    if (size_ >= bytes) flush();
  }

 private:
  // n more bytes at the end, to be written by the caller.
  char* grow(size_t n) {
    if (size_ + n > capacity_) {
      const size_t cap = std::max(size_ + n, std::max<size_t>(capacity_ * 2, 1 << 16));
      std::unique_ptr<char[]> bigger(new char[cap]);
      if (size_) std::memcpy(bigger.get(), buf_.get(), size_);
      buf_ = std::move(bigger);
      capacity_ = cap;
    }
    char* at0 = buf_.get() + size_;
    size_ += n;
    return at0;
  }
  void put(const void* p, size_t n) { std::memcpy(grow(n), p, n); }
  char& at(qsizetype where) {
    Q_ASSERT(where >= flushed_ && size_t(where - flushed_) < size_);
    return buf_[size_t(where - flushed_)];
  }

  Sink sink_;
  std::unique_ptr<char[]> buf_;
  size_t size_ = 0, capacity_ = 0;
  qsizetype flushed_ = 0;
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

void XlsWriter::reserve(int rows, int columns) {
  if (rows <= 0 || columns <= 0 || rows > MaxRows || columns > MaxColumns) return;
  m_rows.reserve(size_t(rows));
  // Room for every cell's text; the table grows its entries only as they come.
  m_stringIds.reserve(qsizetype(rows) * columns);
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

// The stream goes to the sink in pieces: the globals whole (their sheet position is patched
// once they are complete), then the sheet's records a buffer at a time, so that the workbook is
// never held whole while it is written.
void XlsWriter::writeStream(const std::function<void(const char*, size_t)>& sink) const {
  constexpr size_t kPiece = 64 * 1024;
  Out o(sink);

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
    auto close = [&] { o.patch16(recStart + 2, uint16_t(recLen)); };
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
  o.flush();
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
          o.record(rLABELSST, uint16_t(r), uint16_t(c), cell.xf, &cell.sst, 4);
          break;
        case Kind::Number: {
          // IEEE 754 binary64, little-endian as the records are.
          o.record(rNUMBER, uint16_t(r), uint16_t(c), cell.xf, &cell.number, 8);
          break;
        }
      }
    }
    o.flushPast(kPiece);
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
  if (o.pos() < MinStreamSize) {
    const QByteArray pad(MinStreamSize - o.pos(), '\0');
    o.flush();
    sink(pad.constData(), size_t(pad.size()));
  }
  o.flush();
}

QByteArray XlsWriter::workbookStream() const {
  QByteArray b;
  writeStream([&b](const char* p, size_t n) { b.append(p, qsizetype(n)); });
  return b;
}

namespace {

// libgsf, loaded when the first workbook is written: a program that never saves one never
// loads it (nor the libraries it pulls in), and one that does pays for it then, not at its
// start.
struct Gsf {
  decltype(&::gsf_init) init;
  decltype(&::gsf_output_memory_new) memoryNew;
  decltype(&::gsf_output_memory_get_bytes) memoryBytes;
  decltype(&::gsf_output_stdio_new_FILE) stdioNew;
  decltype(&::gsf_outfile_msole_new) msoleNew;
  decltype(&::gsf_outfile_new_child) newChild;
  decltype(&::gsf_output_write) write;
  decltype(&::gsf_output_close) close;
  decltype(&::gsf_output_is_closed) isClosed;
  decltype(&::gsf_output_error) error;
  decltype(&::gsf_output_size) size;
  decltype(&::g_object_unref) unref;
};

template <typename F>
bool bindGsf(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

const Gsf& gsf() {
  static const Gsf* loaded = []() -> const Gsf* {
    // Stays loaded for the life of the process.
    void* lib = dlopen(ORLIM_GSF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static Gsf g;
    const bool all = bindGsf(lib, "gsf_init", g.init) && bindGsf(lib, "gsf_output_memory_new", g.memoryNew) &&
                     bindGsf(lib, "gsf_output_memory_get_bytes", g.memoryBytes) &&
                     bindGsf(lib, "gsf_output_stdio_new_FILE", g.stdioNew) &&
                     bindGsf(lib, "gsf_outfile_msole_new", g.msoleNew) &&
                     bindGsf(lib, "gsf_outfile_new_child", g.newChild) && bindGsf(lib, "gsf_output_write", g.write) &&
                     bindGsf(lib, "gsf_output_close", g.close) && bindGsf(lib, "gsf_output_is_closed", g.isClosed) &&
                     bindGsf(lib, "gsf_output_error", g.error) && bindGsf(lib, "gsf_output_size", g.size) &&
                     bindGsf(lib, "g_object_unref", g.unref);  // from the GObject library libgsf uses
    if (!all) return nullptr;
    g.init();
    return &g;
  }();
  if (!loaded) throw EXlsError(QStringLiteral("無法產生 Excel 檔案內容:無法載入 %1。").arg(QStringLiteral(ORLIM_GSF_SONAME)));
  return *loaded;
}

// The GObject classes are plain C structures that start with their parent: a compound file is
// an output.
GsfOutput* asOutput(GsfOutfile* f) { return reinterpret_cast<GsfOutput*>(f); }

// The compound file holding the stream, written to sink (which is closed with it): an error
// text, or an empty one.
QString writeCompound(const XlsWriter& w, GsfOutput* sink) {
  const Gsf& g = gsf();
  GsfOutfile* ole = g.msoleNew(sink);
  GsfOutput* wb = g.newChild(ole, "Workbook", FALSE);
  bool ok = wb != nullptr;
  if (wb) {
    w.writeStream([&](const char* p, size_t n) {
      ok = ok && g.write(wb, n, reinterpret_cast<const guint8*>(p));
    });
    ok = g.close(wb) && ok;
    g.unref(wb);
  }
  ok = g.close(asOutput(ole)) && ok;
  g.unref(ole);
  if (!g.isClosed(sink)) ok = g.close(sink) && ok;
  if (ok) return QString();
  const GError* err = g.error(sink);
  return err && err->message ? QString::fromUtf8(err->message) : QStringLiteral("無法產生 Excel 檔案內容。");
}

}  // namespace

QByteArray XlsWriter::fileBytes() const {
  const Gsf& g = gsf();
  GsfOutput* mem = g.memoryNew();
  // The memory output keeps its bytes after it is closed.
  const QString why = writeCompound(*this, mem);
  QByteArray bytes;
  if (why.isEmpty()) {
    const guint8* p = g.memoryBytes(reinterpret_cast<GsfOutputMemory*>(mem));
    bytes = QByteArray(reinterpret_cast<const char*>(p), qsizetype(g.size(mem)));
  }
  g.unref(mem);
  if (!why.isEmpty()) throw EXlsError(QStringLiteral("無法產生 Excel 檔案內容。"));
  return bytes;
}

// Writes the file under a temporary name beside path that takes the name only when every
// byte is on the disk. (A short write followed by an error, as on a full disk or past a file
// size limit, must not leave a cut file under the target's name.) The compound file goes
// straight into the temporary file as it is made.
void XlsWriter::saveToFile(const QString& path) const {
  const QFileInfo fi(path);
  const QByteArray target = QFile::encodeName(fi.absoluteFilePath());
  QByteArray tmpl = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
  auto failed = [&path](const QString& why) {
    throw EXlsError(QStringLiteral("無法寫入檔案 %1:%2").arg(path, why));
  };
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) failed(QString::fromLocal8Bit(std::strerror(errno)));
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmpl.constData());
    failed(QString::fromLocal8Bit(std::strerror(err)));
  }
  auto fail = [&](const QString& why) {
    std::fclose(file);
    ::unlink(tmpl.constData());
    failed(why);
  };
  const Gsf* g = nullptr;
  try {
    g = &gsf();
  } catch (...) {
    std::fclose(file);
    ::unlink(tmpl.constData());
    throw;
  }
  GsfOutput* out = g->stdioNew(tmpl.constData(), file, TRUE);
  if (!out) fail(QStringLiteral("無法產生 Excel 檔案內容。"));
  QString why;
  try {
    why = writeCompound(*this, out);
  } catch (...) {
    g->unref(out);
    std::fclose(file);
    ::unlink(tmpl.constData());
    throw;
  }
  g->unref(out);
  if (!why.isEmpty()) fail(why);
  if (std::fflush(file) != 0 || ::fsync(fd) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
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
  if (::fchmod(fd, mode) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (std::fclose(file) != 0) {
    const int err = errno;
    ::unlink(tmpl.constData());
    failed(QString::fromLocal8Bit(std::strerror(err)));
  }
  if (::rename(tmpl.constData(), target.constData()) != 0) {
    const int err = errno;
    ::unlink(tmpl.constData());
    failed(QString::fromLocal8Bit(std::strerror(err)));
  }
}

}  // namespace widgets
