#pragma once
// The notation in which the inspection book's pages, row templates and row-group builders
// are written. A page is written the way its check table reads: sections of items, each item
// a caption tree, a template or builder by name, or a layout operation, with the numbers of
// the editors it makes behind it, so the text can be held next to the form and checked line
// by line. This module reads the notation into a tree; uCCMBook lays the tree out through a
// controller. QtCore only.
//
// A text is a list of statements, each ended by ".":
//   Name: items.                 a definition (a template or a builder)
//   Name(h, w): items.           a definition with integer parameters
//   Rows: Name.                  the row template that follows every check item of the page
//   Table Name: "a"; "b"; … .    a table of captions, for "for each" below
//   Head: items.                 a section of a page; Appearance, Performance and Overall
//   Appearance: items.           lay out their heading first; End is the last section
// Items are separated by ";". An item is one of
//   "caption" w                  a check item: a bordered caption w x 1, then the row template (1)
//   "caption" w×h                a check item h rows high: caption w x h, row template (h)
//   "caption" w×h { items }      a group: caption w x h, the margin moves right of it (Push),
//                                the members, the margin moves back (Pop)
//   label w×h "caption"          a bordered caption alone
//   text w×h                     a text editor filling its cell (FullEditText)
//   judge w×h                    the judgment combo (AddJudgeCombo)
//   title                        the page's title: a bordered caption 675 x 1
//   shift(dx, dy)                moves the cursor dx pixels and dy rows (OffSet)
//   indent { items }             Push, the items, Pop
//   k × item                     the item k times
//   n rows [ items ]             the items n times, each time filling one line
//   for each c in Name [ items ] the items once per caption of table Name, in order, with
//                                c standing for that caption (label w×h c, or an argument)
//   [ items ]                    the items in a row, as one item
//   Name  or  Name(args)         a template, builder or layout operation by name; arguments
//                                are integers, captions, parameter names, True, False and the
//                                alignments left, right, centre, top, bottom
// "(size N)" behind a caption lays that caption out at font size N; "(size N, row included)"
// behind a check item keeps the size for its row as well. A caption is "text" (with \n for a
// line break inside it), V("text") for the text written vertically, or captions joined by +.
// Numbers behind an item ("5", "5–32") are the numbers of the editors it makes; they are
// checked when the item is laid out. "//" starts a comment up to the end of the line.
#include <QString>
#include <QStringList>

#include <map>
#include <stdexcept>
#include <vector>

namespace ccm {

// A number in the notation: a literal or the name of a parameter.
struct TValue {
  int Number = 0;
  QString Param;  // when not empty, the parameter's value
};

struct TArg {
  enum Kind { Number, Text, Name };
  Kind Type = Number;
  int Value = 0;
  QString Str;  // Text: the caption; Name: the name
};

struct TNode {
  enum Kind { CheckItem, Group, Label, Text, Judge, Title, Shift, Indent, Repeat, Sequence, Call, ForEach };
  Kind Type = Call;
  QString Caption;        // CheckItem, Group, Label
  QString CaptionName;    // Label: when not empty, the caption is the one this name stands for
  TValue W;               // CheckItem, Group, Label, Text, Judge; Shift: dx
  TValue H;               // Shift: dy
  bool HasH = false;      // whether "×h" was written
  int FontSize = 0;       // (size N); 0 for none
  bool SizeWithRow = false;  // (size N, row included)
  QString Name;           // Call; ForEach: the table
  QString Var;            // ForEach: the name that stands for each caption of the table
  std::vector<TArg> Args; // Call
  bool HasArgs = false;   // Call: written with parentheses
  int Count = 1;          // Repeat
  std::vector<TNode> Items;  // Group, Indent, Repeat, Sequence, ForEach
  int First = 0;          // the editors the item makes, First to Last; 0 when not written
  int Last = 0;
  int Line = 0;           // line in the text, for messages
};

struct TDefinition {
  QString Name;
  QStringList Params;
  std::vector<TNode> Items;
  int Line = 0;
};

struct TSection {
  QString Name;  // Head, Appearance, Performance, Overall, End
  std::vector<TNode> Items;
  int Line = 0;
};

// A text: its definitions, and for a page its row template and sections.
struct TText {
  std::map<QString, TDefinition> Definitions;
  QStringList DefinitionOrder;  // names in the order written
  std::map<QString, QStringList> Tables;  // tables of captions by name
  QString Rows;                 // empty: the result row
  std::vector<TSection> Sections;
};

// A fault in a text, with the line it was found on.
class ENotation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a text; raises ENotation with "line N: ..." for anything it cannot read.
// aWhere names the text in messages ("page 7", "builders").
TText ParseText(const QString& aText, const QString& aWhere);

bool IsSectionName(const QString& aName);

}  // namespace ccm
