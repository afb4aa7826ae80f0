#pragma once
// Reads an .xls file back with python3-xlrd, a reader independent of our writer, and
// hands the first sheet's cells to the tests.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

struct XlsCellBack {
  int type = 0;       // xlrd's cell type: 0 empty, 1 text, 2 number, 3 date, 4 boolean
  QString text;       // type 1
  double number = 0;  // types 2 and 3
  QString format;     // the cell's number format code
  bool bold = false;
};

struct XlsBack {
  QString error;  // xlrd's complaint, empty when it read the file
  QString sheetName;
  int sheets = 0;
  int rows = 0;
  int cols = 0;
  QJsonObject raw;
  XlsCellBack cell(int r, int c) const;
  int columnWidth(int c) const;  // in 1/256 characters; -1 without COLINFO
};

XlsBack readXlsBack(const QString& path);
