#pragma once
// The page descriptions of the inspection book. TCCMBook holds the case, page and
// attachment data sets the page dialog passes in and offers what the 61 page kinds share:
// the row templates, headers, section headings, remarks, the instrument table, the action
// editor, and the row-group builders of the equipment blocks. The page kinds are the classes
// TCCM01Frame to TCCM61Frame; GetCCMBookClass maps a page record's kind number to its class.
//
// The templates, builders and pages are written in the notation of uCCMNotation.h (the texts
// live in uCCMBookTemplates.cpp, uCCMBookBuilders.cpp and the uCCMBookPages files); this
// module lays them out through the book's controller. A few templates that need code are
// written here: the judgment combo, the remarks, the action editor and the page note.
//
// The order in which a page makes its editors numbers them, and the numbers are the keys of
// the page's stored values: every item of a page that makes editors carries their numbers in
// its description, and laying the item out checks them (std::logic_error on a mismatch, so a
// description that would misread stored values never shows).
//
// QtCore only: the server lays out the same descriptions.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "inspection/uCCMKinds.h"
#include "inspection/uSafeBook.h"

namespace data {
class TClientDataSet;
}
namespace ccm {
struct TText;
}

class TCCMBook : public TSafeBook {
 public:
  // The case, the page being laid out and the case's attachments; the book never frees them.
  explicit TCCMBook(data::TClientDataSet* xdCCM = nullptr,
                    data::TClientDataSet* xdCCMPage = nullptr,
                    data::TClientDataSet* xdCCMAtts = nullptr);

  data::TClientDataSet* cdCCM = nullptr;
  data::TClientDataSet* cdCCMPage = nullptr;
  data::TClientDataSet* cdCCMAtts = nullptr;

  // aText := the named field's text when aDataSet is given; else aText stays as it was. A
  // field the data set lacks raises the data set's field-not-found error.
  static void GetFieldText(data::TClientDataSet* aDataSet, const QString& aFieldName,
                           QString& aText);

  // The templates written in code.
  // The judgment combo (as TSafeBook's): one editor.
  void AddJudgeCombo(int nWidth, int nHeight);
  // A button editor for the action taken: one editor. In the editing controller its button
  // asks for a replacement date (uCCMActionEdit.h).
  void AddActionEdit(int nWidth, int nHeight);
  // In report mode, the page record's note above the title, when it has one.
  void AddPageNote();
  // "備註" and a memo to the end of the line, nHeight rows high: one editor.
  void AddRemarks(int nHeight);

  // Lays out a template or row-group builder written in the notation, by name, with its
  // integer arguments: Add("AddResultRow", {2}), Add("AddPumpUnit").
  void Add(const QString& aName, const std::vector<int>& aArgs = {});

  // The names of the templates and of the row-group builders written in the notation, in
  // the order they are written.
  static QStringList TemplateNames();
  static QStringList BuilderNames();

 protected:
  // Lays out the page kind aKind from its description: nMaxWidth 675, the page note, the
  // title, then the sections. Raises std::runtime_error (with a message for the user) for a
  // kind whose description is not written yet.
  void LayOutPage(int aKind);
  // Lays out aDescription as page kind aKind (its title comes from the catalogue).
  void LayOutPage(int aKind, const ccm::TText& aDescription);
};

// The page description of kind K.
template <int K>
class TCCMPageFrame : public TCCMBook {
  static_assert(K >= 1 && K <= CCMPageKindCount, "no such page kind");

 public:
  using TCCMBook::TCCMBook;
  void CreateControls() override { LayOutPage(K); }
};

using TCCM01Frame = TCCMPageFrame<1>;
using TCCM02Frame = TCCMPageFrame<2>;
using TCCM03Frame = TCCMPageFrame<3>;
using TCCM04Frame = TCCMPageFrame<4>;
using TCCM05Frame = TCCMPageFrame<5>;
using TCCM06Frame = TCCMPageFrame<6>;
using TCCM07Frame = TCCMPageFrame<7>;
using TCCM08Frame = TCCMPageFrame<8>;
using TCCM09Frame = TCCMPageFrame<9>;
using TCCM10Frame = TCCMPageFrame<10>;
using TCCM11Frame = TCCMPageFrame<11>;
using TCCM12Frame = TCCMPageFrame<12>;
using TCCM13Frame = TCCMPageFrame<13>;
using TCCM14Frame = TCCMPageFrame<14>;
using TCCM15Frame = TCCMPageFrame<15>;
using TCCM16Frame = TCCMPageFrame<16>;
using TCCM17Frame = TCCMPageFrame<17>;
using TCCM18Frame = TCCMPageFrame<18>;
using TCCM19Frame = TCCMPageFrame<19>;
using TCCM20Frame = TCCMPageFrame<20>;
using TCCM21Frame = TCCMPageFrame<21>;
using TCCM22Frame = TCCMPageFrame<22>;
using TCCM23Frame = TCCMPageFrame<23>;
using TCCM24Frame = TCCMPageFrame<24>;
using TCCM25Frame = TCCMPageFrame<25>;
using TCCM26Frame = TCCMPageFrame<26>;
using TCCM27Frame = TCCMPageFrame<27>;
using TCCM28Frame = TCCMPageFrame<28>;
using TCCM29Frame = TCCMPageFrame<29>;
using TCCM30Frame = TCCMPageFrame<30>;
using TCCM31Frame = TCCMPageFrame<31>;
using TCCM32Frame = TCCMPageFrame<32>;
using TCCM33Frame = TCCMPageFrame<33>;
using TCCM34Frame = TCCMPageFrame<34>;
using TCCM35Frame = TCCMPageFrame<35>;
using TCCM36Frame = TCCMPageFrame<36>;
using TCCM37Frame = TCCMPageFrame<37>;
using TCCM38Frame = TCCMPageFrame<38>;
using TCCM39Frame = TCCMPageFrame<39>;
using TCCM40Frame = TCCMPageFrame<40>;
using TCCM41Frame = TCCMPageFrame<41>;
using TCCM42Frame = TCCMPageFrame<42>;
using TCCM43Frame = TCCMPageFrame<43>;
using TCCM44Frame = TCCMPageFrame<44>;
using TCCM45Frame = TCCMPageFrame<45>;
using TCCM46Frame = TCCMPageFrame<46>;
using TCCM47Frame = TCCMPageFrame<47>;
using TCCM48Frame = TCCMPageFrame<48>;
using TCCM49Frame = TCCMPageFrame<49>;
using TCCM50Frame = TCCMPageFrame<50>;
using TCCM51Frame = TCCMPageFrame<51>;
using TCCM52Frame = TCCMPageFrame<52>;
using TCCM53Frame = TCCMPageFrame<53>;
using TCCM54Frame = TCCMPageFrame<54>;
using TCCM55Frame = TCCMPageFrame<55>;
using TCCM56Frame = TCCMPageFrame<56>;
using TCCM57Frame = TCCMPageFrame<57>;
using TCCM58Frame = TCCMPageFrame<58>;
using TCCM59Frame = TCCMPageFrame<59>;
using TCCM60Frame = TCCMPageFrame<60>;
using TCCM61Frame = TCCMPageFrame<61>;

// A page description class: its kind, its name, and how to make a book of it over the case
// editor's case, page and attachment data sets.
struct TCCMBookClass {
  int Kind = 0;
  QString ClassName;
  std::unique_ptr<TCCMBook> (*Create)(data::TClientDataSet* xdCCM,
                                      data::TClientDataSet* xdCCMPage,
                                      data::TClientDataSet* xdCCMAtts) = nullptr;
};

// The class of page kind aCodeID (a page record's CCMCODEID). Raises std::out_of_range with
// a message for the user for a number outside 1 to 61.
const TCCMBookClass& GetCCMBookClass(int aCodeID);
// Whether the description of a page kind is written (a page without one cannot be shown).
bool HasCCMPageDescription(int aKind);
