#pragma once
// The tree list: the records of a data set as a tree, each record under the record whose
// key equals its parent value (records without such a parent, or caught in a loop of
// parents, stand at the top), with columns under bands, grid lines, a style sheet and the
// current record kept in step with the data set both ways. Without key and parent fields
// the records form a flat list.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include "platform/widgets/Grid.h"
#include "platform/widgets/GridData.h"

class QStandardItemModel;

namespace widgets {

class XlsWriter;
class TreeList;

class TreeBand : public QObject {
  Q_OBJECT
 public:
  explicit TreeBand(TreeList* tree);
  QString caption;
};

class TreeColumn : public QObject {
  Q_OBJECT
 public:
  explicit TreeColumn(TreeList* tree, TreeBand* band);
  TreeList* tree() const { return m_tree; }
  TreeBand* band() const { return m_band; }
  QString fieldName() const { return m_fieldName; }
  void setFieldName(const QString& name);
  GridField* field() const;
  QString caption() const;
  void setCaption(const QString& c);
  int width() const { return m_width; }
  void setWidth(int px);
  bool visible() const { return m_visible; }
  void setVisible(bool on);

 private:
  TreeList* m_tree;
  QPointer<TreeBand> m_band;
  QString m_fieldName, m_caption;
  bool m_ownCaption = false;
  int m_width = 100;
  bool m_visible = true;
};

// Styles of a tree list: those of a table view and the two of its bands.
struct TreeListStyles : GridStyleSheet {
  GridStyle bandBackground, bandHeader;
};

class TreeList : public QTreeView {
  Q_OBJECT
 public:
  explicit TreeList(QWidget* parent = nullptr);
  ~TreeList() override;

  GridDataSource* dataSource() const { return m_source; }
  void setDataSource(GridDataSource* ds);
  GridDataSet* dataSet() const { return m_source ? m_source->dataSet() : nullptr; }

  // Key and parent fields (empty: a flat list).
  QString keyField() const { return m_keyField; }
  void setKeyField(const QString& name);
  QString parentField() const { return m_parentField; }
  void setParentField(const QString& name);

  const QList<TreeBand*>& bands() const { return m_bands; }
  TreeBand* createBand();
  void removeBand(TreeBand* band);
  const QList<TreeColumn*>& columns() const { return m_columns; }
  TreeColumn* createColumn(TreeBand* band);
  QList<TreeColumn*> visibleColumns() const;
  void beginUpdate();
  void endUpdate();

  bool gridLines() const { return m_gridLines; }
  void setGridLines(bool on);
  bool deleting() const { return m_deleting; }
  void setDeleting(bool on) { m_deleting = on; }
  bool cellSelect() const { return m_cellSelect; }
  void setCellSelect(bool on);
  bool cellAutoHeight() const { return m_autoHeight; }
  void setCellAutoHeight(bool on);
  const TreeListStyles* styles() const { return m_styles; }
  void setStyles(const TreeListStyles* styles);

  // Records: every node in tree order (depth first), with its level.
  struct Node {
    int record;
    int level;
  };
  QList<Node> nodesInOrder() const;
  int recordCount() const;
  int focusedRecord() const;
  void setFocusedRecord(int record);
  // The parent record of a record, -1 at the top.
  int parentRecord(int record) const;
  QString displayText(int record, TreeColumn* c) const;

  void refresh();

 protected:
  void drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void rebuild();
  void connectDataSet();
  void onCurrentChanged();
  QModelIndex indexOfRecord(int record) const;

  QPointer<GridDataSource> m_source;
  QPointer<GridDataSet> m_connected;
  QList<QMetaObject::Connection> m_connections;
  QString m_keyField, m_parentField;
  QList<TreeBand*> m_bands;
  QList<TreeColumn*> m_columns;
  int m_updating = 0;
  bool m_dirty = false;
  bool m_syncing = false;
  bool m_gridLines = false, m_deleting = true, m_cellSelect = true, m_autoHeight = false;
  const TreeListStyles* m_styles = nullptr;
  QStandardItemModel* m_model;
  QList<int> m_parents;  // per record
  QList<QPersistentModelIndex> m_indexOf;  // per record
};

// Writes the tree: a header row of captions, then every node (all expanded) in tree order
// with the text of each visible column.
void fillXlsFromTree(const TreeList* tree, XlsWriter& out);

}  // namespace widgets
