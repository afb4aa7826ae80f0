/*
 * Copies a grid view into an XlsWriter workbook: it checks and reserves the sheet size, then
 * registers three cell styles. Row 0 gets each visible column's caption and width, and each record
 * fills the row below it with that column's display text. A column's field type and the text's
 * line breaks choose each cell's style.
 */
#include "platform/widgets/GridExport.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/XlsWriter.h"

namespace widgets {

void fillXlsFromGrid(const GridView* view, XlsWriter& out) {
  const QList<GridColumn*> cols = view->visibleColumns();
  const int rows = view->recordCount();
  // The header row is counted too, in 64 bits, so rows + 1 cannot overflow int before the check.
  XlsWriter::checkSize(qint64(rows) + 1, cols.size());
  out.reserve(rows + 1, int(cols.size()));
  const int head = out.addStyle({QString(), true, XlsWriter::HAlign::Center, false});
  const int wrap = out.addStyle({QString(), false, XlsWriter::HAlign::General, true});
  const int right = out.addStyle({QString(), false, XlsWriter::HAlign::Right, false});
  for (int c = 0; c < cols.size(); ++c) {
    out.setText(0, c, cols[c]->caption(), head);
    out.setColumnWidth(c, cols[c]->width());
  }
  QList<int> index;
  QList<bool> numeric;
  for (GridColumn* col : cols) {
    index << col->index();
    numeric << (col->field() && col->field()->isNumeric());
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols.size(); ++c) {
      const QString text = view->displayText(r, index[c]);
      // Numeric fields are right-aligned whatever their text. Other text wraps only if it holds a
      // line break, so "a\nb" gets the wrap style and "ab" gets style 0.
      const int style = numeric[c] ? right : (text.contains(QLatin1Char('\n')) ? wrap : 0);
      out.setText(r + 1, c, text, style);
    }
  }
}

void exportGridToXls(const GridView* view, const QString& path) {
  XlsWriter out;
  fillXlsFromGrid(view, out);
  out.saveToFile(path);
}

}  // namespace widgets
