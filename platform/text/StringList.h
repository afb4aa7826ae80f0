#pragma once
// A list of text lines with name=value access and the comma-text form.
//
// Delimited text (CommaText uses ',' and '"'):
//  - reading: items are separated by the delimiter; unless StrictDelimiter is set, blanks and
//    control characters (up to U+0020) outside quotes separate items too and are dropped
//    around them. An item that starts with the quote char runs to the next lone quote char;
//    a doubled quote char inside stands for one; a quote that is never closed runs to the
//    end of the text. Two delimiters in a row give an empty item, and so does a delimiter
//    at the very end. Empty text gives no items.
//  - writing: items joined by the delimiter; an item is quoted (quote chars inside doubled)
//    when it holds a quote char or the delimiter or, unless StrictDelimiter is set, a blank
//    or control character. An empty item is written bare ("a,,b", "a,"), except that a list
//    of exactly one empty item gives two quote chars; an empty list gives empty text.
//    Every list reads back as itself.
// Names and values: a line "name=value" has the name before its first "=" and the value
// after it; a line without "=" has neither. Names and IndexOf compare without regard to
// case unless CaseSensitive is set.
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

class TStringList {
 public:
  TStringList() = default;
  explicit TStringList(const QStringList& lines) : lines_(lines) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  // Adds a line at the end and gives its index.
  int Add(const QString& s);
  void Insert(int index, const QString& s);
  void Delete(int index);
  void Clear() { lines_.clear(); }

  // Index checked: std::out_of_range for an index outside 0..Count()-1.
  const QString& Strings(int index) const;
  void SetStrings(int index, const QString& s);
  const QString& operator[](int index) const { return Strings(index); }

  // Index of the first equal line, or -1.
  int IndexOf(const QString& s) const;

  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  int IndexOfName(const QString& name) const;
  // The value of the first line named name, or empty text.
  QString Values(const QString& name) const;
  // Replaces the value of the first line named name, or adds "name=value"; an empty value
  // deletes that line.
  void SetValues(const QString& name, const QString& value);

  // Lines each followed by CR LF.
  QString Text() const;
  // Splits at CR LF, LF or CR; a break at the very end adds no empty line.
  void SetText(const QString& text);

  QString CommaText() const;
  void SetCommaText(const QString& text);

  QString DelimitedText() const;
  void SetDelimitedText(const QString& text);
  QChar Delimiter() const { return delimiter_; }
  void SetDelimiter(QChar c) { delimiter_ = c; }
  QChar QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(QChar c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strict_; }
  void SetStrictDelimiter(bool on) { strict_ = on; }

  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool on) { caseSensitive_ = on; }

  // Sorts the lines by compare (negative, zero or positive, as a < b, a == b, a > b);
  // lines that compare equal keep their order.
  void Sort(const std::function<int(const QString&, const QString&)>& compare);

  const QStringList& ToStringList() const { return lines_; }

 private:
  bool same(const QString& a, const QString& b) const;
  QString joinDelimited(QChar delimiter, QChar quote, bool strict) const;
  void splitDelimited(const QString& text, QChar delimiter, QChar quote, bool strict);

  QStringList lines_;
  QChar delimiter_ = QLatin1Char(',');
  QChar quoteChar_ = QLatin1Char('"');
  bool strict_ = false;
  bool caseSensitive_ = false;
};
