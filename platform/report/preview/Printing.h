#pragma once
// Printing a prepared report and showing it in the preview. The print dialog and the preview
// window are modal and go through the program's modal seam.
#include <QString>

#include <memory>

#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"

class QPrinter;
class QWidget;

namespace report {

// Prints onto a printer set up already (device, copies, page range; a PDF file when its
// output format says so): each page on its own paper, from the paper's corner.
bool printReport(const PreparedReport& report, QPrinter* printer, QString* error = nullptr);

// The system's print dialog, then the printing. False when the user cancelled (error stays
// empty) or the printing failed (error says why).
bool printWithDialog(const PreparedReport& report, const QString& title, QString* error = nullptr);

// Prepares the report and shows its preview modally; returns the modal result.
int showPreview(Report& report, QWidget* owner = nullptr);
int showPreview(std::shared_ptr<const PreparedReport> prepared, const PreviewOptions& options,
                const QString& title, QWidget* owner = nullptr);

}  // namespace report
