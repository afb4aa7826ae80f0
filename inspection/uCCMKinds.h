#pragma once
// The catalogue of the inspection book's page kinds: the kind number (a page record's
// CCMCODEID, 1 to 61), the name of the page description class that lays the kind out, the
// caption of the page's title and the number of editors the page creates. The editors of a
// page are numbered 1 to that count, and the numbers are the keys of the page's stored values.
// QtCore only: the server fills its page catalogue from here.
#include <QString>

// The number of page kinds; the kinds are 1 to CCMPageKindCount.
constexpr int CCMPageKindCount = 61;

struct TCCMPageKind {
  int Kind = 0;
  // "TCCM" + the kind in two digits + "Frame".
  QString ClassName;
  // The caption of the page's title label, blanks included. On two kinds the title is a line
  // of the layout script with fields and check boxes in it (TitleIsScript).
  QString Title;
  bool TitleIsScript = false;
  // Editors the page creates, numbered 1 to EditorCount.
  int EditorCount = 0;
};

bool IsCCMPageKind(int aKind);
// The catalogue entry of a kind; raises std::out_of_range for a number outside 1 to 61.
const TCCMPageKind& CCMPageKind(int aKind);
// The title of a kind, empty for a number outside 1 to 61.
QString CCMPageTitle(int aKind);
