#pragma once
// Reading PDFs back with poppler's tools (pdftotext, pdffonts, pdfinfo, pdftoppm): the
// independent check of what the report layer writes.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace pdftools {

// A word as pdftotext places it: its box in millimetres from the page's top-left corner.
struct Word {
  int page = 0;  // from 1
  QString text;
  QRectF box;
};

// pdftotext's text of the whole document (-layout keeps the columns apart).
QString text(const QString& pdf, bool layout = true);
// Every word with its box.
QList<Word> words(const QString& pdf);
// The words that hold the text, in the order of the document.
QList<Word> find(const QList<Word>& words, const QString& text);
// pdffonts' table lines (name, type, encoding, embedded, subset, unicode ...).
QStringList fonts(const QString& pdf);
// pdfinfo's value of a key ("Pages", "Page size", "Title" ...), with the page given for
// page-dependent keys.
QString info(const QString& pdf, const QString& key, int page = 0);
// The number of pictures in the document (pdfimages -list).
int imageCount(const QString& pdf);
// A page rendered by pdftoppm at the resolution given (a null image when it fails).
QImage render(const QString& pdf, int page, int dpi);

}  // namespace pdftools
