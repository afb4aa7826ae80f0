/*
 * Runs an embedded Python script under /usr/bin/python3 that opens the .xls with xlrd and prints
 * its first sheet as one JSON object. readXlsBack parses that output into an XlsBack and keeps the
 * whole object in raw, which cell and columnWidth search later. Cells are keyed "row,col" and hold
 * [type, value, format, bold], and empty cells are left out.
 */
#include "XlsReadBack.h"

#include <QJsonDocument>
#include <QProcess>

namespace {
// When xlrd cannot open the file, the script prints an "error" field and exits 0, so only a
// failure of Python itself shows as a nonzero exit. A font weight of 700 or more counts as bold.
const char* kScript = R"PY(
import json, sys, xlrd
try:
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True)
except Exception as e:
    print(json.dumps({"error": "%s: %s" % (type(e).__name__, e)}))
    sys.exit(0)
sh = book.sheet_by_index(0)
cells = {}
for r in range(sh.nrows):
    for c in range(sh.row_len(r)):
        cell = sh.cell(r, c)
        if cell.ctype == 0:
            continue
        xf = book.xf_list[cell.xf_index]
        fmt = book.format_map[xf.format_key].format_str
        bold = book.font_list[xf.font_index].weight >= 700
        cells["%d,%d" % (r, c)] = [cell.ctype, cell.value, fmt, bold]
widths = {str(k): v.width for k, v in sh.colinfo_map.items()}
print(json.dumps({"sheets": book.nsheets, "name": sh.name, "rows": sh.nrows,
                  "cols": sh.ncols, "cells": cells, "widths": widths}))
)PY";
}  // namespace

XlsBack readXlsBack(const QString& path) {
  XlsBack b;
  QProcess p;
  // Debian's interpreter, where python3-xlrd is installed (another python3 may come first
  // on the path).
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
  // On a timeout after two minutes or a nonzero exit, stderr goes to error and every other field
  // keeps its default.
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    b.error = QStringLiteral("python3 failed: ") + QString::fromUtf8(p.readAllStandardError());
    return b;
  }
  // Output that is not JSON parses to an empty object, which leaves error empty and all counts at
  // zero.
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  b.error = o.value(QStringLiteral("error")).toString();
  b.raw = o;
  b.sheets = o.value(QStringLiteral("sheets")).toInt();
  b.sheetName = o.value(QStringLiteral("name")).toString();
  b.rows = o.value(QStringLiteral("rows")).toInt();
  b.cols = o.value(QStringLiteral("cols")).toInt();
  return b;
}

XlsCellBack XlsBack::cell(int r, int c) const {
  XlsCellBack x;
  const QJsonArray v =
      raw.value(QStringLiteral("cells")).toObject().value(QStringLiteral("%1,%2").arg(r).arg(c)).toArray();
  // A cell missing from the map, whether empty or outside the sheet, comes back with type 0.
  if (v.isEmpty()) return x;
  x.type = v.at(0).toInt();
  // Only text cells fill text; every other type reads its value as a number.
  if (x.type == 1)
    x.text = v.at(1).toString();
  else
    x.number = v.at(1).toDouble();
  x.format = v.at(2).toString();
  x.bold = v.at(3).toBool();
  return x;
}

int XlsBack::columnWidth(int c) const {
  const QJsonValue v = raw.value(QStringLiteral("widths")).toObject().value(QString::number(c));
  // Widths are keyed by the column number as a string.
  return v.isUndefined() ? -1 : v.toInt();
}
