// The pieces of the case editors that stand without a server: the year list, the support
// question, and the fire-prevention attachment picker (no kinds, 16 megabytes a file at the
// exact byte, its two-line hint).
#include "declarations/uCGMAttsDialog.h"
#include "declarations/uDeclEditParts.h"

#include "platform/data/Fields.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese expectations below compare as text.
QString U(const char* s) { return QString::fromUtf8(s); }

TEST(YearList, LastThisAndNextYearInThatOrder) {
  // With a year given, the list is that year minus one, the year and the year plus one, joined by
  // commas: 2023 gives "2022,2023,2024", and 2000 reaches back across the century to 1999.
  EXPECT_EQ(GetYearList(2023), U("2022,2023,2024"));
  EXPECT_EQ(GetYearList(2000), U("1999,2000,2001"));
  const int y = QDate::currentDate().year();
  // With no argument the list centres on today's year, so the expectation reads the same clock
  // instead of fixing a year.
  EXPECT_EQ(GetYearList(), QStringLiteral("%1,%2,%3").arg(y - 1).arg(y).arg(y + 1));
}

TEST(SupportQuestion, AskedWithConfirmFirstAndAnsweredAsTheUserChose) {
  // Runs once per answer, so the result is shown to be true for mrOk and false for mrCancel.
  for (int answer : {int(ui::mrOk), int(ui::mrCancel)}) {
    ui::ModalScript script;
    QString text, caption;
    bool focusOnConfirm = false;
    // The handler looks at the dialog before it answers: the message text, the caption of the
    // group that holds the message, and whether the confirm button has focus.
    script.then([&](const ui::ModalRequest& r) {
      auto* d = dynamic_cast<TAskDialog*>(r.dialog);
      EXPECT_TRUE(d);
      if (d) {
        text = d->MessageMemo()->text();
        caption = d->MessageMemo()->LayoutItem->parentGroup()->caption();
        focusOnConfirm = d->focusWidget() == d->ConfirmButton();
      }
      return ui::ModalAnswer::of(answer);
    });
    EXPECT_EQ(AskSupportConfirmed(), answer == ui::mrOk);
    EXPECT_EQ(text, U("已向轄區分隊協調人車支援情形 ?"));
    EXPECT_EQ(caption, U("請確認"));
    EXPECT_TRUE(focusOnConfirm);
  }
}

// Lets unique_ptr release the dialog through ui::destroy rather than delete.
struct Destroy {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};

TEST(FirePreventionPicker, NoOwnerNoKindsSixteenMegabytesAndItsHint) {
  QWidget editor;
  std::unique_ptr<TCGMAttsDialog, Destroy> d(TCGMAttsDialog::CreateByCGM(&editor));
  EXPECT_EQ(d->parent(), nullptr) << "made without owner whatever editor asks for it";
  EXPECT_EQ(d->FMaxFileSize, 16);
  // BeforeExecute prepares the screen, so the kind selector and the hint are looked at only after
  // it.
  d->BeforeExecute();
  EXPECT_FALSE(d->KindSelector()->LayoutItem->visible()) << "no attachment kinds";
  EXPECT_FALSE(d->fKindName->Visible());
  auto* hint = d->findChild<TevLabel*>(U("lbHint"));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text(), U("(1)多頁附件請掃描成pdf檔案，單檔大小限制16M，掃描解析度請調整成100dpi。\n(2)檔名可自由編輯修改。"));
}

TEST(FirePreventionPicker, SixteenMegabytesToTheByte) {
  QTemporaryDir dir;
  // resize extends the empty file to the exact size, so no data has to be written.
  auto write = [&](const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(size);
    return path;
  };
  // 16 × 1048576 = 16777216 bytes. atLimit has exactly that many and over has one more.
  const qint64 limit = 16 * 1048576;
  const QString atLimit = write(U("剛好.pdf"), limit);
  const QString over = write(U("太大.pdf"), limit + 1);

  std::unique_ptr<TCGMAttsDialog, Destroy> d(TCGMAttsDialog::CreateByCGM(nullptr));
  d->BeforeExecute();
  ui::ModalScript script;
  QString message;
  // The single scripted reply records the text of the refusal shown for the oversized file.
  script.then([&](const ui::ModalRequest& r) {
    auto* memo = r.dialog ? r.dialog->findChild<TevMemoEdit*>() : nullptr;
    message = memo ? memo->text() : QString();
    return ui::ModalAnswer::of(ui::mrOk);
  });
  // The file at the limit goes in first. Only it reaches cdFiles, with a blob of 16777216 bytes,
  // and only the second file draws a message.
  d->AddFile(atLimit);
  d->AddFile(over);
  EXPECT_EQ(d->cdFiles->RecordCount(), 1);
  d->cdFiles->First();
  EXPECT_EQ(d->GetFileName(), U("剛好.pdf"));
  EXPECT_EQ(d->fBlobFile->AsBytes().size(), limit);
  EXPECT_EQ(message, U("檔案:") + over + U("大於上傳限制16M,取消上傳"));
  EXPECT_TRUE(script.unexpected().isEmpty());
}

}  // namespace
