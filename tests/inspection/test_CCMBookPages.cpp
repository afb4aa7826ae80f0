// Inspection pages 21 to 61 with the recording controller: the annex tables line by line
// (an editor's number from its line and column), the script lines with their editors, the
// pages with row templates of their own, and the places where a page is laid out otherwise
// than its listing reads because the listing would overlap, leave a row open or overflow.
#include "inspection/uCCMBook.h"
#include "platform/text/Codec950.h"
#include "tests/inspection/CCMPageCheck.h"
#include "tests/inspection/RecordingControler.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace ccmcheck;

namespace {

using K = TEBookCallKind;

std::vector<TEBookCall> EditorsOf(int kind) {
  TEBookRecordingControler c;
  LayOutPage(c, kind);
  return c.Editors();
}

// Bordered captions of a page, in order.
std::vector<TEBookCall> Captions(const TEBookRecordingControler& c) {
  std::vector<TEBookCall> out;
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == K::BorderLabel) out.push_back(x);
  return out;
}

const TEBookCall* CaptionOf(const TEBookRecordingControler& c, const QString& text, int nth = 0) {
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == K::BorderLabel && x.Text == text && nth-- == 0) return &x;
  return nullptr;
}

std::vector<int> Repeat(int n, int width) { return std::vector<int>(static_cast<size_t>(n), width); }
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Annex tables: line r, column c is editor first + columns × (r − 1) + c − 1

TEST(CCMAnnexPages, EveryLineHoldsItsColumnsLeftToRightOneRowBelowTheLast) {
  struct Case {
    int kind;
    int first;  // the editor in line 1, column 1
    int lines;
    int left;   // where a line starts
    std::vector<int> widths;
  };
  const std::vector<int> containers6 = Join({{25, 100, 60, 60, 70}, Repeat(6, 60)});
  const std::vector<int> inertGas = Join({{25, 100, 60, 60, 40, 70, 70}, Repeat(5, 50)});
  const std::vector<int> circuits2 = Join({{25, 50, 50, 50}, Repeat(11, 25), {30, 30, 25, 140}});
  const std::vector<int> lighting = {120, 120, 135, 100, 100, 50};
  const Case cases[] = {
      {21, 298, 8, 25, {45, 70, 100, 70, 70, 70, 70, 85, 70}},  // the floor list
      {23, 7, 30, 0, containers6},
      {25, 7, 30, 0, containers6},
      {26, 1, 25, 0, Join({{25, 125}, Repeat(19, 25), {50}})},
      {27, 1, 12, 0, circuits2},
      {28, 1, 15, 0, {25, 150, 50, 50, 50, 50, 50, 250}},
      {29, 1, 15, 0, lighting},
      {30, 7, 30, 0, containers6},
      {31, 1, 25, 0, circuits2},
      {32, 1, 25, 0, lighting},
      {33, 14, 33, 155, Repeat(13, 40)},
      {33, 443, 5, 0, Join({{155}, Repeat(13, 40)})},
      {38, 7, 30, 0, Join({{55, 100, 60, 60, 70}, Repeat(6, 55)})},
      {39, 11, 30, 0, inertGas},
      {40, 1, 25, 0, {175, 120, 80, 300}},
      {43, 7, 30, 0, Join({{65, 100, 70, 70, 70}, Repeat(6, 50)})},
      {44, 1, 38, 0, {80, 275, 120, 80, 120}},
      {47, 1, 23, 0, Repeat(5, 135)},
      {55, 12, 30, 0, inertGas},
  };
  for (const Case& t : cases) {
    const auto e = EditorsOf(t.kind);
    const int columns = static_cast<int>(t.widths.size());
    ASSERT_LE(t.first - 1 + columns * t.lines, static_cast<int>(e.size())) << t.kind;
    const int top = e[static_cast<size_t>(t.first - 1)].Y;
    for (int r = 1; r <= t.lines; ++r) {
      int x = t.left;
      for (int c = 1; c <= columns; ++c) {
        const TEBookCall& ed = e[static_cast<size_t>(t.first - 1 + columns * (r - 1) + c - 1)];
        const int w = t.widths[static_cast<size_t>(c - 1)];
        EXPECT_EQ(ed.Width, w) << "page " << t.kind << " line " << r << " column " << c;
        EXPECT_EQ(ed.Y, top + (r - 1) * kPitch) << "page " << t.kind << " line " << r << " column " << c;
        if (ed.Kind == K::EditText) {
          // the illuminance field inside its "lux" box: behind the box's left border
          EXPECT_EQ(ed.X, x + 1) << "page " << t.kind << " line " << r;
          x += 100;
        } else {
          EXPECT_EQ(ed.X, x) << "page " << t.kind << " line " << r << " column " << c;
          x += w;
        }
      }
      EXPECT_EQ(x, 675) << "page " << t.kind << " line " << r;
    }
  }
}

TEST(CCMAnnexPages, ColumnKindsFollowTheForms) {
  // Page 26's result column is a judgment, page 28's a plain text; the lighting pages'
  // illuminance is a field inside a box with "lux" behind it.
  const auto p26 = EditorsOf(26);
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(p26[static_cast<size_t>(22 * r + 21)].Kind, K::ComboBox) << r;
    EXPECT_EQ(p26[static_cast<size_t>(22 * r + 21)].Text, QStringLiteral(" ,○,Ｘ,/")) << r;
    EXPECT_EQ(p26[static_cast<size_t>(22 * r + 20)].Kind, K::FullEditText) << r;
  }
  const auto p28 = EditorsOf(28);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(p28[static_cast<size_t>(i)].Kind, K::FullEditText) << i;
  for (int kind : {29, 32}) {
    TEBookRecordingControler c;
    LayOutPage(c, kind);
    int lux = 0;
    for (const TEBookCall& x : c.Calls()) lux += x.Kind == K::LabelText && x.Text == QLatin1String("lux");
    EXPECT_EQ(lux, kind == 29 ? 15 : 25) << kind;
    const auto e = c.Editors();
    for (size_t i = 5; i < e.size() - 1; i += 6) EXPECT_EQ(e[i].Kind, K::EditText) << kind << " " << i;
  }
}

TEST(CCMAnnexPages, InspectionDatesStandOverTheirColumns) {
  struct Case {
    int kind;
    std::vector<int> dates;  // header editors, left to right; two header lines on 39 and 55
    int lineFirst;           // the first editor of line 1
    int column;              // the column under the first date
  };
  const Case cases[] = {
      {23, {1, 2, 3, 4, 5, 6}, 7, 6},  {25, {1, 2, 3, 4, 5, 6}, 7, 6},
      {30, {1, 2, 3, 4, 5, 6}, 7, 6},  {38, {1, 2, 3, 4, 5, 6}, 7, 6},
      {43, {1, 2, 3, 4, 5, 6}, 7, 6},  {39, {1, 2, 3, 4, 5}, 11, 8},
      {39, {6, 7, 8, 9, 10}, 11, 8},   {55, {2, 3, 4, 5, 6}, 12, 8},
      {55, {7, 8, 9, 10, 11}, 12, 8},
  };
  for (const Case& t : cases) {
    const auto e = EditorsOf(t.kind);
    for (size_t k = 0; k < t.dates.size(); ++k) {
      const TEBookCall& date = e[static_cast<size_t>(t.dates[k] - 1)];
      const TEBookCall& cell = e[static_cast<size_t>(t.lineFirst - 1 + t.column - 1) + k];
      EXPECT_EQ(date.X, cell.X) << "page " << t.kind << " date " << t.dates[k];
      EXPECT_EQ(date.Width, cell.Width) << "page " << t.kind << " date " << t.dates[k];
      EXPECT_LT(date.Y, cell.Y) << "page " << t.kind;
    }
  }
}

TEST(CCMAnnexPages, ThirtyThreeCountsEveryRowNameOnThirteenFloors) {
  const char16_t* const names[] = {
      u"乾粉滅火器", u"消防幫浦", u"室內消防栓", u"測試用出水口", u"室外消防栓", u"撒水頭",
      u"蜂鳴器", u"自動警報逆止閥", u"末端查驗閥", u"撒水送水口", u"泡沫原液槽", u"比例混合器",
      u"一齊開放閥", u"泡沫噴頭", u"感知撒水頭", u"泡沫消防栓箱", u"火警受信總機", u"手動報警機",
      u"探測器", u"緊急廣播主機", u"揚聲器", u"出口標示燈", u"避難方向指示燈", u"緊急照明燈",
      u"緩降機", u"避難器具標示牌", u"連結送水口", u"水帶箱", u"排煙機", u"排煙口",
      u"啟動裝置", u"緊急電源插座", u"發電機"};
  TEBookRecordingControler c;
  LayOutPage(c, 33);
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 512u);
  std::vector<TEBookCall> rows;
  for (const TEBookCall& x : Captions(c))
    if (x.Width == 155) rows.push_back(x);
  ASSERT_EQ(rows.size(), 34u);  // the floor caption and the 33 row names
  EXPECT_EQ(rows[0].Text, QStringLiteral("設備種類(數量)樓層"));
  for (int i = 1; i <= 33; ++i) {
    const TEBookCall& name = rows[static_cast<size_t>(i)];
    EXPECT_EQ(name.Text, QString::fromUtf16(names[i - 1])) << i;
    EXPECT_EQ(name.X, 0) << i;
    for (int f = 1; f <= 13; ++f) {
      const TEBookCall& q = e[static_cast<size_t>(13 * i + f - 1)];  // editor 13 × i + f
      EXPECT_EQ(q.Y, name.Y) << i << " " << f;
      EXPECT_EQ(q.X, e[static_cast<size_t>(f - 1)].X) << i << " " << f;  // under the floor f
    }
  }
  // the floors are written in editors 1 to 13 beside the caption
  for (int f = 1; f <= 13; ++f) {
    EXPECT_EQ(e[static_cast<size_t>(f - 1)].X, 155 + 40 * (f - 1));
    EXPECT_EQ(e[static_cast<size_t>(f - 1)].Y, rows[0].Y);
  }
  // free line j: its name in editor 443 + 14 × (j − 1), below the last row name
  for (int j = 1; j <= 5; ++j) {
    const TEBookCall& free = e[static_cast<size_t>(443 + 14 * (j - 1) - 1)];
    EXPECT_EQ(free.Width, 155) << j;
    EXPECT_EQ(free.Y, rows.back().Y + j * kPitch) << j;
  }
}

TEST(CCMAnnexPages, VerticalCaptionsStandOneCharacterALine) {
  // each character followed by a line break; brackets turned upright
  TEBookRecordingControler c;
  LayOutPage(c, 27);
  const TEBookCall* circuit = CaptionOf(c, QStringLiteral("回\n路\n編\n號\n"));
  ASSERT_NE(circuit, nullptr);
  EXPECT_EQ(circuit->Width, 25);
  EXPECT_EQ(circuit->Rows, 10);
  EXPECT_NE(CaptionOf(c, QStringLiteral("濃\n度\nΔV")), nullptr);  // V("濃度")+"ΔV"
  EXPECT_NE(CaptionOf(c, QStringLiteral("處\n置\n措\n施\n")), nullptr);
  TEBookRecordingControler d;
  LayOutPage(d, 28);
  EXPECT_NE(CaptionOf(d, QStringLiteral("瓦\n斯\n漏\n氣\n檢\n知\n器\n︵\n天\n然\n氣\n︶\n")), nullptr);
}

// ---------------------------------------------------------------------------------------
// Lines with editors above or on the title

TEST(CCMPagesWithScriptLines, EditorsOfTheMethodAndAreaLines) {
  struct Box {
    int seq;
    const char16_t* caption;
  };
  struct Case {
    int kind;
    std::vector<Box> boxes;
    int row;  // the line the boxes stand on
  };
  const Case cases[] = {
      {22, {{1, u"固定式"}, {2, u"移動式"}}, 0},
      {52, {{1, u"固定式"}, {2, u"移動式"}}, 0},
      {24, {{3, u"全區"}, {4, u"局部"}, {5, u"移動"}}, 1},
      {34, {{1, u"全區"}}, 0},
      {35, {{1, u"全區"}}, 0},
      {54, {{2, u"全區"}, {3, u"局部"}, {4, u"移動式)"}}, 0},
  };
  for (const Case& t : cases) {
    TEBookRecordingControler c;
    LayOutPage(c, t.kind);
    const auto e = c.Editors();
    for (const Box& b : t.boxes) {
      const TEBookCall& x = e[static_cast<size_t>(b.seq - 1)];
      EXPECT_EQ(x.Kind, K::CheckBox) << t.kind << " " << b.seq;
      EXPECT_EQ(x.Text, QString::fromUtf16(b.caption)) << t.kind << " " << b.seq;
      EXPECT_EQ(x.Y, t.row * kPitch) << t.kind << " " << b.seq;
    }
    // every piece of the line stays inside the page
    for (const TEBookCall& x : c.Calls())
      if (x.Y == t.row * kPitch && (x.Kind == K::LabelText || x.Kind == K::CheckBox)) {
        EXPECT_LE(x.X + x.Advance, 675) << t.kind << ": " << qPrintable(x.ToString());
      }
  }
  // Page 24: a text from x 400 to the page's edge (its cell 275 wide, the field in it 271)
  // without a caption, then the area name, 180 wide for
  // its eighteen blanks.
  const auto p24 = EditorsOf(24);
  EXPECT_EQ(p24[0].Kind, K::EditText);
  EXPECT_EQ(p24[0].Width, 271);
  EXPECT_EQ(p24[0].X + p24[0].Advance, 675);
  EXPECT_EQ(p24[0].X, 400);
  EXPECT_EQ(p24[0].Y, 0);
  EXPECT_EQ(p24[1].Kind, K::EditText);
  EXPECT_EQ(p24[1].Width, 180);
  EXPECT_EQ(p24[1].Y, kPitch);
  // Pages 54 and 55 name their gas in the title line: 6 and 8 underscores.
  EXPECT_EQ(EditorsOf(54)[0].Kind, K::EditText);
  EXPECT_EQ(EditorsOf(54)[0].Width, 60);
  EXPECT_EQ(EditorsOf(55)[0].Kind, K::EditText);
  EXPECT_EQ(EditorsOf(55)[0].Width, 80);
  EXPECT_EQ(EditorsOf(55)[1].Y, 2 * kPitch);  // the first inspection date, below the title line
}

TEST(CCMPagesWithScriptLines, MethodLineOfTheFoamPagesEndsInsideThePage) {
  // From x 430, as the form places it, the closing ")" would pass 675 and wrap, dropping the
  // title a row and three pixels off the row grid; from x 425 the title follows directly.
  for (int k : {22, 52}) {
    TEBookRecordingControler c;
    LayOutPage(c, k);
    const auto calls = c.Calls();
    const auto first = std::find_if(calls.begin(), calls.end(), [](const TEBookCall& x) { return x.Kind == K::LabelText; });
    ASSERT_NE(first, calls.end());
    EXPECT_EQ(first->X, 425) << k;
    const TEBookCall* title = CaptionOf(c, CCMPageTitle(k));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Y, kPitch) << k;
    EXPECT_EQ(c.Editors()[2].Y, 2 * kPitch) << k;  // the equipment header under the title
  }
}

TEST(CCMPagesWithScriptLines, CheckBoxScriptsOfTheWiringEvacuationAndSprinklerPages) {
  // Page 45: 19 kinds; page 58: 22 kinds; page 56: 5 supply types; page 46: a count after
  // every kind.
  const char16_t* const wiring45[] = {
      u"室內消防栓設備", u"室外消防栓設備", u"自動撒水設備", u"水霧滅火設備", u"泡沫滅火設備",
      u"冷卻撒水設備", u"射水設備", u"二氧化碳滅火設備", u"乾粉滅火設備", u"火警自動警報設備",
      u"瓦斯漏氣火警自動警報設備", u"緊急廣播設備", u"標示設備", u"緊急照明設備", u"連結送水管",
      u"消防專用蓄水池", u"排煙設備", u"緊急電源插座", u"無線電通信輔助設備"};
  const auto p45 = EditorsOf(45);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(p45[static_cast<size_t>(i)].Kind, K::CheckBox) << i;
    EXPECT_EQ(p45[static_cast<size_t>(i)].Text, QString::fromUtf16(wiring45[i])) << i;
  }
  EXPECT_EQ(p45[19].Width, 200);  // the circuit rows follow
  const auto p58 = EditorsOf(58);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(p58[static_cast<size_t>(i)].Kind, K::CheckBox) << i;
  EXPECT_EQ(p58[7].Text.trimmed(), QStringLiteral("惰性氣體滅火設備"));
  EXPECT_EQ(p58[21].Text, QStringLiteral("無線電通信輔助設備"));
  const auto p56 = EditorsOf(56);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p56[static_cast<size_t>(i)].Kind, K::CheckBox) << i;
  EXPECT_TRUE(p56[0].Text.startsWith(QStringLiteral("民生水箱共用式(A) ")));  // keeps its blanks
  EXPECT_EQ(p56[4].Text, QStringLiteral("獨立水箱式-樓層水箱型(E)"));
  const char16_t* const kinds46[] = {u"滑臺", u"避難梯", u"避難橋", u"救助袋", u"緩降機", u"避難繩索", u"滑杆", u"其他"};
  const auto p46 = EditorsOf(46);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(p46[static_cast<size_t>(2 * k - 2)].Kind, K::CheckBox) << k;
    EXPECT_EQ(p46[static_cast<size_t>(2 * k - 2)].Text, QString::fromUtf16(kinds46[k - 1])) << k;
    EXPECT_EQ(p46[static_cast<size_t>(2 * k - 1)].Kind, K::EditText) << k;
    EXPECT_EQ(p46[static_cast<size_t>(2 * k - 1)].Width, 20) << k;
  }
  EXPECT_EQ(p46[16].Width, 515);  // floor
  EXPECT_EQ(p46[17].Width, 515);  // position
  // Page 57: maker and model, 430 wide each, in their bordered lines.
  const auto p57 = EditorsOf(57);
  for (int i : {0, 1}) {
    EXPECT_EQ(p57[static_cast<size_t>(i)].Kind, K::EditText) << i;
    EXPECT_EQ(p57[static_cast<size_t>(i)].Width, 430) << i;
  }
  EXPECT_EQ(p57[1].Y, p57[0].Y + kPitch);
}

// ---------------------------------------------------------------------------------------
// Pages with row templates of their own

TEST(CCMPagesWithOwnRows, EveryCheckItemIsFollowedByItsPagesRow) {
  struct Case {
    int kind;
    int editors;            // the check rows' editors, from 1
    std::vector<int> widths;  // one row
    std::vector<K> kinds;
  };
  const K J = K::ComboBox, T = K::FullEditText, B = K::ButtonEdit;
  const Case cases[] = {
      {21, 272, {45, 45, 45, 45, 45, 45, 155, 90}, {J, J, J, J, J, J, T, T}},
      {41, 96, {70, 70, 60, 45, 180, 90}, {J, J, J, J, T, T}},
      {53, 330, {35, 35, 35, 35, 35, 35, 35, 35, 145, 90}, {J, J, J, J, J, J, J, J, T, T}},
      {59, 330, {35, 35, 35, 35, 35, 35, 35, 35, 120, 115}, {J, J, J, J, J, J, J, J, T, B}},
      {60, 96, {50, 50, 50, 50, 200, 115}, {J, J, J, J, T, B}},
      {61, 36, {200, 45, 155, 115}, {T, J, T, B}},
  };
  for (const Case& t : cases) {
    const auto e = EditorsOf(t.kind);
    const size_t n = t.widths.size();
    for (int i = 0; i < t.editors; ++i) {
      const TEBookCall& x = e[static_cast<size_t>(i)];
      EXPECT_EQ(x.Width, t.widths[i % n]) << "page " << t.kind << " editor " << i + 1;
      EXPECT_EQ(x.Kind, t.kinds[i % n]) << "page " << t.kind << " editor " << i + 1;
      EXPECT_EQ(x.Y, e[static_cast<size_t>(i - i % n)].Y) << "page " << t.kind << " editor " << i + 1;
    }
    EXPECT_EQ(e[static_cast<size_t>(t.editors)].Kind, K::Memo) << t.kind;
  }
  // A caption two lines high makes the whole row two rows high: "壓力調整器\n(輪架型)"
  // is editors 121 to 130 on pages 53 and 59.
  for (int k : {53, 59}) {
    const auto e = EditorsOf(k);
    for (int i = 120; i < 130; ++i) EXPECT_EQ(e[static_cast<size_t>(i)].Rows, 2) << k << " " << i;
    EXPECT_EQ(e[130].Y, e[120].Y + 2 * kPitch) << k;
  }
  // Page 21 names its kinds over the marks: 乾粉, 泡沫, CO2, 海龍, 水.
  TEBookRecordingControler c;
  LayOutPage(c, 21);
  QStringList kinds;
  for (const TEBookCall& x : Captions(c))
    if (x.Width == 45 && x.Rows == 1 && x.Y == 3 * kPitch) kinds << x.Text;
  EXPECT_EQ(kinds, QStringList({"乾粉", "泡沫", "CO2", "海龍", "水"}));
}

TEST(CCMPagesWithOwnRows, ActionEditorsAskForTheReplacementDateOnEveryRow) {
  class Watching : public TEBookRecordingControler {
   public:
    std::vector<int> attached;
    void AttachActionEdit() override { attached.push_back(Seq()); }
  };
  const std::map<int, int> rows = {{59, 33}, {60, 16}, {61, 9}};
  for (const auto& [kind, count] : rows) {
    Watching c;
    LayOutPage(c, kind);
    ASSERT_EQ(static_cast<int>(c.attached.size()), count) << kind;
    const auto e = c.Editors();
    for (int seq : c.attached) {
      const TEBookCall& x = e[static_cast<size_t>(seq - 1)];
      EXPECT_EQ(x.Kind, K::ButtonEdit) << kind << " " << seq;
      EXPECT_EQ(x.X + x.Width, 675) << kind << " " << seq;
    }
  }
}

TEST(CCMPagesWithOwnRows, NotesCloseTheActionPagesWithoutEditors) {
  const std::map<int, int> notes = {{53, 2}, {59, 7}, {60, 5}, {61, 5}};
  for (const auto& [kind, count] : notes) {
    TEBookRecordingControler c;
    LayOutPage(c, kind);
    const int last = c.Editors().back().Index;
    int after = 0;
    for (const TEBookCall& x : c.Calls())
      if (x.Index > last && x.Kind == K::LabelText) ++after;
    EXPECT_EQ(after, count) << kind;
  }
}

// ---------------------------------------------------------------------------------------
// Rows laid out otherwise than the listing reads

TEST(CCMPageMends, FiftyFourClosesTheRowOfItsConnectingPipes) {
  // The caption "連結管及集合管" stood 25 wide on a row it did not close, so the next caption
  // started on the same row over it; it now fills the label column and an empty box the
  // result columns, with no editor, and the numbering goes on at 193 on the next row.
  TEBookRecordingControler c;
  LayOutPage(c, 54);
  const TEBookCall* pipes = CaptionOf(c, QStringLiteral("連結管及集合管"));
  ASSERT_NE(pipes, nullptr);
  EXPECT_EQ(pipes->X, 25);
  EXPECT_EQ(pipes->Width, 135);
  const auto e = c.Editors();
  EXPECT_EQ(pipes->Y, e[188].Y + kPitch);  // below "自動冷涷機", editors 189 to 192
  const TEBookCall& box = c.Calls()[static_cast<size_t>(pipes->Index) + 1];
  EXPECT_EQ(box.Kind, K::Border);
  EXPECT_TRUE(box.Flag);
  EXPECT_EQ(box.X, 160);
  EXPECT_EQ(box.Width, 515);
  EXPECT_EQ(box.Y, pipes->Y);
  EXPECT_EQ(e[192].Y, pipes->Y + kPitch);  // 193, on the row "氣體量"
  EXPECT_EQ(e[192].X, 160);
  const TEBookCall* group = CaptionOf(c, QStringLiteral("滅火藥劑儲存容器等"), 1);  // the performance one
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Rows, 8);
  EXPECT_EQ(group->Y + group->Height, pipes->Y + kPitch);
}

TEST(CCMPageMends, FiftySevenReportingDeviceCaptionIsAsHighAsItsNineteenRows) {
  TEBookRecordingControler c;
  LayOutPage(c, 57);
  const TEBookCall* group = CaptionOf(c, QStringLiteral("一一九火災通報裝置"), 1);  // performance
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Rows, 19);
  const auto e = c.Editors();
  EXPECT_EQ(e[42].Y, group->Y);                        // editor 43, the first row beside it
  EXPECT_EQ(e[101].Y + e[101].Height, group->Y + group->Height);  // editor 102 ends with it
  EXPECT_EQ(e[102].Kind, K::Memo);                     // the remarks start right below
  EXPECT_EQ(e[102].Y, group->Y + group->Height);
}

TEST(CCMPageMends, TwoRowItemsOfThirtyFive) {
  const auto e = EditorsOf(35);
  for (int i = 69; i < 73; ++i) EXPECT_EQ(e[static_cast<size_t>(i)].Rows, 2) << i;  // 70 to 73
  EXPECT_EQ(e[73].Y, e[69].Y + 2 * kPitch);
}

// Every caption can be written in code page 950: the printed pages and the caption widths
// count its bytes, and the screen fonts have its glyphs. (Two captions of page 54 were
// written with compatibility ideographs, U+F97E and U+F99A, which the code page lacks.)
TEST(CCMPageMends, EveryCaptionIsTextOfTheCodePage) {
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    TEBookRecordingControler c;
    LayOutPage(c, k);
    for (const TEBookCall& x : c.Calls())
      if (x.Kind == K::BorderLabel || x.Kind == K::LabelText || x.Kind == K::CheckBox) {
        EXPECT_TRUE(cp950::canEncode(x.Text)) << "page " << k << ": " << qPrintable(x.Text);
      }
  }
}
