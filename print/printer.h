// The printer the operator picks in Qt's print dialog, and handing a finished PDF to a print queue.
// The dialog offers the print queues of the system and "Print to File (PDF)"; a choice names one
// of the two.
#pragma once

#include <QPageLayout>
#include <string>

namespace vantorel::print {

// Two-sided printing as the dialog offers it; QueueDefault leaves it to the queue.
enum class Sides { QueueDefault, OneSided, LongEdge, ShortEdge };
enum class ColourMode { Colour, Greyscale };

struct PrinterChoice {
    std::string printerName;  // a print queue, or
    std::string outputFile;   // a PDF file to write
    QPageLayout pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    int copies = 1;
    Sides sides = Sides::QueueDefault;
    ColourMode colour = ColourMode::Colour;

    [[nodiscard]] bool Empty() const { return printerName.empty() && outputFile.empty(); }
};

// Shows the print dialog. When the operator cancels, `choice` is left untouched; when he confirms,
// it names the chosen queue or PDF file with the page layout, copies, sides and colour mode chosen.
void SelectPrinter(PrinterChoice& choice);

// Hands a PDF file to the print queue of `choice` with its copies, sides and colour mode. 0 when the
// queue accepted the job, else negative with the reason in `error`.
int SubmitPdfToQueue(const PrinterChoice& choice, const std::string& pdfPath, const std::string& title,
                     std::string& error);

}  // namespace vantorel::print
