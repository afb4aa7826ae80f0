#pragma once
// The window structure of the client: case windows (MDI children with a button on the
// main window's open-windows bar), frames that hold a case editor, and tab sheets that
// remember a key so that a case opens in one tab only.
#include <QString>

#include <functional>

#include "lib/uLayOut.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/PageControl.h"

// The open-windows bar: set once by the main window, which also shows it.
void SetMDIWindowBar(ui::Bar* aBar);
ui::Bar* MDIWindowBar();

// The group of the window buttons: only one of them is down at a time.
constexpr int kMDIWindowButtonGroup = 88;

class TMDIBASE : public ui::MdiChild {
  Q_OBJECT
 public:
  explicit TMDIBASE(ui::MdiFrame* AOwner = nullptr);
  ~TMDIBASE() override;
  void AfterConstruction() override;

  // This window's button on the open-windows bar (null when there is no bar).
  ui::BarButton* WindowButton() const;

 protected:
  void Activate() override;
  void FormClose(ui::CloseAction& action) override;
};

// A container for child controls; 320 x 240 after creation.
class TxxFrame : public QWidget, public ui::TwoPhase {
  Q_OBJECT
 public:
  explicit TxxFrame(QWidget* AOwner = nullptr);
};

// The base of the case editors: "標楷體" 12, filling its parent (also a later one).
class TBaseFrame : public TxxFrame {
  Q_OBJECT
 public:
  explicit TBaseFrame(QWidget* AOwner = nullptr);

  // The frame (of class T) made with AOwner as owner and parent.
  template <class T>
  static T* CreateByParent(QWidget* AOwner) {
    T* f = ui::create<T>(AOwner);
    f->setParent(AOwner);
    f->alignToParent();
    return f;
  }
  // A new layout control owned by and filling the frame.
  TevLayOutControl* NewLayOutControl();

 protected:
  bool event(QEvent* e) override;

 private:
  void alignToParent();
};

// A tab that remembers a key: a case key, or empty for the list tab.
class TxxTabSheet : public widgets::TabSheet {
  Q_OBJECT
 public:
  TxxTabSheet(widgets::PageControl* aPC, const QString& aID, const QString& aCaption);
  QString TabID() const { return ID; }

 protected:
  QString ID;
  friend QString GetTabSheetID(QWidget* aSheet);
};

// A control class: makes a control owned by the given owner.
using TControlClass = std::function<QWidget*(QWidget* aOwner)>;
// The control class of T (made through create<T>, so its AfterConstruction runs).
template <class T>
TControlClass ControlClassOf() {
  return [](QWidget* aOwner) -> QWidget* { return ui::create<T>(aOwner); };
}

// Shows the tab of aPC whose key is aID; when there is none, opens a new TxxTabSheet with
// that key and caption holding a new control of aControlClass (none when empty), filling
// the tab. A tab whose control fails to build is removed again and the error goes on.
widgets::TabSheet* ShowTabSheetByID(widgets::PageControl* aPC, const QString& aCaption, const QString& aID,
                                    const TControlClass& aControlClass = TControlClass());
// The key of a TxxTabSheet; empty for any other sheet.
QString GetTabSheetID(QWidget* aSheet);
