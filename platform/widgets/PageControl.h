#pragma once
// The tabbed page control: pages are tab sheets; a close button shows on no tab, on the
// active tab only, or on every tab; closing asks the can-close handler, then frees the
// sheet. The change notification runs after each change of the active page.
#include <QPointer>
#include <QTabWidget>

#include <functional>

namespace widgets {

class PageControl;

class TabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TabSheet(QWidget* owner = nullptr);
  ~TabSheet() override;

  PageControl* pageControl() const { return m_pc; }
  // Adds the sheet as the last tab of pc (taking it out of its former page control).
  void setPageControl(PageControl* pc);
  QString caption() const { return m_caption; }
  void setCaption(const QString& caption);
  int pageIndex() const;

 private:
  QPointer<PageControl> m_pc;
  QString m_caption;
};

enum class CloseButtonMode { None, ActiveTab, All };

class PageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit PageControl(QWidget* parent = nullptr);

  int pageCount() const { return count(); }
  QWidget* page(int i) const { return widget(i); }
  QWidget* activePage() const { return currentWidget(); }
  void setActivePage(QWidget* page);
  int activePageIndex() const { return currentIndex(); }

  CloseButtonMode closeButtonMode() const { return m_closeMode; }
  void setCloseButtonMode(CloseButtonMode m);
  // Whether tab i shows a close button now.
  bool hasCloseButton(int i) const;

  // Asked before a tab closes; false keeps it.
  std::function<bool(PageControl* sender, int index)> OnCanClose;
  // Closes tab i as its close button does: asks OnCanClose, then frees the page.
  bool closePage(int i);

 signals:
  void changed();  // the active page changed

 protected:
  // Runs after the change notification.
  virtual void PageChanged() {}
  void tabInserted(int index) override;
  void tabRemoved(int index) override;

 private:
  void onCurrentChanged();
  void applyCloseButtons();
  CloseButtonMode m_closeMode = CloseButtonMode::None;
};

}  // namespace widgets
