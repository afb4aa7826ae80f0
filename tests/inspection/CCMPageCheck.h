#pragma once
// Test kit for the inspection pages: laying a page kind out with the recording controller,
// the page descriptions read from their texts, and the geometry every page keeps (cells
// tile the 675-pixel page: none overlaps another, no row ends short).
#include "inspection/uCCMBook.h"
#include "inspection/uCCMBookTexts.h"
#include "inspection/uCCMNotation.h"
#include "tests/inspection/RecordingControler.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ccmcheck {

const int kPitch = 22;  // the editing controller's row pitch

inline void LayOutPage(TEBookRecordingControler& c, int kind) {
  c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
}

// The descriptions of all page kinds, read from their texts.
inline std::map<int, ccm::TText> PageTexts() {
  std::map<int, ccm::TText> texts;
  for (const ccm::TPageSources& part : ccm::kPageSources)
    for (int i = 0; i < part.Count; ++i)
      texts.emplace(part.First[i].Kind,
                    ccm::ParseText(QString::fromUtf8(part.First[i].Text), QStringLiteral("page")));
  return texts;
}

inline std::vector<int> Kinds() {
  std::vector<int> kinds;
  for (int k = 1; k <= CCMPageKindCount; ++k)
    if (HasCCMPageDescription(k)) kinds.push_back(k);
  return kinds;
}

// The cells of a layout: bordered captions, boxes that move the cursor, and the editors that
// fill their cells. Script pieces inside a box are not cells of their own.
inline std::vector<TEBookCall> Cells(const TEBookRecordingControler& c) {
  std::vector<TEBookCall> cells;
  for (const TEBookCall& x : c.Calls()) {
    switch (x.Kind) {
      case TEBookCallKind::BorderLabel:
      case TEBookCallKind::FullEditText:
      case TEBookCallKind::ComboBox:
      case TEBookCallKind::StringComboBox:
      case TEBookCallKind::Memo:
      case TEBookCallKind::ButtonEdit:
        cells.push_back(x);
        break;
      case TEBookCallKind::Border:
        if (x.Flag) cells.push_back(x);
        break;
      default:
        break;
    }
  }
  return cells;
}

// Cells tile the page: none reaches past 675 pixels and no two cover the same pixel (the
// shared borders come from the placement rules, not from the cells).
inline std::vector<std::string> GeometryFaults(const TEBookRecordingControler& c) {
  std::vector<std::string> faults;
  const std::vector<TEBookCall> cells = Cells(c);
  for (size_t i = 0; i < cells.size(); ++i) {
    const TEBookCall& a = cells[i];
    if (a.X < 0 || a.X + a.Width > 675) faults.push_back("past the page: " + a.ToString().toStdString());
    for (size_t j = i + 1; j < cells.size(); ++j) {
      const TEBookCall& b = cells[j];
      if (a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
          b.Y < a.Y + a.Height)
        faults.push_back("overlap: " + a.ToString().toStdString() + " / " + b.ToString().toStdString());
    }
  }
  return faults;
}

// Rows of the editing pitch that cells cover only in part: a row that ends short, or a
// gap inside a row. Rows no cell touches are returned in aEmpty (script lines and spacers).
inline std::vector<std::string> ShortRows(const TEBookRecordingControler& c, std::vector<int>* aEmpty = nullptr) {
  std::vector<std::string> faults;
  const std::vector<TEBookCall> cells = Cells(c);
  int bottom = 0;
  for (const TEBookCall& x : cells) bottom = std::max(bottom, x.Y + x.Height);
  for (int row = 0; row * kPitch < bottom; ++row) {
    const int y = row * kPitch;
    std::vector<std::pair<int, int>> spans;
    for (const TEBookCall& x : cells)
      if (x.Y <= y && y < x.Y + x.Height) spans.emplace_back(x.X, x.X + x.Width);
    if (spans.empty()) {
      if (aEmpty) aEmpty->push_back(row);
      continue;
    }
    std::sort(spans.begin(), spans.end());
    int end = 0;
    std::string gaps;
    for (const auto& [from, to] : spans) {
      if (from > end) gaps += " " + std::to_string(end) + "-" + std::to_string(from);
      end = std::max(end, to);
    }
    if (end < 675) gaps += " " + std::to_string(end) + "-675";
    if (!gaps.empty()) faults.push_back("row " + std::to_string(row) + " open at" + gaps);
  }
  return faults;
}

}  // namespace ccmcheck
