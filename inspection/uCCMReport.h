#pragma once
// The documents of an inspection case, laid out on the report layer without any screen: the
// declaration (what the holder files), its preview, and the acceptance receipt.
//
// The declaration starts with a cover page holding the case's header fields (the holder, the
// site, the inspection) and the list of its pages; then every page of the book follows in
// order, each on a new sheet of paper, laid out from the same page description the editor
// shows (uCCMBook.h) by the report controller (uEBookReport.h), with the page's note above its
// title and its stored values in their cells. A page kind whose description cannot be laid
// out prints its title and its stored value lines as they are, so that no value is lost.
// Under the title stand the case's own number ("自定編號", USERCCMID) and its site's name, as
// the case window lists them, and the case key (a GUID) in small print. Every sheet carries
// the own number and the site's name at the top, and the case key and its number at the
// bottom; the preview says on every sheet that it is a preview.
//
// The receipt is one A4 sheet: the title, the own number, site and key as above, and the site,
// holder, period, inspection, filing and acceptance of the case.
//
// The caller gives the texts to print (TCCMPrintCase): this module formats nothing. Qt Gui
// only: the server renders these documents.
#include <QByteArray>
#include <QHash>
#include <QString>

#include "platform/report/Stop.h"

#include <memory>
#include <vector>

namespace report {
class Report;
}

// One page of the book, as stored.
struct TCCMPrintPage {
  int Kind = 0;   // CCMCODEID, 1 to 61
  QString Name;   // the catalogue's name of the kind (CCMNAME)
  QString Note;   // CCMPAGENOTE ("區域-類型"), empty for none
  QString Data;   // CCMDATA: the stored value lines
};

// A case as its documents print it.
struct TCCMPrintCase {
  QString CCMID;
  // The texts of the case's fields by field name (MNAME, SBMADDR, ...) as they print: dates
  // as "yyyy/mm/dd" (CDATE and ADATE with "hh:nn"), numbers without trailing zeros, S103 the
  // squad's name. A missing field prints empty.
  QHash<QString, QString> Fields;
  std::vector<TCCMPrintPage> Pages;  // in the book's order

  QString Field(const QString& aName) const { return Fields.value(aName); }
};

enum class TCCMDocumentKind {
  Declaration,  // the document filed with the case (PrintCCM)
  Preview,      // the same, marked as a preview on every sheet (PreViewCCM)
  Receipt,      // the acceptance receipt (PrintAcceptCCM)
};

// Titles of the documents.
QString CCMDocumentTitle(TCCMDocumentKind aKind);
// What the preview prints at the top of every sheet.
extern const QString kCCMPreviewMark;  // "申報書預覽,僅供核對內容,不得作為申報文件"

// The document as a report definition (not yet laid out).
std::unique_ptr<report::Report> NewCCMDocument(const TCCMPrintCase& aCase, TCCMDocumentKind aKind,
                                               const report::StopFlag* aStop = nullptr);

// The document as a PDF with its fonts embedded. Raises std::runtime_error when it cannot be
// written. aPages, when given, receives the number of printed pages. A render given up (aStop,
// set from another thread) stops at its next page, cell of a page, band or printed page, or
// within one at the next few lines of a long text it breaks or the next line it paints, and
// raises report::Stopped, what it built freed (a PDF under way dropped unfinished).
QByteArray CCMDocumentPdf(const TCCMPrintCase& aCase, TCCMDocumentKind aKind, int* aPages = nullptr,
                          const report::StopFlag* aStop = nullptr);
