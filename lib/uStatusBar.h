#pragma once
// The main window's status bar: who is signed in (information panel), a hint or progress
// text (hint panel) and a progress bar for long operations (progress panel).
#include <QString>

#include "platform/widgets/ListEditors.h"
#include "platform/widgets/StatusBar.h"

class QAction;

class TStatusBar : public widgets::StatusBar {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* AOwner = nullptr);

  // The hint panel's automatic hints are switched off while a progress runs.
  bool AutoHint() const { return FAutoHint; }
  void SetAutoHint(bool on);

  // A progress of nCnt steps (100 when nCnt is 0) with a hint.
  void BeginProgress(int nCnt, const QString& aHint);
  // One step: the hint shows cTxt and the counter "position/maximum" before the step.
  void StepProgress(const QString& cTxt);
  // Sets the position; one past the maximum shows the bar full.
  void PosProgress(int i);
  void EndProgress();
  // The information panel: its width follows the text.
  void SetInfo(const QString& cTxt);
  void SetHint(const QString& cTxt);
  void ClearHint();

  // Shows a bar item always or never.
  static void SetBarItemVisible(QAction* aItem, bool aVisible);

  widgets::ProgressBar* ProgressBar() const { return FProgressBar; }
  QString HintText() const;
  QString InfoText() const;
  int InfoWidth() const;

 protected:
  widgets::StatusTextPanel* InfoPanel = nullptr;
  widgets::StatusContainerPanel* ProgressPanel = nullptr;
  widgets::StatusTextPanel* HintPanel = nullptr;

 private:
  widgets::ProgressBar* FProgressBar = nullptr;
  bool FAutoHint = false;
};

// The main window's status bar, at the bottom of AOwner, with the application's hint
// style (hints appear after 250 ms and hide after 10 s, in "標楷體" 12).
TStatusBar* NewMainStatusBar(QWidget* AOwner);
