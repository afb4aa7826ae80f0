// The layout script language, both dialects, token by token.
#include "inspection/uEBook.h"
#include "tests/inspection/RecordingControler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The calls from index `from` on as short tokens: "L:caption" for a caption, "E:width" for
// a text field, "C:caption" for a check box, "B:width" for a box; "v1" (or "v2") before a
// call that lies one (two) rows lower than the call before it.
QStringList tokens(const TEBookRecordingControler& c, size_t from = 0, int y0 = 0) {
  QStringList out;
  int y = y0;
  const int pitch = c.nCellHeight - c.yOffSet;
  for (size_t i = from; i < c.Calls().size(); ++i) {
    const TEBookCall& k = c.Calls()[i];
    if (k.Y != y) {
      out << QStringLiteral("v%1").arg((k.Y - y) / pitch);
      y = k.Y;
    }
    switch (k.Kind) {
      case TEBookCallKind::LabelText: out << QStringLiteral("L:") + k.Text; break;
      case TEBookCallKind::EditText: out << QStringLiteral("E:%1").arg(k.Width); break;
      case TEBookCallKind::CheckBox: out << QStringLiteral("C:") + k.Text; break;
      case TEBookCallKind::Border: out << QStringLiteral("B:%1").arg(k.Width); break;
      default: out << EBookCallKindName(k.Kind); break;
    }
  }
  return out;
}

struct ScriptCase {
  const char* name;
  bool second;  // Script2
  QString script;
  QStringList expected;
  int finalY;  // rows
};

}  // namespace

TEST(EBookScript, TokensOfBothDialects) {
  // Script(400, ...) from X 0 on a 675 page of the editing controller. Field widths: 10 per
  // field character; a field to the end is 400 - X - 4 (it ends 4 pixels short of the
  // area). Captions measure 16 pixels per Chinese character, 8 per Latin one.
  const std::vector<ScriptCase> cases = {
      // first dialect
      {"blank run is a field", false, "甲   乙", {"L:甲", "E:30", "L:乙"}, 0},
      {"hash brackets a check box", false, "#全區##局部#", {"C:全區", "C:局部"}, 0},
      {"square brackets a check box", false, "□甲□", {"C:甲"}, 0},
      {"square closes a hash box", false, "#甲□乙", {"C:甲", "L:乙"}, 0},
      {"blank inside hashes ends the caption", false, "#甲 乙#", {"C:甲", "E:10", "L:乙", "C:"}, 0},
      {"unclosed box ends at line feed", false, "#甲\n乙", {"C:甲", "v1", "L:乙"}, 1},
      {"unclosed box ends at dollar", false, "#甲$", {"C:甲", "E:358"}, 0},
      {"unclosed box ends at push", false, "#甲<乙>", {"C:甲", "L:乙"}, 0},
      {"unclosed box ends at pop", false, "<#甲>乙", {"C:甲", "L:乙"}, 0},
      {"unclosed box ends at blank", false, "#甲 ", {"C:甲", "E:10"}, 0},
      {"unclosed box ends at the end", false, "文#甲", {"L:文", "C:甲"}, 0},
      {"dollar swallows what follows", false, "$abc def", {"E:396", "E:10", "L:def"}, 0},
      {"dollar after a caption", false, "名稱:$", {"L:名稱:", "E:347"}, 0},
      {"two runs around one character", false, "  x  ", {"E:20", "L:x", "E:20"}, 0},
      {"each line feed is one row", false, "a\n\nb", {"L:a", "v2", "L:b"}, 2},
      {"line feed after a field", false, "甲 \n 乙", {"L:甲", "E:10", "v1", "E:10", "L:乙"}, 1},
      {"text only makes captions", false, "只有文字", {"L:只有文字"}, 0},
      {"ideographic space is text", false, "甲　乙 丙", {"L:甲　乙", "E:10", "L:丙"}, 0},
      {"underscore is text", false, "a_b", {"L:a_b"}, 0},
      // second dialect
      {"2: underscore run is a field", true, "a b__c", {"L:a b", "E:20", "L:c"}, 0},
      {"2: blanks are text", true, "甲  乙", {"L:甲  乙"}, 0},
      {"2: hash is text", true, "a#b#", {"L:a#b#"}, 0},
      {"2: square opens each box", true, "□甲□乙", {"C:甲", "C:乙"}, 0},
      {"2: blank belongs to the caption", true, "□甲 乙", {"C:甲 乙"}, 0},
      {"2: box ends at a field", true, "□甲_", {"C:甲", "E:10"}, 0},
      {"2: box ends at dollar", true, "□甲$x", {"C:甲", "E:358"}, 0},
      {"2: box ends at line feed", true, "□甲\n乙", {"C:甲", "v1", "L:乙"}, 1},
      {"2: dollar after a caption", true, "名稱:$", {"L:名稱:", "E:347"}, 0},
      {"2: ideographic space is text", true, "甲　乙", {"L:甲　乙"}, 0},
      {"2: text then box", true, "(方式:□全區□移動式)", {"L:(方式:", "C:全區", "C:移動式)"}, 0},
  };
  for (const ScriptCase& k : cases) {
    TEBookRecordingControler c;
    c.nMaxWidth = 675;
    if (k.second)
      c.Script2(400, 1, k.script);
    else
      c.Script(400, 1, k.script);
    EXPECT_EQ(tokens(c), k.expected) << k.name;
    EXPECT_EQ(c.X, 0) << k.name;
    EXPECT_EQ(c.Y, 22 * k.finalY) << k.name;
    EXPECT_EQ(c.StartX(), 0) << k.name;
    int editors = 0;
    for (const QString& t : k.expected)
      if (t.startsWith(u'E') || t.startsWith(u'C')) ++editors;
    EXPECT_EQ(c.Seq(), editors) << k.name;
  }
}

TEST(EBookScript, FirstDialectExampleLine) {
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.OffSet(200, 0);
  c.Script(999, 999, QStringLiteral("區劃名稱:              設備方式:#全區##局部##移動#"));
  EXPECT_EQ(tokens(c), (QStringList{"L:區劃名稱:", "E:140", "L:設備方式:", "C:全區", "C:局部",
                                    "C:移動"}));
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e[i].Seq, i + 1);
  for (const TEBookCall& k : c.Calls()) {
    if (k.Kind != TEBookCallKind::LabelText) continue;
    EXPECT_EQ(k.Alignment, taLeftJustify);  // captions as wide as their text, centred
    EXPECT_EQ(k.TextLayout, tlCenter);
    EXPECT_EQ(k.Width, 0);
  }
  EXPECT_EQ(c.Calls()[0].X, 200);  // the script starts where the cursor is
  EXPECT_EQ(c.X, 0);               // and ends at the page margin
  EXPECT_EQ(c.Y, 0);
}

TEST(EBookScript, EmptyScriptDoesNothing) {
  TEBookRecordingControler c;
  c.X = 123;
  c.Y = 45;
  c.Script(400, 1, QString());
  c.Script2(400, 1, QString());
  EXPECT_TRUE(c.Calls().empty());
  EXPECT_EQ(c.X, 123);
  EXPECT_EQ(c.Y, 45);
  EXPECT_NO_THROW(c.PushXY());
}

TEST(EBookScript, FieldToTheEndEndsFourPixelsShortOfTheArea) {
  for (int x0 : {0, 37, 300}) {
    TEBookRecordingControler c;
    c.nMaxWidth = 675;
    c.X = x0;
    c.Script(250, 1, QStringLiteral("甲:$"));
    const auto& field = c.Calls().back();
    ASSERT_EQ(field.Kind, TEBookCallKind::EditText);
    EXPECT_EQ(field.X + field.Width + 4, x0 + 250) << x0;
  }
}

TEST(EBookScript, MarginPushAndPopInsideAScript) {
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.Script(400, 1, QStringLiteral("a<b\nc>d"));
  const auto& k = c.Calls();
  ASSERT_EQ(k.size(), 4u);
  const int afterA = k[0].X + k[0].Advance;
  EXPECT_EQ(k[1].X, afterA);  // b
  EXPECT_EQ(k[2].X, afterA);  // c: the line feed returned to the pushed margin
  EXPECT_EQ(k[2].Y, 22);
  EXPECT_EQ(k[3].X, 0);       // d: ">" went back to the script's own margin
  EXPECT_EQ(k[3].Y, 22);
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 22);
}

TEST(EBookScript, LineFeedsReturnToTheScriptsLeftEdge) {
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.X = 150;
  c.Script2(400, 1, QStringLiteral("甲\n乙\n__"));
  const auto& k = c.Calls();
  ASSERT_EQ(k.size(), 3u);
  EXPECT_EQ(k[1].X, 150);
  EXPECT_EQ(k[1].Y, 22);
  EXPECT_EQ(k[2].X, 150);
  EXPECT_EQ(k[2].Y, 44);
  EXPECT_EQ(c.X, 0);  // the margin in force before the script
}

TEST(EBookScript, UnmatchedPopTakesAMarginFromTheEngine) {
  {
    TEBookRecordingControler c;
    EXPECT_THROW(c.Script(400, 1, QStringLiteral("a>b")), std::out_of_range);
  }
  {
    TEBookRecordingControler c;
    c.X = 60;
    c.Push();  // margin 60, the margin 0 saved
    c.X = 100;
    c.Script(400, 1, QStringLiteral("a>b"));
    EXPECT_EQ(c.StartX(), 0);  // one margin more was taken
    EXPECT_EQ(c.X, 0);
    EXPECT_THROW(c.Pop(), std::out_of_range);
  }
}

TEST(EBookScript, BorderScriptDrawsTheBoxAndLaysTheScriptInside) {
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.OffSet(100, 0);
  c.BorderScript(200, 2, QStringLiteral("甲 \n乙"));
  const auto& k = c.Calls();
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0].Kind, TEBookCallKind::Border);
  EXPECT_EQ(k[0].X, 100);
  EXPECT_EQ(k[0].Y, 0);
  EXPECT_EQ(k[0].Width, 200);
  EXPECT_EQ(k[0].Height, 44);
  EXPECT_TRUE(k[0].Flag);
  EXPECT_EQ(k[1].X, 101);  // one pixel inside the box
  EXPECT_EQ(k[1].Y, 0);
  EXPECT_EQ(k[2].Kind, TEBookCallKind::EditText);
  EXPECT_EQ(k[3].X, 101);  // the line feed returns inside the box
  EXPECT_EQ(k[3].Y, 22);
  EXPECT_EQ(c.X, 300);  // after the box
  EXPECT_EQ(c.Y, 0);
  EXPECT_EQ(c.StartX(), 0);
  EXPECT_THROW(c.PopXY(), std::out_of_range);  // the queue is left empty
}

TEST(EBookScript, BorderScript2TitleLine) {
  TEBookRecordingControler c;
  c.nMaxWidth = 675;
  c.BorderScript2(675, 1,
                  QStringLiteral("惰 性 氣 體 (______) 滅 火 設 備 檢 查 表   (設備方式:□全區□局部□移動式)"));
  EXPECT_EQ(tokens(c), (QStringList{"B:675", "L:惰 性 氣 體 (", "E:60",
                                    "L:) 滅 火 設 備 檢 查 表   (設備方式:", "C:全區", "C:局部",
                                    "C:移動式)"}));
  EXPECT_EQ(c.Seq(), 4);
  EXPECT_EQ(c.Calls()[1].X, 1);
  // the box ends the row: the cursor is on the next row at the margin
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 22);
  EXPECT_EQ(c.StartX(), 0);
}

TEST(EBookScript, ScriptFieldsReadTheirValues) {
  TEBookRecordingControler c(QStringLiteral("1=台北\r\n3=Y\r\n"));
  c.Script(400, 1, QStringLiteral("地點:    #甲##乙#"));
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Value, QStringLiteral("台北"));
  EXPECT_EQ(e[1].Value, QString());
  EXPECT_EQ(e[2].Value, QStringLiteral("Y"));
}
