// The printer the operator picks in Qt's print dialog, and handing a finished PDF to a print queue.
// The dialog offers the print queues of the system and "Print to File (PDF)"; a choice names one
// of the two.
#pragma once

#include <QPageLayout>
#include <string>

namespace vantorel::print {

struct PrinterChoice {
    std::string printerName;  // a print queue, or
    std::string outputFile;   // a PDF file to write
    QPageLayout pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    int copies = 1;

    [[nodiscard]] bool Empty() const { return printerName.empty() && outputFile.empty(); }
};

// Shows the print dialog. When the operator cancels, `choice` is left untouched; when he confirms,
// it names the chosen queue or PDF file with the page layout and number of copies chosen.
void SelectPrinter(PrinterChoice& choice);

// Hands a PDF file to a print queue. 0 when the queue accepted the job, else negative with the
// reason in `error`.
int SubmitPdfToQueue(const std::string& queue, const std::string& pdfPath, const std::string& title,
                     int copies, std::string& error);

}  // namespace vantorel::print
