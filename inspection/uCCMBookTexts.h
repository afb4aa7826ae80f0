#pragma once
// The notation texts of the inspection book (uCCMNotation.h), as UTF-8. Read by uCCMBook.
namespace ccm {

// The templates shared by the pages: rows, headers, headings, the instrument table.
extern const char* const kTemplatesText;
// The row-group builders of the equipment blocks.
extern const char* const kBuildersText;

// A page kind's description.
struct TPageSource {
  int Kind;
  const char* Text;
};
// The descriptions of the page kinds, in kind order, one array per group of kinds.
extern const TPageSource kPages01To20[20];
extern const TPageSource kPages21To33[13];
extern const TPageSource kPages34To40[7];
extern const TPageSource kPages41To50[10];
extern const TPageSource kPages51To61[11];

struct TPageSources {
  const TPageSource* First;
  int Count;
};
// The arrays above, in kind order: every kind 1 to 61 once.
inline constexpr TPageSources kPageSources[] = {
    {kPages01To20, 20}, {kPages21To33, 13}, {kPages34To40, 7}, {kPages41To50, 10}, {kPages51To61, 11}};

}  // namespace ccm
