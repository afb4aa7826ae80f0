#pragma once
// Drop-down editors: the combo box in its three list styles, the image combo box (a fixed
// list of described values), the lookup combo box (rows of a list model, chosen by key)
// and the check combo box (several items ticked at once).
#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <functional>

#include "platform/widgets/Editor.h"

class QAbstractItemModel;
class QStandardItemModel;

namespace widgets {

enum class ListStyle {
  EditList,       // any text; the list offers values
  EditFixedList,  // typing, but only listed values are taken
  FixedList,      // only listed values can be chosen
};

// Settings of a combo box that several editors can share (a repository item).
struct ComboProperties {
  QStringList items;
  ListStyle listStyle = ListStyle::EditList;
  int dropDownRows = 8;
  bool clearWithBackspace = false;  // Backspace empties the value
};

class ComboBox : public QComboBox, public Editor {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override { return currentText(); }
  bool isPopupOpen() const override { return m_popup; }

  ListStyle listStyle() const { return m_style; }
  void setListStyle(ListStyle s);
  int dropDownRows() const { return maxVisibleItems(); }
  void setDropDownRows(int rows) { setMaxVisibleItems(std::max(1, rows)); }
  bool clearWithBackspace() const { return m_clearBackspace; }
  void setClearWithBackspace(bool on) { m_clearBackspace = on; }
  // Takes the settings (and the items) of a shared repository item.
  void setProperties(const ComboProperties& p);

  QString text() const { return currentText(); }
  void setText(const QString& t) { setEditValue(t); }

  // Runs just before the list drops down (it may fill the list). When it raises, the error
  // is shown and the list stays closed.
  std::function<void()> OnInitPopup;

  void showPopup() override;
  void hidePopup() override;

 signals:
  void changed();

 protected:
  void applyEditValue(const QVariant& v) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTextEdited(const QString& t);
  void keepValue();  // items added to the list leave the value as it was
  QString m_value;
  ListStyle m_style = ListStyle::EditList;
  bool m_clearBackspace = false;
  bool m_popup = false;
};

// One entry of an image combo box.
struct ImageComboItem {
  QString description;
  QVariant value;
  int imageIndex = -1;
};

class ImageComboBox : public QComboBox, public Editor {
  Q_OBJECT
 public:
  explicit ImageComboBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;
  bool isPopupOpen() const override { return m_popup; }

  void setItems(const QList<ImageComboItem>& items);
  QList<ImageComboItem> items() const { return m_items; }
  void addItem(const ImageComboItem& item);
  bool clearWithBackspace() const { return m_clearBackspace; }
  void setClearWithBackspace(bool on) { m_clearBackspace = on; }

  void showPopup() override;
  void hidePopup() override;

 signals:
  void changed();

 protected:
  void applyEditValue(const QVariant& v) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QList<ImageComboItem> m_items;
  QVariant m_value;
  bool m_clearBackspace = false;
  bool m_popup = false;
};

// Where a lookup combo box takes its rows from.
struct LookupProperties {
  QPointer<QAbstractItemModel> model;
  int keyColumn = 0;
  QList<int> listColumns;  // the columns shown in the list; the first is shown in the editor
  int listFieldIndex = 0;  // which of listColumns the editor shows
  QList<int> listWidths;   // display width in characters of each of listColumns
};

class LookupComboBox : public QComboBox, public Editor {
  Q_OBJECT
 public:
  explicit LookupComboBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override { return m_key; }
  bool isPopupOpen() const override { return m_popup; }

  void setProperties(const LookupProperties& p);
  const LookupProperties& properties() const { return m_props; }
  bool clearWithBackspace() const { return m_clearBackspace; }
  void setClearWithBackspace(bool on) { m_clearBackspace = on; }

  // The key as text (empty when nothing is chosen).
  QString keyText() const { return m_key.isNull() ? QString() : m_key.toString(); }
  // The row of the list model whose key equals key, -1 when none.
  int findKey(const QVariant& key) const;
  // The value of list column i (of listColumns) in the row of the current key.
  QVariant listValue(int i) const;

  void showPopup() override;
  void hidePopup() override;

 signals:
  void changed();

 protected:
  void applyEditValue(const QVariant& v) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void sync();
  LookupProperties m_props;
  QVariant m_key;
  bool m_clearBackspace = false;
  bool m_popup = false;
  bool m_syncing = false;
};

// Settings of a check combo box shared through a repository item.
struct CheckComboProperties {
  QStringList items;  // the descriptions, in order
  QString delimiter = QStringLiteral(";");
};

class CheckComboBox : public QComboBox, public Editor {
  Q_OBJECT
 public:
  explicit CheckComboBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;  // bit i set when item i is ticked
  bool isPopupOpen() const override { return m_popup; }

  void setProperties(const CheckComboProperties& p);
  const CheckComboProperties& properties() const { return m_props; }
  bool isChecked(int i) const;
  void setChecked(int i, bool on);
  QString displayText() const;

  void showPopup() override;
  void hidePopup() override;

 signals:
  void changed();

 protected:
  void applyEditValue(const QVariant& v) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStandardItemModel* m_model;
  CheckComboProperties m_props;
  bool m_popup = false;
};

}  // namespace widgets
