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
// The descriptions written so far, in kind order.
extern const TPageSource kPages01To20[20];

}  // namespace ccm
