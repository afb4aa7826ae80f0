// Placement rules of the editing and the viewing controller, computed without widgets.
#include "inspection/uEBookPlace.h"
#include "platform/text/Codec950.h"
#include "tests/inspection/RecordingControler.h"

#include <gtest/gtest.h>

namespace {

using E = TEBookElement;
using M = TEBookPlaceMode;

// One row of the placement table: mode and element, the cursor set before placing, the size asked
// for, caption and moveTo, then the expected rectangle, advance and second rectangle; caption2 is
// given only for the view-mode check boxes, which come back as a box rectangle and a separate
// caption rectangle.
struct PlaceCase {
  const char* name;
  M mode;
  E element;
  int x, y, w, h;
  QString caption;
  bool moveTo;
  TEBookRect rect;
  int advance;
  TEBookRect caption2 = {};
};

// Renders a rectangle as "Left,Top WidthxHeight", so a failed comparison prints readable geometry
// next to the case name.
std::string str(const TEBookRect& r) {
  return QStringLiteral("%1,%2 %3x%4")
      .arg(r.Left)
      .arg(r.Top)
      .arg(r.Width)
      .arg(r.Height)
      .toStdString();
}

}  // namespace

// Worked rows, read off the table: in edit mode a full field at x 160 starts at 157 (x minus
// xOffSet 3) and is 203 wide and 23 high, one pixel taller than its 22 row. A plain field at
// 200,22 becomes 143x18 at 199,24 and advances 144. The 72-pixel caption "區劃名稱:" gets a 77-wide
// box and advances 81. The two border rows differ only in moveTo: the rectangle is the same, but
// the advance is 200 only when moveTo is true.
TEST(EBookPlace, TableOfElements) {
  // Fixed metrics: 16 pixels per Chinese character and 8 per Latin one, lines 16 high.
  // "區劃名稱:" is 72 wide, "全區" 32, "ab" 16.
  const std::vector<PlaceCase> cases = {
      // editing controller: xOffSet 3, row pitch 22
      {"edit full at the edge", M::Edit, E::FullEditText, 0, 0, 200, 22, "", false, {0, 0, 200, 23}, 200},
      {"edit full shares the border", M::Edit, E::FullEditText, 160, 22, 200, 22, "", false, {157, 22, 203, 23}, 200},
      {"edit caption tall", M::Edit, E::BorderLabel, 25, 0, 135, 88, "x", false, {22, 0, 138, 89}, 135},
      {"edit border stays", M::Edit, E::Border, 160, 22, 200, 22, "", false, {157, 22, 203, 23}, 0},
      {"edit border moves", M::Edit, E::Border, 160, 22, 200, 22, "", true, {157, 22, 203, 23}, 200},
      {"edit combo", M::Edit, E::ComboBox, 360, 0, 45, 44, "", false, {357, 0, 48, 45}, 45},
      {"edit string combo", M::Edit, E::StringComboBox, 360, 0, 45, 22, "", false, {357, 0, 48, 23}, 45},
      {"edit memo", M::Edit, E::Memo, 25, 0, 650, 220, "", false, {22, 0, 653, 221}, 650},
      {"edit button", M::Edit, E::ButtonEdit, 585, 0, 90, 22, "", false, {582, 0, 93, 23}, 90},
      {"edit field at the edge", M::Edit, E::EditText, 0, 0, 140, 22, "", false, {2, 2, 140, 18}, 144},
      {"edit field one in", M::Edit, E::EditText, 1, 0, 140, 22, "", false, {0, 2, 143, 18}, 144},
      {"edit field inside", M::Edit, E::EditText, 200, 22, 140, 22, "", false, {199, 24, 143, 18}, 144},
      {"edit text caption", M::Edit, E::LabelText, 0, 0, 0, 0, "區劃名稱:", false, {-1, 1, 77, 19}, 81},
      {"edit sized caption", M::Edit, E::LabelText, 100, 22, 100, 0, "x", false, {99, 23, 99, 19}, 103},
      {"edit check at the edge", M::Edit, E::CheckBox, 0, 0, 0, 22, "全區", false, {-1, 1, 54, 23}, 54},
      {"edit check one in", M::Edit, E::CheckBox, 1, 0, 0, 22, "全區", false, {0, 1, 54, 23}, 54},
      {"edit check inside", M::Edit, E::CheckBox, 100, 22, 0, 22, "全區", false, {98, 23, 54, 23}, 54},
      // viewing controller: xOffSet 3, row pitch 25
      {"view full", M::View, E::FullEditText, 160, 25, 200, 25, "", false, {157, 25, 203, 26}, 200},
      {"view combo", M::View, E::ComboBox, 0, 0, 45, 25, "", false, {0, 0, 45, 26}, 45},
      {"view field at the edge", M::View, E::EditText, 0, 0, 140, 25, "", false, {-1, 2, 143, 21}, 144},
      {"view sized caption", M::View, E::LabelText, 100, 0, 100, 0, "x", false, {99, 1, 99, 19}, 103},
      {"view text caption", M::View, E::LabelText, 0, 0, 0, 0, "ab", false, {-1, 1, 21, 19}, 25},
      {"view check at the edge", M::View, E::CheckBox, 0, 0, 0, 25, "全區", false, {-1, 1, 17, 23}, 54, {16, 1, 37, 23}},
      {"view check inside", M::View, E::CheckBox, 100, 25, 0, 25, "全區", false, {99, 26, 17, 23}, 54, {116, 26, 37, 23}},
  };
  // Each row gets a fresh controller, with the mode's offsets applied and then its cursor set, so
  // no row depends on where the row before left the cursor.
  for (const PlaceCase& k : cases) {
    TEBookControler c;
    EBookApplyOffsets(k.mode, c);
    c.X = k.x;
    c.Y = k.y;
    // The fixed metrics make every width a function of the caption's characters and the font size,
    // as listed above the table, so the expected pixels can be worked out by hand.
    const TEBookPlacement p = EBookPlace(k.mode, k.element, c, k.w, k.h, k.caption, k.moveTo,
                                         TEBookFixedMetrics::Instance());
    EXPECT_EQ(str(p.Rect), str(k.rect)) << k.name;
    EXPECT_EQ(p.Advance, k.advance) << k.name;
    // Compared on every row, so rows that leave caption2 out also check that no separate caption
    // rectangle comes back.
    EXPECT_EQ(str(p.Caption), str(k.caption2)) << k.name;
  }
}

// Both modes share xOffSet 3; only the row pitch from RowsToPixels(1) separates them, 22 pixels
// when editing and 25 when viewing, which the table above and the numbering test below rely on.
TEST(EBookPlace, OffsetsGiveTheRowPitch) {
  TEBookControler edit;
  EBookApplyOffsets(M::Edit, edit);
  TEBookControler view;
  EBookApplyOffsets(M::View, view);
  EXPECT_EQ(edit.xOffSet, 3);
  EXPECT_EQ(view.xOffSet, 3);
  EXPECT_EQ(edit.RowsToPixels(1), 22);
  EXPECT_EQ(view.RowsToPixels(1), 25);
}

TEST(EBookPlace, FixedMetricsFollowTheFontAndCodePage) {
  TEBookFont f;
  struct Size {
    int points, pixels;
  };
  // Each point size is paired with the pixel height PixelSize must return; 12 points giving 16
  // pixels is the size the placement table's widths are worked out for.
  for (const Size s : {Size{12, 16}, Size{10, 13}, Size{8, 11}, Size{6, 8}}) {
    f.Size = s.points;
    EXPECT_EQ(TEBookFixedMetrics::PixelSize(f), s.pixels) << s.points;
  }
  const auto& m = TEBookFixedMetrics::Instance();
  f.Size = 12;
  // At 12 points three Chinese characters measure 3×16 = 48, two Latin ones 2×8 = 16, and the
  // mixed "第1頁" 16+8+16 = 40; an empty string measures 0.
  EXPECT_EQ(m.TextWidth(QStringLiteral("標楷體"), f), 48);
  EXPECT_EQ(m.TextWidth(QStringLiteral("A1"), f), 16);
  EXPECT_EQ(m.TextWidth(QStringLiteral("第1頁"), f), 40);
  EXPECT_EQ(m.TextWidth(QString(), f), 0);
  EXPECT_EQ(m.TextHeight(f), 16);
  f.Size = 10;
  // At 10 points "ab" is 13 wide, an odd number, so the pair is not two equal whole-pixel Latin
  // widths.
  EXPECT_EQ(m.TextWidth(QStringLiteral("ab"), f), 13);
  // a smaller font makes a smaller caption
  TEBookControler c;
  EBookApplyOffsets(M::Edit, c);
  c.GetFont().Size = 10;
  const auto p = EBookPlace(M::Edit, E::LabelText, c, 0, 0, QStringLiteral("ab"), false, m);
  // Same caption rule as the table at 12 points: the box is the text width plus 5, 13+5 = 18 here
  // against 72+5 = 77, and three pixels taller than the font's pixel size, 16 here against 19;
  // left -1 and top 1 match the edit caption at the edge.
  EXPECT_EQ(str(p.Rect), "-1,1 18x16");
}

TEST(EBookPlace, SheetsGlyphsAndItems) {
  // Sheet captions count from zero: index 0 is page 1 and index 11 is page 12.
  EXPECT_EQ(EBookSheetCaption(0), QStringLiteral("第1頁"));
  // Pins the code page 950 bytes of that caption.
  EXPECT_EQ(cp950::encode(EBookSheetCaption(0)).toHex(), QByteArray("b2c431adb6"));
  EXPECT_EQ(EBookSheetCaption(11), QStringLiteral("第12頁"));
  // One sheet shows no tabs and two sheets do.
  EXPECT_FALSE(EBookShowTabs(1));
  EXPECT_TRUE(EBookShowTabs(2));

  // Only the exact text "Y" ticks: lowercase "y", "N" and the empty value all map to the unticked
  // glyph in the other font, with a different symbol.
  const auto ticked = EBookCheckGlyph(QStringLiteral("Y"));
  EXPECT_EQ(ticked.Glyph, QStringLiteral("R"));
  EXPECT_EQ(ticked.FontName, QStringLiteral("Wingdings 2"));
  for (const QString& v : {QString(), QStringLiteral("y"), QStringLiteral("N")}) {
    const auto empty = EBookCheckGlyph(v);
    EXPECT_EQ(empty.Glyph, QStringLiteral("o"));
    EXPECT_EQ(empty.FontName, QStringLiteral("Wingdings"));
    EXPECT_NE(empty.Symbol, ticked.Symbol);
  }

  // Items split on commas, and the blank first item comes back as an empty string.
  EXPECT_EQ(EBookComboItems(QStringLiteral(" ,○,Ｘ,/")),
            (QStringList{QString(), "○", "Ｘ", "/"}));
  EXPECT_TRUE(EBookMemoCentred(100));
  EXPECT_FALSE(EBookMemoCentred(101));
  // The final line feed ends the last line and adds no empty one.
  EXPECT_EQ(EBookMemoTextLines(QStringLiteral("a\nb\n")), (QStringList{"a", "b"}));
  EXPECT_EQ(EBookCaptionColor, 0xA6CAF0u);
  EXPECT_EQ(EBookSheetColor, 0xFFFBF0u);
}

// The same page numbers its editors identically in both controllers; only the pitch differs.
TEST(EBookPlace, BothControllersNumberAPageAlike) {
  // One fixed page layout run on both controllers: border labels are not numbered, so the four row
  // fields, the script's blank run and two check boxes, and the memo make the eight editors.
  auto layout = [](TEBookControler& c) {
    c.nMaxWidth = 675;
    c.BorderLabel(675, 1, "title", false);
    c.BorderLabel(160, 2, "item", false);
    c.FullEditText(200, 2);
    c.ComboBox(45, 2, " ,○,Ｘ,/");
    c.FullEditText(180, 2);
    c.ButtonEdit(90, 2);
    c.Script(675, 1, QStringLiteral("區劃名稱:    #甲##乙#"));
    c.Memo(675, 4, true);
  };
  // Both get the same stored text with values for editors 1 and 7; e[0] reading "a" and e[6]
  // reading "Y" show editors numbered from 1 in call order, the seventh being the script's second
  // check box.
  TEBookRecordingControler edit(QStringLiteral("1=a\r\n7=Y\r\n"), M::Edit);
  TEBookRecordingControler view(QStringLiteral("1=a\r\n7=Y\r\n"), M::View);
  layout(edit);
  layout(view);
  const auto e = edit.Editors();
  const auto v = view.Editors();
  ASSERT_EQ(e.size(), 8u);
  ASSERT_EQ(e.size(), v.size());
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].Seq, v[i].Seq);
    EXPECT_EQ(e[i].Kind, v[i].Kind);
    EXPECT_EQ(e[i].Value, v[i].Value);
  }
  // Only Y depends on the pitch: the first editor sits one row down, 22 or 25 pixels.
  EXPECT_EQ(e[0].Y, 22);
  EXPECT_EQ(v[0].Y, 25);
  EXPECT_EQ(e[0].Value, QStringLiteral("a"));
  EXPECT_EQ(e[6].Value, QStringLiteral("Y"));
  EXPECT_EQ(e[7].Y, 22 + 44);  // the script ends on its own row, back at the margin
  EXPECT_EQ(v[7].Y, 25 + 50);
  EXPECT_EQ(e[7].X, 0);
}

// Each dumped line holds the call kind, #number for editors, the cursor after @, the asked size,
// the placed rectangle in brackets, the advance after +, then the caption in quotes or the stored
// value after =; the full field at 160 is placed at 157 and 518 wide, the 3-pixel xOffSet again.
TEST(EBookRecording, DumpFormat) {
  TEBookRecordingControler c(QStringLiteral("1=abc\r\n"));
  c.nMaxWidth = 675;
  c.BorderLabel(160, 1, "項目", false);
  c.FullEditText(515, 0);
  EXPECT_EQ(c.Dump(),
            QStringLiteral("BorderLabel @0,0 160x22 [0,0 160x23] +160 \"項目\"\n"
                           "FullEditText #1 @160,0 515x22 [157,0 518x23] +515 =abc"));
}
