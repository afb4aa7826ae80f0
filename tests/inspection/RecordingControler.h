#pragma once
// Test kit: a controller that makes no controls and records every call it receives, in
// order, with the editor number, the cursor, the size handed down and the placement the
// editing (or viewing) controller would give the control. It advances the cursor exactly
// as that controller does, measuring captions with the given metrics, so a page laid out
// here numbers and wraps the same way as on screen.
#include "inspection/uEBook.h"
#include "inspection/uEBookPlace.h"

#include <QString>

#include <vector>

enum class TEBookCallKind {
  NewPage,
  BeginLoad,
  EndLoad,
  LabelText,
  Border,
  BorderLabel,
  FullEditText,
  EditText,
  CheckBox,
  ComboBox,
  StringComboBox,
  Memo,
  ButtonEdit,
};

QString EBookCallKindName(TEBookCallKind aKind);
bool EBookIsEditor(TEBookCallKind aKind);

struct TEBookCall {
  TEBookCallKind Kind = TEBookCallKind::NewPage;
  int Index = 0;     // position in the recording, from 0
  int Seq = 0;       // the editor's number; 0 for anything that is not an editor
  int X = 0;         // the cursor when the call arrived
  int Y = 0;
  int Width = 0;     // as handed down, in pixels
  int Height = 0;
  int Rows = 0;      // the height in rows the element was called with
  QString Text;      // caption, or item list of a combo
  bool Flag = false; // MoveTo of a border, stretch mode of a bordered caption or memo
  TAlignment Alignment = taLeftJustify;  // of a caption without border
  TTextLayout TextLayout = tlTop;
  int FontSize = 0;  // the current font's size in points
  QString Value;     // the editor's value when it was made
  TEBookRect Rect;   // the control's placement
  TEBookRect Caption;  // the viewer's check-box caption
  int Advance = 0;
  // "FullEditText #5 @160,22 200x22 [157,22 203x23] +200" and, when present, the text
  // and the value.
  QString ToString() const;
};

class TEBookRecordingControler : public TEBookPlacingControler {
 public:
  // Offsets as the editing or the viewing controller sets them; metrics default to the
  // fixed character-cell metrics.
  explicit TEBookRecordingControler(const QString& aText = QString(),
                                    TEBookPlaceMode aMode = TEBookPlaceMode::Edit,
                                    const TEBookTextMetrics* aMetrics = nullptr);

  const std::vector<TEBookCall>& Calls() const { return FCalls; }
  std::vector<TEBookCall> Editors() const;
  int Pages() const { return FPages; }
  // One line per call, joined by "\n".
  QString Dump() const;
  void Clear() { FCalls.clear(); }

  void NewPage() override;

 protected:
  void BeginLoad() override;
  void EndLoad() override;
  const TEBookTextMetrics& Metrics() const override;
  void MakeControl(const TEBookElementCall& aCall) override;

 private:
  void RecordPlain(TEBookCallKind aKind);

  const TEBookTextMetrics* FMetrics;
  std::vector<TEBookCall> FCalls;
  int FPages = 0;
};
