#pragma once
// The editors of the screens. Each starts at the default size of its kind, has no frame
// of its own where the layout draws the control border round it, and can be bound to a
// field (Editor).
#include <QCheckBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Editor.h"

class QToolButton;

namespace widgets {

enum class CharCase { Normal, Upper, Lower };
enum class TimeFormat { HourMinSec, HourMin, Hour };

// Default sizes of the editor kinds (width x height in pixels).
namespace defaults {
constexpr int kEditWidth = 121;
constexpr int kEditHeight = 21;
constexpr int kComboWidth = 145;
constexpr int kMemoWidth = 185;
constexpr int kMemoHeight = 89;
constexpr int kListWidth = 121;
constexpr int kListHeight = 97;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
}  // namespace defaults

// Colours the editors use.
void setEditorColor(QWidget* w, const QColor& background);
void setTextColor(QWidget* w, const QColor& text);

class Label : public QLabel, public Editor {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override { return text(); }

  void setCaption(const QString& text);  // follows AutoSize
  bool autoSize() const { return m_autoSize; }
  void setAutoSize(bool on);
  void setTransparent(bool on);
  bool transparent() const { return !autoFillBackground(); }

 protected:
  void applyEditValue(const QVariant& v) override;
  void changeEvent(QEvent* e) override;

 private:
  void fit();
  bool m_autoSize = false;
};

class TextEdit : public QLineEdit, public Editor {
  Q_OBJECT
 public:
  explicit TextEdit(QWidget* parent = nullptr);
  using Editor::isModified;
  using Editor::setModified;
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;

  CharCase charCase() const { return m_case; }
  void setCharCase(CharCase c);
  void setPassword(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }
  // Without the layout's border (static texts).
  void setBorderless(bool on);

 protected:
  void applyEditValue(const QVariant& v) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void onEdited(const QString& text);
  CharCase m_case = CharCase::Normal;
};

class ButtonEdit : public TextEdit {
  Q_OBJECT
 public:
  explicit ButtonEdit(QWidget* parent = nullptr);
  QToolButton* button() const { return m_button; }

 signals:
  void buttonClick(int index);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QToolButton* m_button;
};

class MemoEdit : public QPlainTextEdit, public Editor {
  Q_OBJECT
 public:
  explicit MemoEdit(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override { return toPlainText(); }
  bool takesEnter() const override { return !isReadOnly(); }
  void setBorderless(bool on);
  QString text() const { return toPlainText(); }
  void setText(const QString& t) { setEditValue(t); }
  QStringList lines() const;

 protected:
  void applyEditValue(const QVariant& v) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class SpinEdit : public QSpinBox, public Editor {
  Q_OBJECT
 public:
  explicit SpinEdit(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;

 protected:
  void applyEditValue(const QVariant& v) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  bool m_null = false;
};

class TimeEdit : public QDateTimeEdit, public Editor {
  Q_OBJECT
 public:
  explicit TimeEdit(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;
  TimeFormat timeFormat() const { return m_format; }
  void setTimeFormat(TimeFormat f);

 protected:
  void applyEditValue(const QVariant& v) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  TimeFormat m_format = TimeFormat::HourMinSec;
};

// A check box whose checked and unchecked states stand for two values; a null value shows
// unchecked (or greyed). Properties shared through a repository item.
struct CheckBoxProperties {
  QVariant valueChecked = true;
  QVariant valueUnchecked = false;
  QString displayChecked;    // how a grid shows the values (empty: a check mark)
  QString displayUnchecked;
  bool nullShowsGrayed = false;
  bool clearWithDelete = false;  // the Delete key makes the value null
  bool centered = false;         // the box centred in the control
  bool readOnly = false;
};

class CheckBox : public QCheckBox, public Editor {
  Q_OBJECT
 public:
  explicit CheckBox(QWidget* parent = nullptr);
  QWidget* editorWidget() override { return this; }
  QVariant editValue() const override;

  const CheckBoxProperties& properties() const { return m_props; }
  void setProperties(const CheckBoxProperties& p);
  bool isNull() const { return m_null; }
  void setNull();
  void setTransparent(bool on) { setAutoFillBackground(!on); }

 signals:
  void valueChanged();  // the edit value changed
  void changed();       // the user toggled the box

 protected:
  void applyEditValue(const QVariant& v) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override;

 private:
  QRect boxRect() const;
  CheckBoxProperties m_props;
  bool m_null = false;
};

// True when the two values are the same, comparing numbers as numbers.
bool sameValue(const QVariant& a, const QVariant& b);

}  // namespace widgets
