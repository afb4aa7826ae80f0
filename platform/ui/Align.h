#pragma once
// Child placement by side: controls aligned to the top, bottom, left or right take a strip
// of their parent in that order (each keeps its own height or width), and the control
// aligned to the client area takes what remains.
#include <QLayout>
#include <QList>

namespace ui {

enum class Align { None, Top, Bottom, Left, Right, Client };

class AlignLayout : public QLayout {
  Q_OBJECT
 public:
  explicit AlignLayout(QWidget* parent);
  ~AlignLayout() override;

  void setAlign(QWidget* w, Align a);
  Align alignOf(const QWidget* w) const;

  void addItem(QLayoutItem* item) override;  // added as Align::None
  int count() const override { return m_entries.size(); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int indexOf(const QWidget* w) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& r) override;

 private:
  struct Entry {
    QLayoutItem* item;
    Align align;
  };
  QList<Entry> m_entries;
};

// Aligns w inside its parent widget (which gets an AlignLayout when it has no layout).
void setAlign(QWidget* w, Align a);
Align alignOf(const QWidget* w);

}  // namespace ui
