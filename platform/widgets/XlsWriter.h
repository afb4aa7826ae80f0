#pragma once
// Excel 97-2003 workbooks: BIFF8 records in a "Workbook" stream of an OLE2 compound file,
// holding one sheet of texts, numbers and dates.
//
// The cells are kept in memory until the file is written, and every limit of the format (rows,
// columns, characters in a cell, cell styles) is checked while cells are set, so a workbook
// that the format cannot hold fails with a message before any file is touched. The file is
// written under a temporary name beside the target and takes the target's name only when
// it is complete, so a failed save leaves the old file as it was.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/text/Exception.h"

namespace widgets {

// A workbook that the format cannot hold, or a file that cannot be written.
class EXlsError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EXlsError"); }
};

class XlsWriter {
 public:
  static constexpr int MaxRows = 65536;
  static constexpr int MaxColumns = 256;
  static constexpr int MaxCellChars = 32767;
  static constexpr int MaxStyles = 4000;

  enum class HAlign { General, Left, Center, Right };

  // The look of a cell. numberFormat is a format code of the spreadsheet ("0.00",
  // "#,##0", "yyyy/mm/dd hh:mm"; empty: General).
  struct Style {
    QString numberFormat;
    bool bold = false;
    HAlign align = HAlign::General;
    bool wrap = false;
    bool operator==(const Style& o) const {
      return numberFormat == o.numberFormat && bold == o.bold && align == o.align && wrap == o.wrap;
    }
  };

  // sheetName: at most 31 characters, none of []:*?/\ (others are replaced by "_", longer
  // names are cut); an empty name becomes "Sheet1".
  explicit XlsWriter(const QString& sheetName = QString());

  QString sheetName() const { return m_sheetName; }

  // A style for the setters; 0 is the default look. Equal styles give the same number.
  int addStyle(const Style& style);

  // Fails with a message when rows or columns are more than the format holds. Exporters
  // call it with the whole size before they set the first cell.
  static void checkSize(qint64 rows, qint64 columns);

  // Makes room for a sheet of this size (an exporter that knows it calls it first).
  void reserve(int rows, int columns);

  // Cells. Row and column count from 0. Setting a cell twice keeps the last value.
  void setText(int row, int col, const QString& text, int style = 0);
  void setNumber(int row, int col, double value, int style = 0);
  // A date and time counted in days since 1899-12-30 (the program's date values). A style
  // without a number format gets "yyyy/mm/dd", or "yyyy/mm/dd hh:mm:ss" when the value has
  // a time of day. Dates before 1900-01-01 (which the format cannot show) are written as
  // text.
  void setDateTime(int row, int col, double value, int style = 0);
  // Column width in screen pixels (at 8 pixels a character).
  void setColumnWidth(int col, int pixels);

  int rowCount() const { return int(m_rows.size()); }  // last used row + 1
  int columnCount() const { return m_cols; }           // last used column + 1

  // The BIFF8 "Workbook" stream.
  QByteArray workbookStream() const;
  // The same stream handed to sink in pieces as it is made (it is never held whole).
  void writeStream(const std::function<void(const char*, size_t)>& sink) const;
  // The compound file holding the stream.
  QByteArray fileBytes() const;
  // Writes the file (replacing an existing one only when the new one is complete).
  void saveToFile(const QString& path) const;

  // The spreadsheet's date number of a program date value (days since 1899-12-30), or -1
  // when the spreadsheet cannot show it as a date (before 1900-01-01).
  static double serialOf(double dateValue);
  // A program display format of dates and times ("yyyy/mm/dd hh:nn") as a spreadsheet
  // number format ("yyyy/mm/dd hh:mm").
  static QString dateFormatCode(const QString& displayFormat);

 private:
  enum class Kind : uint8_t { Empty, Text, Number };
  struct Cell {
    Kind kind = Kind::Empty;
    uint16_t xf = 0;
    uint32_t sst = 0;
    double number = 0;
  };
  struct Xf {
    Style style;
    uint16_t format = 0;
  };

  Cell& cellAt(int row, int col);
  uint16_t xfOf(int style) const;
  int dateStyle(int style, bool withTime);
  uint32_t stringIndex(const QString& text);

  QString m_sheetName;
  std::vector<std::vector<Cell>> m_rows;
  int m_cols = 0;
  QList<Style> m_styles;  // [0] is the default
  QList<QString> m_formats;  // custom number formats, from index 164
  QHash<QString, uint32_t> m_stringIds;
  QList<QString> m_strings;
  uint32_t m_stringRefs = 0;
  QHash<int, int> m_widths;  // column -> pixels
  int m_dateStyle = -1, m_dateTimeStyle = -1;
  QHash<int, int> m_dateStyleOf, m_dateTimeStyleOf;  // style without format -> with
};

}  // namespace widgets
