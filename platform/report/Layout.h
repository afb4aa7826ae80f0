#pragma once
// The layout pass: a report definition becomes prepared pages.
//
// Where bands print. On each page of the definition: the title on the first printed page
// (above the page header unless told otherwise), the page headers and column headers at the top
// of every printed page, then the data bands with their headers, group bands, footers and
// details, the summary after the last data, the column footers right under the last data of
// every page and the page footers at the bottom of every page. Which header, footer or detail
// band belongs to which data band follows the order of the page's bands: a header or group
// header belongs to the data band after it, a footer or group footer to the data band before
// it, a detail band to the master band before it. A first-level data band over no records still
// prints its headers and footers once; a detail band over none prints nothing.
//
// Stretching. A stretched band grows to hold its views: a view that stretches to its actual
// height grows to hold its text (it never shrinks); the other views of the same row (same top
// and height) grow with it, so the boxes of a row keep one height; views lower on the band move
// down by what grew above them; views that stretch to the maximum height then reach the band's
// bottom. An unstretched band keeps its height and cuts off what does not fit.
//
// Pages. A band that does not fit under the data already on a page goes to the next page; a band
// taller than a whole page is cut off at the bottom of the page's data area, so nothing runs
// into the page footer or off the paper.
//
// Page count. Page numbers and the page count are filled in when a page is painted. Where the
// count can change a band's height (a wrapped text of a stretching band that holds it), the
// layout runs a second pass with the count of the first.
#include "platform/report/PreparedReport.h"
#include "platform/report/Stop.h"

namespace report {

class Report;

// With a stop flag, the layout raises Stopped once it is set: at the next band, or while a view
// of the band measures its content (the next few lines of a long text, Stop.h).
PreparedReport layoutReport(const Report& report, const StopFlag* stop = nullptr);

// The most pages a layout makes before it gives up with an error: a data set that never
// reaches its end must not fill the memory.
constexpr int kMaxPages = 100000;
// The most records one data band prints.
constexpr int kMaxRecords = 1000000;

}  // namespace report
