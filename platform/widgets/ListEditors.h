#pragma once
// List and display controls: list box, check list box, list view, radio group, radio
// button, image, hyperlink and progress bar.
#include <QByteArray>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>

#include "platform/widgets/Editor.h"

namespace widgets {

class ListBox : public QListWidget, public Editor {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;  // the text of the current entry

 protected:
  void applyEditValue(const QVariant& v) override;
};

class CheckListBox : public QListWidget, public Editor {
  Q_OBJECT
 public:
  explicit CheckListBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;  // bit i set when entry i is ticked
  void addCheckItem(const QString& text, bool checked = false);
  bool isChecked(int i) const;
  void setChecked(int i, bool on);

 signals:
  void changed();

 protected:
  void applyEditValue(const QVariant& v) override;
};

class ListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent = nullptr);
};

class RadioGroup : public QGroupBox, public Editor {
  Q_OBJECT
 public:
  explicit RadioGroup(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  // The value of the chosen button (its index when the buttons carry no values).
  QVariant editValue() const override;

  void addItem(const QString& caption, const QVariant& value = QVariant());
  int count() const { return m_buttons.size(); }
  int itemIndex() const;
  void setItemIndex(int i);
  int columns() const { return m_columns; }
  void setColumns(int n);

 signals:
  void changed();

 protected:
  void applyEditValue(const QVariant& v) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void place();
  QList<QRadioButton*> m_buttons;
  QList<QVariant> m_values;
  int m_columns = 1;
};

class RadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit RadioButton(QWidget* parent = nullptr);
};

// A picture, scaled to fit and keeping its proportions. Its value is the encoded file.
class ImageEdit : public QLabel, public Editor {
  Q_OBJECT
 public:
  explicit ImageEdit(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override { return m_bytes.isEmpty() ? QVariant() : QVariant(m_bytes); }
  bool hasPicture() const { return !m_image.isNull(); }
  const QImage& picture() const { return m_image; }
  // Loads an encoded picture; false (and an empty picture) when it cannot be read.
  bool loadPicture(const QByteArray& bytes);
  void clearPicture();

 protected:
  void applyEditValue(const QVariant& v) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QByteArray m_bytes;
  QImage m_image;
};

// A read-only link: one click opens its text (or url) with the desktop's handler.
class HyperLink : public QLabel {
  Q_OBJECT
 public:
  explicit HyperLink(QWidget* parent = nullptr);
  QString url() const { return m_url.isEmpty() ? text() : m_url; }
  void setUrl(const QString& url) { m_url = url; }
  void setLinkText(const QString& text);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString m_url;
};

// A progress bar whose position never leaves its range: a position past the maximum shows
// the bar full, one below the minimum shows it empty.
class ProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  int position() const { return value(); }
  void setPosition(int pos);
  void setMax(int max);
  void setShowText(bool on) { setTextVisible(on); }
};

}  // namespace widgets
