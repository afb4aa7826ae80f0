// The layout engine: numbering, cursor, margins, saved positions, fonts, loading a book.
#include "inspection/uEBook.h"
#include "inspection/uSafeBook.h"
#include "platform/text/StringList.h"
#include "tests/inspection/RecordingControler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Counts the controller hook; numbering is checked on the bare engine.
class CountingControler : public TEBookControler {
 public:
  using TEBookControler::TEBookControler;
  // Counts calls to the AfterAddControl hook, so the numbering test can check that each element
  // reaches it once, alongside Seq().
  int afterAdd = 0;

 protected:
  // Each placed element calls this once, editors and captions alike. Cursor moves such as
  // LineFeed, OffSet or NewPage never call it.
  void AfterAddControl() override { ++afterAdd; }
};

// A page description made of a callback, noting when it is freed.
class LambdaBook : public TSafeBook {
 public:
  // The freed pointer may be null. The destructor writes through it only when it is set.
  LambdaBook(std::function<void(TSafeBook&, TEBookControler&)> body, bool* freed)
      : FBody(std::move(body)), FFreed(freed) {}
  // Setting the flag here lets a test see that LoadEBook destroyed the book after the layout ran,
  // even when the layout threw.
  ~LambdaBook() override {
    if (FFreed) *FFreed = true;
  }
  // The body gets the book itself as well as its controller, so it can call book helpers such as
  // AddJudgeCombo, which need the book to be loaded.
  void CreateControls() override { FBody(*this, *Controler()); }

 private:
  std::function<void(TSafeBook&, TEBookControler&)> FBody;
  bool* FFreed;
};

// Returns the book as std::unique_ptr<TEBook>, the form LoadEBook takes ownership of.
std::unique_ptr<TEBook> book(std::function<void(TSafeBook&, TEBookControler&)> body,
                             bool* freed = nullptr) {
  return std::make_unique<LambdaBook>(std::move(body), freed);
}

}  // namespace

TEST(EBookEngine, StartsWithTheDocumentedState) {
  TEBookControler c;
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 0);
  EXPECT_EQ(c.StartX(), 0);
  EXPECT_EQ(c.Seq(), 0);
  EXPECT_EQ(c.xOffSet, 0);
  EXPECT_EQ(c.yOffSet, 0);
  // Defaults that the cursor tests build on: a 740-pixel row and a 25-pixel cell, so with yOffSet
  // 0 one row is 25 pixels.
  EXPECT_EQ(c.nMaxWidth, 740);
  EXPECT_EQ(c.nCellHeight, 25);
  EXPECT_FALSE(c.IsReport());
  EXPECT_EQ(c.GetFont().Name, QStringLiteral("標楷體"));
  EXPECT_EQ(c.GetFont().Size, 12);
  EXPECT_EQ(c.GetFont().Styles, 0);
  EXPECT_TRUE(c.DataLines().isEmpty());
}

// Only the seven editor operations take a number; everything else leaves the counter alone,
// and every element (editor or not) reaches the controller hook exactly once.
TEST(EBookNumbering, OnlyEditorsCount) {
  // editors is how far Seq() must advance and elements how many hook calls the step adds. Both are
  // expected deltas, not totals.
  struct Step {
    const char* name;
    std::function<void(TEBookControler&)> op;
    int editors;
    int elements;
  };
  // The script cases show that one call can place several elements. "甲  乙#丙#$" yields 5 elements,
  // 3 of them numbered editors. Pure text yields one caption and no number.
  const std::vector<Step> steps = {
      {"LabelText", [](TEBookControler& c) { c.LabelText("a", 0, taLeftJustify, tlTop); }, 0, 1},
      {"Border", [](TEBookControler& c) { c.Border(10, 1, true); }, 0, 1},
      {"BorderToEnd", [](TEBookControler& c) { c.BorderToEnd(1); }, 0, 1},
      {"BorderLabel", [](TEBookControler& c) { c.BorderLabel(10, 1, "x", false); }, 0, 1},
      {"FullEditText", [](TEBookControler& c) { c.FullEditText(10, 1); }, 1, 1},
      {"EditText", [](TEBookControler& c) { c.EditText(10, 1); }, 1, 1},
      {"CheckBox", [](TEBookControler& c) { c.CheckBox("x", 1); }, 1, 1},
      {"ComboBox", [](TEBookControler& c) { c.ComboBox(10, 1, "a,b"); }, 1, 1},
      {"StringComboBox", [](TEBookControler& c) { c.StringComboBox(10, 1, "a,b"); }, 1, 1},
      {"Memo", [](TEBookControler& c) { c.Memo(10, 1, true); }, 1, 1},
      {"ButtonEdit", [](TEBookControler& c) { c.ButtonEdit(10, 1); }, 1, 1},
      {"LineFeed", [](TEBookControler& c) { c.LineFeed(2); }, 0, 0},
      {"OffSet", [](TEBookControler& c) { c.OffSet(5, 1); }, 0, 0},
      {"NewPos", [](TEBookControler& c) { c.NewPos(5, 1); }, 0, 0},
      {"Font", [](TEBookControler& c) { c.GetFont().Size = 8; c.RestoreFont(); }, 0, 0},
      {"NewPage", [](TEBookControler& c) { c.NewPage(); }, 0, 0},
      {"Push/Pop", [](TEBookControler& c) { c.Push(); c.Pop(); }, 0, 0},
      {"Script text only", [](TEBookControler& c) { c.Script(300, 1, "只有文字"); }, 0, 1},
      {"Script fields", [](TEBookControler& c) { c.Script(300, 1, "甲  乙#丙#$"); }, 3, 5},
      {"Script2 fields", [](TEBookControler& c) { c.Script2(300, 1, "甲 __乙□丙"); }, 2, 4},
      {"BorderScript", [](TEBookControler& c) { c.BorderScript(300, 1, "甲 "); }, 1, 3},
  };
  // A single controller runs every step in order, so seq and elements accumulate. A wrong count in
  // one step also shows in every later check.
  CountingControler c;
  int seq = 0;
  int elements = 0;
  for (const Step& s : steps) {
    s.op(c);
    seq += s.editors;
    elements += s.elements;
    EXPECT_EQ(c.Seq(), seq) << s.name;
    EXPECT_EQ(c.afterAdd, elements) << s.name;
  }
}

TEST(EBookNumbering, NeverRestartsAcrossPagesAndNumbersInCallOrder) {
  TEBookRecordingControler c;
  c.LoadEBook(book([](TSafeBook&, TEBookControler& k) {
    k.nMaxWidth = 675;
    k.BorderLabel(675, 1, "title", false);
    k.FullEditText(100, 0);
    k.CheckBox("x", 0);
    k.NewPage();
    k.ComboBox(50, 1, "a");
    k.Memo(200, 2, false);
  }));
  // Editors() keeps only the numbered calls. Here that is four of them, across two pages.
  const auto editors = c.Editors();
  ASSERT_EQ(editors.size(), 4u);
  const TEBookCallKind kinds[] = {TEBookCallKind::FullEditText, TEBookCallKind::CheckBox,
                                  TEBookCallKind::ComboBox, TEBookCallKind::Memo};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(editors[i].Seq, i + 1);
    EXPECT_EQ(editors[i].Kind, kinds[i]);
  }
  EXPECT_EQ(c.Pages(), 2);
  EXPECT_EQ(c.Seq(), 4);
  // Every recorded call carries a number exactly when its kind is an editor kind. Captions and
  // page breaks keep 0.
  for (const TEBookCall& k : c.Calls()) EXPECT_EQ(k.Seq > 0, EBookIsEditor(k.Kind)) << k.Index;
  // the second page starts at the top left again
  EXPECT_EQ(editors[2].X, 0);
  EXPECT_EQ(editors[2].Y, 0);
}

TEST(EBookNumbering, EditorsReadTheirStoredValueByNumber) {
  // Lines are out of order, and number 9 has no editor. Values are looked up by number, not by
  // position, so editor 1 reads "first".
  TEBookRecordingControler c(QStringLiteral("2=second\r\n1=first\r\n9=nobody\r\n"));
  c.FullEditText(100, 0);
  c.EditText(100, 0);
  c.CheckBox("x", 0);
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Value, QStringLiteral("first"));
  EXPECT_EQ(e[1].Value, QStringLiteral("second"));
  // A number with no stored line reads as an empty string.
  EXPECT_EQ(e[2].Value, QString());
}

// One row is nCellHeight minus yOffSet pixels, and 0 rows count as 1. With yOffSet 3: 4 rows give
// 4×22=88. A negative count is not clamped: -1 gives -22.
TEST(EBookCursor, RowsToPixelsCountsZeroAsOneRow) {
  struct Case {
    int yOffSet, rows, pixels;
  };
  const Case cases[] = {{0, 0, 25}, {0, 1, 25}, {0, 4, 100}, {3, 0, 22},
                        {3, 1, 22}, {3, 4, 88}, {3, -1, -22}};
  for (const Case& k : cases) {
    TEBookControler c;
    c.yOffSet = k.yOffSet;
    EXPECT_EQ(c.RowsToPixels(k.rows), k.pixels) << k.yOffSet << " " << k.rows;
  }
}

// An element that ends at or beyond the maximum width ends the row; the cursor drops by
// that element's height and returns to the margin.
TEST(EBookCursor, RowEndsAtTheMaximumWidth) {
  struct Case {
    int width, rows;
    int x, y;
  };
  // Widths count from X 0 with a 22-pixel row. 674 ends below 675 and stays on the row. 675 or
  // more wraps to X 0 and drops Y by rows×22, with 0 rows counted as 1.
  const Case cases[] = {
      {675, 1, 0, 22},    // ends exactly at the edge
      {674, 1, 674, 0},   // one pixel short stays on the row
      {700, 1, 0, 22},    // overshoots
      {675, 2, 0, 44},    // a two-row cell drops two rows
      {675, 0, 0, 22},    // height 0 is one row
  };
  for (const Case& k : cases) {
    TEBookRecordingControler c;
    c.nMaxWidth = 675;
    c.FullEditText(k.width, k.rows);
    EXPECT_EQ(c.X, k.x) << k.width << "x" << k.rows;
    EXPECT_EQ(c.Y, k.y) << k.width << "x" << k.rows;
  }
}

TEST(EBookCursor, WrapReturnsToTheMarginAndCaptionsDropTheNominalRow) {
  TEBookRecordingControler c;  // pitch 22
  c.nMaxWidth = 675;
  c.X = 600;
  // Push makes the current X (600) the margin, so the wrap returns there rather than to 0.
  c.Push();  // margin 600
  // a caption that completes the row feeds by nCellHeight (25), not by the pitch
  c.LabelText(QString(), 100, taLeftJustify, tlCenter);
  EXPECT_EQ(c.X, 600);
  EXPECT_EQ(c.Y, 25);
  // Pop brings back the previous margin, 0, and moves X to it. Y stays at 25.
  c.Pop();
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 25);
}

TEST(EBookCursor, BorderWithoutMoveNeverEndsTheRow) {
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.X = 675;  // already at the edge
  // With the move flag false the border is drawn in place. The cursor stays even though X is
  // already at the edge.
  c.Border(100, 3, false);
  EXPECT_EQ(c.X, 675);
  EXPECT_EQ(c.Y, 0);
  c.X = 600;
  // The width is nMaxWidth minus X: 675-600=75. The height is 2 rows of 22 = 44. The flag is
  // recorded as false, so the cursor stays.
  c.BorderToEnd(2);
  ASSERT_EQ(c.Calls().size(), 2u);
  EXPECT_EQ(c.Calls()[1].Width, 75);
  EXPECT_EQ(c.Calls()[1].Height, 44);
  EXPECT_FALSE(c.Calls()[1].Flag);
  EXPECT_EQ(c.X, 600);
  // With the move flag true, 600+75 reaches 675, so the cursor wraps to margin 0 and drops 44.
  c.Border(75, 2, true);
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 44);
}

// yOffSet 3 makes a row 22 pixels. The traced Y values are 10+44=54, 54-22=32, then absolute 22
// and 66, then +22 and +5 pixels.
TEST(EBookCursor, LineFeedOffsetAndNewPos) {
  TEBookControler c;
  c.yOffSet = 3;
  c.X = 50;
  c.Push();
  c.X = 300;
  c.Y = 10;
  c.LineFeed(0);  // only back to the margin
  EXPECT_EQ(c.X, 50);
  EXPECT_EQ(c.Y, 10);
  c.LineFeed(2);
  EXPECT_EQ(c.Y, 54);
  c.OffSet(-30, -1);  // negative offsets move back
  EXPECT_EQ(c.X, 20);
  EXPECT_EQ(c.Y, 32);
  c.NewPos(7, 0);  // row 0 is one row down
  EXPECT_EQ(c.X, 7);
  EXPECT_EQ(c.Y, 22);
  c.NewPos(7, 3);
  EXPECT_EQ(c.Y, 66);
  c.FeedLine(0);  // pixels; 0 is one row
  EXPECT_EQ(c.Y, 88);
  EXPECT_EQ(c.X, 50);
  c.FeedLine(5);
  EXPECT_EQ(c.Y, 93);
  c.NewPage();
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 0);
}

TEST(EBookCursor, PushAndPopNestMargins) {
  TEBookControler c;
  c.X = 10;
  c.Push();
  c.X = 20;
  c.Push();
  c.X = 30;
  c.Push();
  // Each Push stacks the current X as the new margin. Each Pop returns to the one beneath it.
  EXPECT_EQ(c.StartX(), 30);
  c.Y = 77;
  c.Pop();
  EXPECT_EQ(c.StartX(), 20);
  EXPECT_EQ(c.X, 20);
  c.Pop();
  c.Pop();
  EXPECT_EQ(c.StartX(), 0);  // the margin before the first Push
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 77);  // Pop leaves Y alone
  // A Pop with no margin left on the stack throws std::out_of_range.
  EXPECT_THROW(c.Pop(), std::out_of_range);
}

// PushXY and PopXY save and restore X and Y together, in the order they were saved.
TEST(EBookCursor, PositionQueueIsFirstInFirstOut) {
  TEBookControler c;
  c.X = 1;
  c.Y = 2;
  c.PushXY();
  c.X = 3;
  c.Y = 4;
  c.PushXY();
  c.PopXY();
  EXPECT_EQ(c.X, 1);
  EXPECT_EQ(c.Y, 2);
  c.PopXY();
  EXPECT_EQ(c.X, 3);
  EXPECT_EQ(c.Y, 4);
  EXPECT_THROW(c.PopXY(), std::out_of_range);
}

// StackPushXY and StackPopXY give back the latest saved position first. Their storage is separate
// from the PushXY queue.
TEST(EBookCursor, PositionStackIsLastInFirstOut) {
  TEBookControler c;
  c.X = 1;
  c.Y = 2;
  c.StackPushXY();
  c.X = 3;
  c.Y = 4;
  c.StackPushXY();
  c.StackPopXY();
  EXPECT_EQ(c.X, 3);
  EXPECT_EQ(c.Y, 4);
  c.StackPopXY();
  EXPECT_EQ(c.X, 1);
  EXPECT_EQ(c.Y, 2);
  EXPECT_THROW(c.StackPopXY(), std::out_of_range);
  // the queue and the stack are independent
  c.PushXY();
  EXPECT_THROW(c.StackPopXY(), std::out_of_range);
  EXPECT_NO_THROW(c.PopXY());
}

// The usual block: a tall caption, an indented column of one-row lines, back out below it.
TEST(EBookCursor, IndentedBlockOfTheEditingController) {
  // The caption is 4 rows tall, so the indented column beside it holds four lines. The 25-pixel
  // caption sets the margin to 25.
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.BorderLabel(25, 4, "block", false);
  EXPECT_EQ(c.X, 25);
  c.Push();
  std::vector<int> xs;
  for (int line = 0; line < 4; ++line) {
    c.BorderLabel(135, 1, "row", false);
    EXPECT_EQ(c.X, 160);
    // 160+200+45+180+90 = 675 reaches the edge. The last editor of each line wraps the cursor to
    // 25 and drops 22.
    for (int w : {200, 45, 180, 90}) {
      xs.push_back(c.X);
      c.FullEditText(w, 0);
    }
    EXPECT_EQ(c.X, 25) << line;
    EXPECT_EQ(c.Y, 22 * (line + 1)) << line;
  }
  EXPECT_EQ(std::vector<int>(xs.begin(), xs.begin() + 4), (std::vector<int>{160, 360, 405, 585}));
  c.Pop();
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 88);
  // Four lines of four editors take numbers 1 to 16. The 4-row caption is recorded 4×22 = 88 high.
  EXPECT_EQ(c.Seq(), 16);
  EXPECT_EQ(c.Calls()[0].Height, 88);
}

TEST(EBookFont, SizeChangesAndRestoreFont) {
  TEBookRecordingControler c;
  c.GetFont().Size = 10;
  c.GetFont().Name = QStringLiteral("細明體");
  c.GetFont().Styles = TEBookFont::fsBold;
  c.BorderLabel(100, 1, "small", false);
  // Font changes last until RestoreFont, which resets name, size and styles to a default-built
  // TEBookFont (size 12).
  c.RestoreFont();
  c.BorderLabel(100, 1, "normal", false);
  EXPECT_EQ(c.Calls()[0].FontSize, 10);
  EXPECT_EQ(c.Calls()[1].FontSize, 12);
  EXPECT_EQ(c.GetFont(), TEBookFont());
}

// LoadEBook records BeginLoad, opens the first page, runs CreateControls with the book's
// Controler() set to itself, records EndLoad, then frees the book.
TEST(EBookLoad, RunsBeginCreateEndAndFreesTheBook) {
  TEBookRecordingControler c;
  bool freed = false;
  TEBookControler* seen = nullptr;
  c.LoadEBook(book(
      [&](TSafeBook& b, TEBookControler& k) {
        seen = b.Controler();
        k.FullEditText(10, 0);
      },
      &freed));
  EXPECT_TRUE(freed);
  EXPECT_EQ(seen, &c);
  const auto& calls = c.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Kind, TEBookCallKind::BeginLoad);
  EXPECT_EQ(calls[1].Kind, TEBookCallKind::NewPage);
  EXPECT_EQ(calls[2].Kind, TEBookCallKind::FullEditText);
  EXPECT_EQ(calls[3].Kind, TEBookCallKind::EndLoad);
}

TEST(EBookLoad, FreesTheBookWhenTheLayoutThrows) {
  TEBookRecordingControler c;
  bool freed = false;
  // Pop on an empty margin stack throws inside the layout. The exception leaves LoadEBook, the
  // book is still freed, and EndLoad is never recorded.
  EXPECT_THROW(c.LoadEBook(book([](TSafeBook&, TEBookControler& k) { k.Pop(); }, &freed)),
               std::out_of_range);
  EXPECT_TRUE(freed);
  ASSERT_FALSE(c.Calls().empty());
  EXPECT_NE(c.Calls().back().Kind, TEBookCallKind::EndLoad);
  // A null book is refused with std::invalid_argument.
  EXPECT_THROW(c.LoadEBook(nullptr), std::invalid_argument);
}

TEST(EBookSafeBook, JudgeComboIsOneFreeTextComboOfFourItems) {
  TEBookRecordingControler c;
  // AddJudgeCombo places a single ComboBox editor. Its Text is a comma list of four items: empty,
  // ○, Ｘ and /. A height of 2 rows records as 44.
  c.LoadEBook(book([](TSafeBook& b, TEBookControler&) { b.AddJudgeCombo(45, 2); }));
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Kind, TEBookCallKind::ComboBox);
  EXPECT_EQ(e[0].Width, 45);
  EXPECT_EQ(e[0].Height, 44);
  TStringList items;
  items.SetCommaText(e[0].Text);
  EXPECT_EQ(items.ToStringList(),
            (QStringList{QString(), QStringLiteral("○"), QStringLiteral("Ｘ"),
                         QStringLiteral("/")}));
  // This book was never passed to LoadEBook, so AddJudgeCombo throws std::logic_error. Without a
  // unique_ptr owner it is deleted by hand.
  TSafeBook* loose = new LambdaBook([](TSafeBook&, TEBookControler&) {}, nullptr);
  EXPECT_THROW(loose->AddJudgeCombo(45, 1), std::logic_error);
  delete loose;
}
