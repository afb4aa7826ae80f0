// Parts of the inspection case editor that need no server: the numbering of new attachments.
#include "inspection/uCCMFrame.h"

#include <gtest/gtest.h>

namespace {

struct LocalAtts : ::testing::Test {
  QObject owner;
  TCCMRMDataSnapConnection* con = ui::create<TCCMRMDataSnapConnection>(&owner, nullptr, nullptr);
  TCCMATTSCDS* atts = ui::create<TCCMATTSCDS>(con);
  void Rows(std::initializer_list<int> seqs) {
    atts->CreateDataSet();
    for (int seq : seqs) {
      atts->Append();
      atts->CCMATTSID->SetAsString(QString::number(seq));
      atts->CCMSEQ->SetAsInteger(seq);
      atts->Post();
    }
    atts->First();
  }
};

}  // namespace

// The next attachment takes the largest number present plus one, whatever the order the rows
// came in; the filed document (0) alone lets the user's files start at 1.
TEST_F(LocalAtts, TheLargestSequenceNumberNotTheLastRows) {
  struct Case {
    const char* name;
    std::initializer_list<int> seqs;
    int largest;
  };
  const Case cases[] = {
      {"in order", {1, 2, 5}, 5}, {"the largest in the middle", {1, 5, 2}, 5}, {"only the filed document", {0}, 0},
      {"none", {}, 0},            {"the document last", {3, 0}, 3},
  };
  for (const Case& c : cases) {
    Rows(c.seqs);
    const int at = atts->ClientDataSet()->RecNo();
    EXPECT_EQ(TCCMFrame::MaxAttachmentSeq(atts), c.largest) << c.name;
    EXPECT_EQ(atts->ClientDataSet()->RecNo(), at) << c.name;
    atts->Close();
  }
  EXPECT_EQ(TCCMFrame::MaxAttachmentSeq(atts), 0);  // closed
}
