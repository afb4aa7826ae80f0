// Every page kind laid out by the three controllers that show it: the editing controller
// (what the holder types into), the viewing controller (the read-only page a holder checks)
// and the report controller (the filed declaration). Each editor must stand on the same row
// and at the same left edge in all three, no editor may cover another, and nothing may reach
// past the page's right edge: otherwise the printed document puts a value where the editor
// did not show it, or over another one.
#include "inspection/uCCMBook.h"
#include "inspection/uEBookFrame.h"
#include "inspection/uEBookReport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRect>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where one editor of a page stands in one controller.
struct Placed {
  int Row = 0;  // the row of the controller's pitch
  QRect Box;    // the control; a check box with its caption
};

enum Mode { Edit, View, Print };
const char* const kModeNames[] = {"editing", "viewing", "report"};

// The row pitches: the editor's rows are three pixels lower than the viewer's and the print's.
constexpr int kPitch[] = {22, 25, 25};

// Left edges of one editor may differ by this much between the controllers: a cell that
// follows another moves 3 pixels left onto its neighbour's border on screen (the left
// correction) and stays at the cursor in print; a check box starts 2 pixels left of the
// cursor in the editor, its glyph 1 pixel left on screen and 3 pixels left in print.
constexpr int kLeftSlack = 3;
// On screen a cell overlaps the cell before it by its shared border: 3 pixels to the left
// and 1 pixel at the bottom. A larger overlap covers a neighbour.
constexpr int kSharedLeft = 3;
constexpr int kSharedBottom = 1;
constexpr int kPageWidth = 675;

int RowOf(int aTop, Mode aMode) { return aTop / kPitch[aMode]; }

std::string Where(const QRect& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

void Load(TEBookControler& c, int kind) {
  c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
}

// A check box's controls are 23 pixels high from 1 pixel below the top of its row, whatever
// the row (in the editor, whose rows are 22 high, they reach 2 pixels into the next row). They
// are transparent there: the box and its caption stay inside the row, which is what the check
// box covers.
QRect WithinRow(QRect aBox, int aRow, Mode aMode) {
  aBox.setBottom(std::min(aBox.bottom(), (aRow + 1) * kPitch[aMode]));
  return aBox;
}

// Where the controls of a page end on the right, widest first: one line per control past the
// page's edge.
void PastTheEdge(const QRect& r, const QString& aText, Mode aMode, std::vector<std::string>& faults) {
  if (r.left() + r.width() <= kPageWidth) return;
  faults.push_back(std::string(kModeNames[aMode]) + ": \"" + aText.toStdString() + "\" at " + Where(r) +
                   " passes the page's edge");
}

std::map<int, Placed> OnScreen(TEBookWidgetControler& c, Mode aMode, std::vector<std::string>& faults) {
  std::map<int, Placed> out;
  const QList<QWidget*> controls = c.EBookFrame()->ScrollBox()->Controls();
  for (QWidget* w : controls) {
    auto* label = qobject_cast<QLabel*>(w);
    PastTheEdge(w->geometry(), label ? label->text() : QString::number(EBookTag(w)), aMode, faults);
  }
  for (int i = 0; i < controls.size(); ++i) {
    const int seq = EBookTag(controls[i]);
    if (seq <= 0) continue;
    QRect box = controls[i]->geometry();
    // the viewer shows a check box as its glyph and, made right after it, its caption
    const bool glyph = aMode == View && i + 1 < controls.size() && EBookTag(controls[i + 1]) == 0 &&
                       box.width() <= 17 && !qobject_cast<TEBookLabel*>(controls[i])->Bordered() &&
                       controls[i + 1]->geometry().top() == box.top();
    if (glyph) box = box.united(controls[i + 1]->geometry());
    const int row = RowOf(controls[i]->geometry().top(), aMode);
    if (glyph || qobject_cast<QCheckBox*>(controls[i])) box = WithinRow(box, row, aMode);
    out[seq] = {row, box};
  }
  return out;
}

std::map<int, Placed> InPrint(const TEBookRepControler& c, std::vector<std::string>& faults) {
  std::map<int, Placed> out;
  const std::vector<TEBookPrintCell>& cells = c.Cells();
  for (const TEBookPrintCell& cell : cells)
    PastTheEdge(QRect(cell.Rect.Left, cell.Rect.Top, cell.Rect.Width, cell.Rect.Height),
                cell.Seq > 0 ? QString::number(cell.Seq) : cell.Text, Print, faults);
  for (size_t i = 0; i < cells.size(); ++i) {
    const TEBookPrintCell& cell = cells[i];
    if (cell.Seq <= 0) continue;
    QRect box(cell.Rect.Left, cell.Rect.Top, cell.Rect.Width, cell.Rect.Height);
    if (cell.Element == TEBookElement::CheckBox && i + 1 < cells.size() && cells[i + 1].Seq == 0) {
      const TEBookRect& r = cells[i + 1].Rect;
      box = box.united(QRect(r.Left, r.Top, r.Width, r.Height));
    }
    const int row = RowOf(cell.Rect.Top, Print);
    if (cell.Element == TEBookElement::CheckBox) box = WithinRow(box, row, Print);
    out[cell.Seq] = {row, box};
  }
  return out;
}

// The faults of one page: a list of sentences, empty when the page is sound.
std::vector<std::string> Faults(int kind) {
  std::vector<std::string> faults;
  std::map<int, Placed> placed[3];
  {
    TEBookEdtControler c;
    Load(c, kind);
    placed[Edit] = OnScreen(c, Edit, faults);
  }
  {
    TEBookVieControler c;
    Load(c, kind);
    placed[View] = OnScreen(c, View, faults);
  }
  {
    TEBookRepControler c;
    Load(c, kind);
    placed[Print] = InPrint(c, faults);
  }
  const int editors = CCMPageKind(kind).EditorCount;
  for (int m = Edit; m <= Print; ++m)
    if (static_cast<int>(placed[m].size()) != editors)
      faults.push_back(std::string(kModeNames[m]) + ": " + std::to_string(placed[m].size()) + " editors, not " +
                       std::to_string(editors));
  for (const auto& [seq, e] : placed[Edit]) {
    for (int m = View; m <= Print; ++m) {
      const auto it = placed[m].find(seq);
      if (it == placed[m].end()) continue;
      if (it->second.Row != e.Row)
        faults.push_back("editor " + std::to_string(seq) + " on row " + std::to_string(it->second.Row) + " " +
                         kModeNames[m] + ", row " + std::to_string(e.Row) + " editing");
      else if (std::abs(it->second.Box.left() - e.Box.left()) > kLeftSlack)
        faults.push_back("editor " + std::to_string(seq) + " at x " + std::to_string(it->second.Box.left()) + " " +
                         kModeNames[m] + ", x " + std::to_string(e.Box.left()) + " editing");
    }
  }
  for (int m = Edit; m <= Print; ++m) {
    const std::vector<std::pair<int, Placed>> list(placed[m].begin(), placed[m].end());
    for (size_t i = 0; i < list.size(); ++i) {
      const QRect& a = list[i].second.Box;
      for (size_t j = i + 1; j < list.size(); ++j) {
        const QRect common = a.intersected(list[j].second.Box);
        if (common.width() > kSharedLeft && common.height() > kSharedBottom)
          faults.push_back(std::string(kModeNames[m]) + ": editors " + std::to_string(list[i].first) + " and " +
                           std::to_string(list[j].first) + " overlap at " + Where(common));
      }
    }
  }
  return faults;
}

// Differences the pages may keep, by page kind, with the reason for each. None.
const std::map<int, std::set<std::string>> kAllowed = {};

TEST(CCMBookModes, EveryEditorStandsOnTheSameRowAndEdgeInTheEditorTheViewerAndPrint) {
  int checked = 0;
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    ASSERT_TRUE(HasCCMPageDescription(kind)) << kind;
    const auto allowed = kAllowed.find(kind);
    std::vector<std::string> faults;
    for (const std::string& f : Faults(kind))
      if (allowed == kAllowed.end() || !allowed->second.count(f)) faults.push_back(f);
    std::string all;
    for (size_t i = 0; i < faults.size() && i < 12; ++i) all += "\n  " + faults[i];
    if (faults.size() > 12) all += "\n  ... " + std::to_string(faults.size() - 12) + " more";
    EXPECT_TRUE(faults.empty()) << "page " << kind << ":" << all;
    ++checked;
  }
  EXPECT_EQ(checked, CCMPageKindCount);
}

}  // namespace

