/*
 * Holds a list of lines and reads or writes it as name=value pairs, CR LF text and quoted
 * delimited text. Every reading and writing path goes through lines_. The same helper that decides
 * quoting on write also splits on read, which keeps the two forms in step.
 */
#include "StringList.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr QChar kSeparator = QLatin1Char('=');

// Every code unit up to U+0020, space included, counts as blank, both when deciding quotes on
// write and when splitting on read.
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

}  // namespace

int TStringList::Add(const QString& s) {
  lines_.append(s);
  return Count() - 1;
}

void TStringList::Insert(int index, const QString& s) {
  if (index < 0 || index > Count()) throw std::out_of_range("string list index out of bounds");
  lines_.insert(index, s);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("string list index out of bounds");
  lines_.removeAt(index);
}

const QString& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("string list index out of bounds");
  return lines_[index];
}

void TStringList::SetStrings(int index, const QString& s) {
  if (index < 0 || index >= Count()) throw std::out_of_range("string list index out of bounds");
  lines_[index] = s;
}

bool TStringList::same(const QString& a, const QString& b) const {
  return a.compare(b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int TStringList::IndexOf(const QString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (same(lines_[i], s)) return i;
  return -1;
}

QString TStringList::Names(int index) const {
  const QString& line = Strings(index);
  // Split at the first '=', so "a=b=c" has name "a" and value "b=c".
  const int p = line.indexOf(kSeparator);
  return p < 0 ? QString() : line.left(p);
}

QString TStringList::ValueFromIndex(int index) const {
  const QString& line = Strings(index);
  const int p = line.indexOf(kSeparator);
  return p < 0 ? QString() : line.mid(p + 1);
}

int TStringList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const int p = lines_[i].indexOf(kSeparator);
    // Lines without '=' are skipped, so a name never matches a plain line even when the texts are
    // equal.
    if (p >= 0 && same(lines_[i].left(p), name)) return i;
  }
  return -1;
}

QString TStringList::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value) {
  int i = IndexOfName(name);
  // An empty value removes the line rather than storing "name=", so Values cannot tell a missing
  // name from an empty value.
  if (value.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) i = Add(QString());
  lines_[i] = name + kSeparator + value;
}

QString TStringList::Text() const {
  QString out;
  for (const QString& line : lines_) out += line + QLatin1String("\r\n");
  return out;
}

void TStringList::SetText(const QString& text) {
  lines_.clear();
  const int n = text.size();
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines_.append(text.mid(start, i - start));
    // CR LF counts as one break because i steps past the LF, so "a\r\nb" gives two lines, not
    // three.
    if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // Only text after the last break becomes a line, so a trailing break adds none and empty text
  // gives no lines.
  if (start < n) lines_.append(text.mid(start));
}

QString TStringList::CommaText() const {
  return joinDelimited(QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& text) {
  splitDelimited(text, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TStringList::DelimitedText() const {
  return joinDelimited(delimiter_, quoteChar_, strict_);
}

void TStringList::SetDelimitedText(const QString& text) {
  splitDelimited(text, delimiter_, quoteChar_, strict_);
}

QString TStringList::joinDelimited(QChar delimiter, QChar quote, bool strict) const {
  // One empty item alone must not vanish: bare, it would read back as no item at all.
  if (Count() == 1 && lines_.first().isEmpty()) return QString(2, quote);
  QString out;
  for (int i = 0; i < Count(); ++i) {
    const QString& item = lines_[i];
    const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](QChar c) {
      return c == quote || c == delimiter || (!strict && isBlankOrControl(c));
    });
    if (i > 0) out += delimiter;
    if (needsQuotes) {
      QString doubled = item;
      // With '"' as the quote, the item a"b is written as "a""b".
      doubled.replace(quote, QString(2, quote));
      out += quote + doubled + quote;
    } else {
      out += item;
    }
  }
  return out;
}

void TStringList::splitDelimited(const QString& text, QChar delimiter, QChar quote, bool strict) {
  lines_.clear();
  const int n = text.size();
  int p = 0;
  auto skipBlanks = [&] {
    if (strict) return;
    while (p < n && isBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    QString item;
    // A quoted item keeps blanks and delimiters as text; only a lone quote char ends it.
    if (text[p] == quote) {
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          // The closing quote ends the item; whatever follows it before the next delimiter is read
          // as a new item, so "x"y gives the items x and y.
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const int start = p;
      while (p < n && text[p] != delimiter && (strict || !isBlankOrControl(text[p]))) ++p;
      item = text.mid(start, p - start);
    }
    lines_.append(item);
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      ++p;
      // A delimiter at the very end yields an empty last item, matching how joinDelimited writes
      // "a," for the list a and an empty line.
      if (p == n) lines_.append(QString());
      skipBlanks();
    }
  }
}

void TStringList::Sort(const std::function<int(const QString&, const QString&)>& compare) {
  // The three-way result of compare becomes the less-than test that std::stable_sort needs.
  std::stable_sort(lines_.begin(), lines_.end(),
                   [&](const QString& a, const QString& b) { return compare(a, b) < 0; });
}
