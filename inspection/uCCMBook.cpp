/*
 * Lays out inspection pages from notation texts. The templates, the builders and each page's
 * description are parsed once into a shared library. A Runner then walks a page's sections and
 * resolves each call to a page definition, a shared definition, or a primitive that drives the
 * book's controller. It also checks that numbered items make exactly the editors they claim.
 * TCCMBook exposes this as LayOutPage and Add, and a class table maps each page kind to a
 * TCCMPageFrame factory.
 */
#include "inspection/uCCMBook.h"

#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "inspection/uCCMBookTexts.h"
#include "inspection/uCCMNotation.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

// ---------------------------------------------------------------------------------------
// The texts, read once

struct Library {
  // Holds the definitions and tables of templates and builders merged together, so no name may
  // appear in both.
  ccm::TText Shared;  // templates and builders together
  // Definition names of each text, in written order, as TemplateNames and BuilderNames return
  // them.
  QStringList Templates;
  QStringList Builders;
  // Parsed page descriptions keyed by page kind.
  std::map<int, ccm::TText> Pages;
};

// Moves definitions in their written order, then tables, raising on any name already present. A
// shared text that holds sections or rows is refused, because only pages may lay anything out.
void Merge(ccm::TText& into, ccm::TText&& from, const QString& where) {
  for (const QString& name : from.DefinitionOrder) {
    if (into.Definitions.count(name))
      throw ccm::ENotation(QStringLiteral("%1: %2 defined twice").arg(where, name).toStdString());
    into.Definitions.emplace(name, std::move(from.Definitions.at(name)));
    into.DefinitionOrder.append(name);
  }
  for (auto& [name, captions] : from.Tables) {
    if (into.Tables.count(name))
      throw ccm::ENotation(QStringLiteral("%1: table %2 defined twice").arg(where, name).toStdString());
    into.Tables.emplace(name, std::move(captions));
  }
  if (!from.Sections.empty() || !from.Rows.isEmpty())
    throw ccm::ENotation(QStringLiteral("%1 holds page sections").arg(where).toStdString());
}

// Parses everything on the first call. If a text raises, the exception leaves that call, and, as
// with any function-local static, the next call tries the initialisation again.
const Library& Lib() {
  static const Library lib = [] {
    Library l;
    ccm::TText templates =
        ccm::ParseText(QString::fromUtf8(ccm::kTemplatesText), QStringLiteral("templates"));
    ccm::TText builders =
        ccm::ParseText(QString::fromUtf8(ccm::kBuildersText), QStringLiteral("builders"));
    l.Templates = templates.DefinitionOrder;
    l.Builders = builders.DefinitionOrder;
    Merge(l.Shared, std::move(templates), QStringLiteral("templates"));
    Merge(l.Shared, std::move(builders), QStringLiteral("builders"));
    // Each group of page sources is a First/Count range. A kind that appears in two sources raises
    // instead of one description silently replacing the other.
    for (const ccm::TPageSources& part : ccm::kPageSources)
      for (const ccm::TPageSource* p = part.First; p != part.First + part.Count; ++p) {
        const QString where = QStringLiteral("page %1").arg(p->Kind);
        if (!l.Pages.emplace(p->Kind, ccm::ParseText(QString::fromUtf8(p->Text), where)).second)
          throw ccm::ENotation(QStringLiteral("%1 written twice").arg(where).toStdString());
      }
    return l;
  }();
  return lib;
}

// This default row template is used when a page names no Rows, when Add runs without a page, and
// inside every shared definition.
const QString kResultRow = QStringLiteral("AddResultRow");

// ---------------------------------------------------------------------------------------
// Laying a text out

// An argument once parameters are replaced by their values.
struct Arg {
  enum Kind { Number, Text, Symbol };
  // Number carries Value; Text and Symbol carry Str. A symbol is a bare word such as True or left.
  Kind Type = Number;
  int Value = 0;
  QString Str;
};

class Runner;

// An operation written in code: its argument kinds ('i' integer, 's' caption, 'b' True or
// False, 'a' left, right or centre, 'l' top, centre or bottom) and its body.
struct Primitive {
  const char* Signature;
  std::function<void(Runner&, const std::vector<Arg>&)> Run;
};

class Runner {
 public:
  Runner(TCCMBook& aBook, const ccm::TText* aPage, int aKind)
      : FBook(aBook), FPage(aPage), FKind(aKind) {
    // The row stack starts with the page's own row template. With no page (Add) or no Rows it
    // starts with kResultRow.
    FRows.push_back(aPage && !aPage->Rows.isEmpty() ? aPage->Rows : kResultRow);
  }

  TCCMBook& Book() { return FBook; }
  TEBookControler& C() { return *FBook.Controler(); }

  // The layout width is fixed at 675 and the page note comes first. The title is drawn here unless
  // a Head section places a Title node itself or the page kind draws its title by script. Each
  // section records its name for error messages, and the three named sections get their heading
  // before their items.
  void RunPage() {
    TEBookControler& c = C();
    c.nMaxWidth = 675;
    FBook.AddPageNote();
    bool titleInHead = false;
    for (const ccm::TSection& s : FPage->Sections)
      if (s.Name == QLatin1String("Head"))
        for (const ccm::TNode& n : s.Items) titleInHead |= n.Type == ccm::TNode::Title;
    if (!titleInHead && !CCMPageKind(FKind).TitleIsScript) Title();
    for (const ccm::TSection& s : FPage->Sections) {
      FSection = s.Name;
      if (s.Name == QLatin1String("Appearance"))
        Call(QStringLiteral("AddAppearanceHeading"), {}, s.Line);
      else if (s.Name == QLatin1String("Performance"))
        Call(QStringLiteral("AddPerformanceHeading"), {}, s.Line);
      else if (s.Name == QLatin1String("Overall"))
        Call(QStringLiteral("AddOverallHeading"), {}, s.Line);
      RunItems(s.Items, true);
    }
  }

  void Call(const QString& aName, const std::vector<Arg>& aArgs, int aLine);

 private:
  [[noreturn]] void Fail(int aLine, const QString& what) const {
    QString where = FKind ? QStringLiteral("page %1").arg(FKind) : QStringLiteral("book");
    if (!FSection.isEmpty()) where += QStringLiteral(" (%1)").arg(FSection);
    throw std::logic_error(
        QStringLiteral("%1, line %2: %3").arg(where).arg(aLine).arg(what).toStdString());
  }

  // The caption a name stands for inside a "for each".
  const QString* BoundCaption(const QString& aName) const {
    // Searching from the innermost binding means a nested "for each" using the same name hides the
    // outer one.
    for (auto it = FCaptions.rbegin(); it != FCaptions.rend(); ++it)
      if (it->first == aName) return &it->second;
    return nullptr;
  }

  // The page's own tables are consulted first, then the shared ones. A missing name raises.
  const QStringList& Table(const QString& aName, int aLine) const {
    if (FPage) {
      const auto it = FPage->Tables.find(aName);
      if (it != FPage->Tables.end()) return it->second;
    }
    const auto& shared = Lib().Shared.Tables;
    const auto it = shared.find(aName);
    if (it == shared.end()) Fail(aLine, QStringLiteral("table %1 is not known").arg(aName));
    return it->second;
  }

  // A literal number is returned as is. A name is looked up only in the innermost definition's
  // parameters, so parameters of outer definitions are not visible here.
  int Val(const ccm::TValue& v, int aLine) const {
    if (v.Param.isEmpty()) return v.Number;
    if (!FParams.empty()) {
      const auto it = FParams.back().find(v.Param);
      if (it != FParams.back().end()) return it->second;
    }
    Fail(aLine, QStringLiteral("%1 is not a parameter here").arg(v.Param));
  }

  void Title() {
    C().BorderLabel(675, 1, CCMPageTitle(FKind), false);
  }

  // Items in order; where aNumbered, every item that makes editors must say which.
  void RunItems(const std::vector<ccm::TNode>& aItems, bool aNumbered) {
    for (const ccm::TNode& n : aItems) {
      const int before = C().Seq();
      RunNode(n);
      const int after = C().Seq();
      if (n.First > 0) {
        if (before + 1 != n.First || after != n.Last)
          Fail(n.Line, after > before
                           ? QStringLiteral("the item makes editors %1–%2, not %3–%4")
                                 .arg(before + 1)
                                 .arg(after)
                                 .arg(n.First)
                                 .arg(n.Last)
                           : QStringLiteral("the item makes no editor, not %1–%2")
                                 .arg(n.First)
                                 .arg(n.Last));
      } else if (aNumbered && after > before) {
        Fail(n.Line, QStringLiteral("the item makes editors %1–%2 without numbers")
                         .arg(before + 1)
                         .arg(after));
      }
    }
  }

  // A bordered caption, at its own font size when it has one; the size stays when it is to
  // cover the row as well.
  void Caption(const ccm::TNode& n, int w, int h) {
    const QString* caption = &n.Caption;
    if (!n.CaptionName.isEmpty()) {
      caption = BoundCaption(n.CaptionName);
      if (!caption) Fail(n.Line, QStringLiteral("%1 stands for no caption here").arg(n.CaptionName));
    }
    // The font is restored at once, except when SizeWithRow is set; then CheckItem restores it
    // after the row has been laid out.
    if (n.FontSize > 0) C().GetFont().Size = n.FontSize;
    C().BorderLabel(w, h, *caption, false);
    if (n.FontSize > 0 && !n.SizeWithRow) C().RestoreFont();
  }

  // The current row template gets the height only when it is a definition with exactly one
  // parameter, or not a definition at all. In that case Call checks the arguments against the
  // primitive's signature.
  void Row(int h, int aLine) {
    const QString& name = FRows.back();
    const ccm::TDefinition* d = Find(name);
    std::vector<Arg> args;
    if (!d || d->Params.size() == 1) args.push_back(Arg{Arg::Number, h, QString()});
    Call(name, args, aLine);
  }

  void RunNode(const ccm::TNode& n) {
    TEBookControler& c = C();
    switch (n.Type) {
      case ccm::TNode::CheckItem: {
        const int h = n.HasH ? Val(n.H, n.Line) : 1;
        Caption(n, Val(n.W, n.Line), h);
        Row(h == 0 ? 1 : h, n.Line);  // a caption of 0 rows is one row high
        if (n.SizeWithRow) c.RestoreFont();
        return;
      }
      // Push and Pop around the inner items bring the position back after the group.
      case ccm::TNode::Group:
        Caption(n, Val(n.W, n.Line), Val(n.H, n.Line));
        c.Push();
        RunItems(n.Items, false);
        c.Pop();
        return;
      case ccm::TNode::Label:
        Caption(n, Val(n.W, n.Line), Val(n.H, n.Line));
        return;
      case ccm::TNode::Text:
        c.FullEditText(Val(n.W, n.Line), Val(n.H, n.Line));
        return;
      case ccm::TNode::Judge:
        FBook.AddJudgeCombo(Val(n.W, n.Line), Val(n.H, n.Line));
        return;
      case ccm::TNode::Title:
        // Kind 0 means Add is running without a page, so there is no page title to draw.
        if (!FKind) Fail(n.Line, QStringLiteral("a title outside a page"));
        Title();
        return;
      case ccm::TNode::Shift:
        c.OffSet(Val(n.W, n.Line), Val(n.H, n.Line));
        return;
      case ccm::TNode::Indent:
        c.Push();
        RunItems(n.Items, false);
        c.Pop();
        return;
      case ccm::TNode::Repeat:
        for (int i = 0; i < n.Count; ++i) RunItems(n.Items, false);
        return;
      case ccm::TNode::Sequence:
        RunItems(n.Items, false);
        return;
      case ccm::TNode::ForEach:
        // Each caption is bound to the variable only while the inner items run, then unbound
        // before the next caption.
        for (const QString& caption : Table(n.Name, n.Line)) {
          FCaptions.emplace_back(n.Var, caption);
          RunItems(n.Items, false);
          FCaptions.pop_back();
        }
        return;
      case ccm::TNode::Call: {
        std::vector<Arg> args;
        // Names resolve in this order: a parameter of the innermost definition, then a caption
        // bound by "for each", else a symbol. A parameter therefore hides a caption of the same
        // name.
        for (const ccm::TArg& a : n.Args) {
          Arg r;
          if (a.Type == ccm::TArg::Number) {
            r.Value = a.Value;
          } else if (a.Type == ccm::TArg::Text) {
            r.Type = Arg::Text;
            r.Str = a.Str;
          } else if (!FParams.empty() && FParams.back().count(a.Str)) {
            r.Value = FParams.back().at(a.Str);
          } else if (const QString* caption = BoundCaption(a.Str)) {
            r.Type = Arg::Text;
            r.Str = *caption;
          } else {
            r.Type = Arg::Symbol;
            r.Str = a.Str;
          }
          args.push_back(std::move(r));
        }
        Call(n.Name, args, n.Line);
        return;
      }
    }
  }

  // Page definitions shadow shared ones. aLocal reports which kind was found, and Call uses that
  // to choose the row template.
  const ccm::TDefinition* Find(const QString& aName, bool* aLocal = nullptr) const {
    if (FPage) {
      const auto it = FPage->Definitions.find(aName);
      if (it != FPage->Definitions.end()) {
        if (aLocal) *aLocal = true;
        return &it->second;
      }
    }
    const auto& shared = Lib().Shared.Definitions;
    const auto it = shared.find(aName);
    if (aLocal) *aLocal = false;
    return it == shared.end() ? nullptr : &it->second;
  }

  TCCMBook& FBook;
  const ccm::TText* FPage;
  int FKind;
  QString FSection;
  std::vector<QString> FRows;                  // the row template in force, innermost last
  std::vector<std::map<QString, int>> FParams;  // parameters of the definitions being run
  std::vector<std::pair<QString, QString>> FCaptions;  // names bound by "for each", innermost last
  // This is the nesting depth of Call, used to stop runaway recursion.
  int FDepth = 0;
};

// ---------------------------------------------------------------------------------------
// Operations written in code: the engine's and the book's

int Int(const std::vector<Arg>& a, size_t i) { return a[i].Value; }
const QString& Str(const std::vector<Arg>& a, size_t i) { return a[i].Str; }
// Only the exact word True counts as true.
bool Bool(const std::vector<Arg>& a, size_t i) { return a[i].Str == QLatin1String("True"); }

// Anything other than right or centre, including left, gives left alignment.
TAlignment Alignment(const std::vector<Arg>& a, size_t i) {
  if (a[i].Str == QLatin1String("right")) return taRightJustify;
  if (a[i].Str == QLatin1String("centre")) return taCenter;
  return taLeftJustify;
}

TTextLayout Layout(const std::vector<Arg>& a, size_t i) {
  if (a[i].Str == QLatin1String("centre")) return tlCenter;
  if (a[i].Str == QLatin1String("bottom")) return tlBottom;
  return tlTop;
}

// Each entry pairs a signature, one character per argument, with a body that forwards to the
// controller or to the book.
const std::map<QString, Primitive>& Primitives() {
  using A = const std::vector<Arg>&;
  static const std::map<QString, Primitive> table = {
      {QStringLiteral("LabelText"),
       {"sial", [](Runner& r, A a) { r.C().LabelText(Str(a, 0), Int(a, 1), Alignment(a, 2), Layout(a, 3)); }}},
      {QStringLiteral("Border"), {"iib", [](Runner& r, A a) { r.C().Border(Int(a, 0), Int(a, 1), Bool(a, 2)); }}},
      {QStringLiteral("BorderToEnd"), {"i", [](Runner& r, A a) { r.C().BorderToEnd(Int(a, 0)); }}},
      {QStringLiteral("BorderLabel"),
       {"iisb", [](Runner& r, A a) { r.C().BorderLabel(Int(a, 0), Int(a, 1), Str(a, 2), Bool(a, 3)); }}},
      {QStringLiteral("FullEditText"), {"ii", [](Runner& r, A a) { r.C().FullEditText(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("EditText"), {"ii", [](Runner& r, A a) { r.C().EditText(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("CheckBox"), {"si", [](Runner& r, A a) { r.C().CheckBox(Str(a, 0), Int(a, 1)); }}},
      {QStringLiteral("ComboBox"),
       {"iis", [](Runner& r, A a) { r.C().ComboBox(Int(a, 0), Int(a, 1), Str(a, 2)); }}},
      {QStringLiteral("StringComboBox"),
       {"iis", [](Runner& r, A a) { r.C().StringComboBox(Int(a, 0), Int(a, 1), Str(a, 2)); }}},
      {QStringLiteral("Memo"), {"iib", [](Runner& r, A a) { r.C().Memo(Int(a, 0), Int(a, 1), Bool(a, 2)); }}},
      {QStringLiteral("ButtonEdit"), {"ii", [](Runner& r, A a) { r.C().ButtonEdit(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("Script"), {"iis", [](Runner& r, A a) { r.C().Script(Int(a, 0), Int(a, 1), Str(a, 2)); }}},
      {QStringLiteral("Script2"), {"iis", [](Runner& r, A a) { r.C().Script2(Int(a, 0), Int(a, 1), Str(a, 2)); }}},
      {QStringLiteral("BorderScript"),
       {"iis", [](Runner& r, A a) { r.C().BorderScript(Int(a, 0), Int(a, 1), Str(a, 2)); }}},
      {QStringLiteral("BorderScript2"),
       {"iis", [](Runner& r, A a) { r.C().BorderScript2(Int(a, 0), Int(a, 1), Str(a, 2)); }}},
      {QStringLiteral("LineFeed"), {"i", [](Runner& r, A a) { r.C().LineFeed(Int(a, 0)); }}},
      {QStringLiteral("OffSet"), {"ii", [](Runner& r, A a) { r.C().OffSet(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("NewPos"), {"ii", [](Runner& r, A a) { r.C().NewPos(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("Push"), {"", [](Runner& r, A) { r.C().Push(); }}},
      {QStringLiteral("Pop"), {"", [](Runner& r, A) { r.C().Pop(); }}},
      {QStringLiteral("PushXY"), {"", [](Runner& r, A) { r.C().PushXY(); }}},
      {QStringLiteral("PopXY"), {"", [](Runner& r, A) { r.C().PopXY(); }}},
      {QStringLiteral("StackPushXY"), {"", [](Runner& r, A) { r.C().StackPushXY(); }}},
      {QStringLiteral("StackPopXY"), {"", [](Runner& r, A) { r.C().StackPopXY(); }}},
      {QStringLiteral("RestoreFont"), {"", [](Runner& r, A) { r.C().RestoreFont(); }}},
      {QStringLiteral("NewPage"), {"", [](Runner& r, A) { r.C().NewPage(); }}},
      {QStringLiteral("AddJudgeCombo"),
       {"ii", [](Runner& r, A a) { r.Book().AddJudgeCombo(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("AddActionEdit"),
       {"ii", [](Runner& r, A a) { r.Book().AddActionEdit(Int(a, 0), Int(a, 1)); }}},
      {QStringLiteral("AddRemarks"), {"i", [](Runner& r, A a) { r.Book().AddRemarks(Int(a, 0)); }}},
      {QStringLiteral("AddPageNote"), {"", [](Runner& r, A) { r.Book().AddPageNote(); }}},
  };
  return table;
}

// A symbol fits only when it is one of the words its kind allows; for example, 'b' accepts True or
// False.
bool Fits(char kind, const Arg& a) {
  switch (kind) {
    case 'i': return a.Type == Arg::Number;
    case 's': return a.Type == Arg::Text;
    case 'b': return a.Type == Arg::Symbol && (a.Str == QLatin1String("True") || a.Str == QLatin1String("False"));
    case 'a':
      return a.Type == Arg::Symbol && (a.Str == QLatin1String("left") || a.Str == QLatin1String("right") ||
                                       a.Str == QLatin1String("centre"));
    case 'l':
      return a.Type == Arg::Symbol && (a.Str == QLatin1String("top") || a.Str == QLatin1String("centre") ||
                                       a.Str == QLatin1String("bottom"));
  }
  return false;
}

void Runner::Call(const QString& aName, const std::vector<Arg>& aArgs, int aLine) {
  // More than 32 nested calls are reported as recursion.
  if (++FDepth > 32) Fail(aLine, QStringLiteral("%1 calls itself").arg(aName));
  bool local = false;
  if (const ccm::TDefinition* d = Find(aName, &local)) {
    // A definition needs exactly as many arguments as it has parameters, and all of them must be
    // numbers. They are bound by name for Val and for argument resolution.
    if (static_cast<size_t>(d->Params.size()) != aArgs.size())
      Fail(aLine, QStringLiteral("%1 takes %2 arguments").arg(aName).arg(d->Params.size()));
    std::map<QString, int> params;
    for (int i = 0; i < d->Params.size(); ++i) {
      if (aArgs[i].Type != Arg::Number)
        Fail(aLine, QStringLiteral("%1 takes numbers").arg(aName));
      params[d->Params[i]] = aArgs[i].Value;
    }
    FParams.push_back(std::move(params));
    // Templates and builders follow their check items with the result row; a page's own
    // definitions keep the page's row template.
    if (!local) FRows.push_back(kResultRow);
    RunItems(d->Items, false);
    if (!local) FRows.pop_back();
    FParams.pop_back();
  } else {
    const auto& table = Primitives();
    const auto it = table.find(aName);
    if (it == table.end()) Fail(aLine, QStringLiteral("%1 is not known").arg(aName));
    const QLatin1String sig(it->second.Signature);
    // The signature length must equal the argument count, and each argument must fit its
    // character.
    bool fits = static_cast<size_t>(sig.size()) == aArgs.size();
    for (size_t i = 0; fits && i < aArgs.size(); ++i) fits = Fits(it->second.Signature[i], aArgs[i]);
    if (!fits) Fail(aLine, QStringLiteral("%1 takes the arguments (%2)").arg(aName, sig));
    it->second.Run(*this, aArgs);
  }
  --FDepth;
}

// ---------------------------------------------------------------------------------------
// The class table

template <int K>
std::unique_ptr<TCCMBook> CreateBook(data::TClientDataSet* a, data::TClientDataSet* b,
                                     data::TClientDataSet* c) {
  // The factory for page kind K builds the frame of that kind over the three data sets.
  return std::make_unique<TCCMPageFrame<K>>(a, b, c);
}

template <int... I>
std::array<TCCMBookClass, CCMPageKindCount> MakeClasses(std::integer_sequence<int, I...>) {
  return {TCCMBookClass{I + 1, CCMPageKind(I + 1).ClassName, &CreateBook<I + 1>}...};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TCCMBook

TCCMBook::TCCMBook(data::TClientDataSet* xdCCM, data::TClientDataSet* xdCCMPage,
                   data::TClientDataSet* xdCCMAtts)
    : cdCCM(xdCCM), cdCCMPage(xdCCMPage), cdCCMAtts(xdCCMAtts) {}

void TCCMBook::GetFieldText(data::TClientDataSet* aDataSet, const QString& aFieldName,
                            QString& aText) {
  // A null data set leaves aText unchanged.
  if (aDataSet) aText = aDataSet->FieldByName(aFieldName)->AsString();
}

void TCCMBook::AddJudgeCombo(int nWidth, int nHeight) { TSafeBook::AddJudgeCombo(nWidth, nHeight); }

void TCCMBook::AddActionEdit(int nWidth, int nHeight) {
  TEBookControler& c = *Controler();
  c.ButtonEdit(nWidth, nHeight);
  // The click handler is attached only on screen, not in a report.
  if (!c.IsReport()) c.AttachActionEdit();
}

void TCCMBook::AddPageNote() {
  TEBookControler& c = *Controler();
  // Appears only in a report, indented by six spaces and followed by a line feed; an empty note
  // adds nothing.
  if (!c.IsReport()) return;
  QString note;
  GetFieldText(cdCCMPage, QStringLiteral("CCMPAGENOTE"), note);
  if (note.isEmpty()) return;
  c.LabelText(QStringLiteral("      ") + note, 0, taLeftJustify, tlCenter);
  c.LineFeed(1);
}

void TCCMBook::AddRemarks(int nHeight) {
  TEBookControler& c = *Controler();
  // The label takes 25 and the memo the rest of the width; at 675, that leaves 650 for the memo.
  c.BorderLabel(25, nHeight, QStringLiteral("備註"), true);
  c.Memo(c.nMaxWidth - 25, nHeight, true);
}

// Runs one named definition or primitive outside any page. It uses kind 0, so titles are refused,
// and all arguments are numbers.
void TCCMBook::Add(const QString& aName, const std::vector<int>& aArgs) {
  if (!Controler()) throw std::logic_error("Add: the book is not being laid out");
  std::vector<Arg> args;
  for (int v : aArgs) args.push_back(Arg{Arg::Number, v, QString()});
  Runner(*this, nullptr, 0).Call(aName, args, 0);
}

QStringList TCCMBook::TemplateNames() { return Lib().Templates; }
QStringList TCCMBook::BuilderNames() { return Lib().Builders; }

void TCCMBook::LayOutPage(int aKind) {
  const auto& pages = Lib().Pages;
  const auto it = pages.find(aKind);
  // A kind without a parsed description raises with a message the user can read.
  if (it == pages.end())
    throw std::runtime_error(
        QStringLiteral("第%1種頁面的版面尚未提供，無法開啟").arg(aKind).toStdString());
  LayOutPage(aKind, it->second);
}

void TCCMBook::LayOutPage(int aKind, const ccm::TText& aDescription) {
  if (!Controler()) throw std::logic_error("LayOutPage: the book is not being laid out");
  // The kind is validated before any layout starts.
  CCMPageKind(aKind);  // raises for a number outside the catalogue
  Runner(*this, &aDescription, aKind).RunPage();
}

const TCCMBookClass& GetCCMBookClass(int aCodeID) {
  static const std::array<TCCMBookClass, CCMPageKindCount> classes =
      MakeClasses(std::make_integer_sequence<int, CCMPageKindCount>());
  if (!IsCCMPageKind(aCodeID))
    throw std::out_of_range(
        QStringLiteral("頁面種類%1不在1到61之間，無法開啟").arg(aCodeID).toStdString());
  // Kind k is found at index k − 1.
  return classes[static_cast<size_t>(aCodeID - 1)];
}

bool HasCCMPageDescription(int aKind) { return Lib().Pages.count(aKind) > 0; }
