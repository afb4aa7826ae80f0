#pragma once
// Excel 97-2003 exports of the grids: a header row of captions, then one row per record
// (also the records off screen), with the text each visible column shows, in view order.
#include <QString>

namespace widgets {

class GridView;
class XlsWriter;

// Fills a workbook with the grid's rows (fails with a message when the rows or columns are
// more than the format holds, before any cell is set).
void fillXlsFromGrid(const GridView* view, XlsWriter& out);
// Writes the grid's rows to an .xls file.
void exportGridToXls(const GridView* view, const QString& path);

}  // namespace widgets
