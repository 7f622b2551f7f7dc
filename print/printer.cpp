/*
 * Runs Qt's print dialog to fill a PrinterChoice, and hands a finished PDF to a print queue
 * through CUPS when built with it. SelectPrinter builds the result in a local choice and assigns
 * it only at the end. A cancelled dialog, or one that names neither queue nor file, therefore
 * leaves the caller's choice unchanged. SubmitPdfToQueue turns the choice's copies, sides and
 * colour mode into CUPS options. Without CUPS it always returns -1 with a message naming the
 * queue.
 */
#include "print/printer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#ifdef VANTOREL_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace vantorel::print {

void SelectPrinter(PrinterChoice& choice) {
    // Starts from the caller's page layout, so the dialog offers the layout chosen before.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(choice.pageLayout);
    // The dialog is parented to the active modal widget, else the active window; both may be null.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    QPrintDialog dialog(&printer, parent);
    // A report is printed whole; there is nothing to select and no page range to ask for.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    PrinterChoice chosen;
    // PDF output keeps only the file name, and a queue keeps only the printer name, so a choice
    // names one of the two.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        chosen.outputFile = printer.outputFileName().toStdString();
    } else {
        chosen.printerName = printer.printerName().toStdString();
    }
    // An accepted dialog that names neither gives no usable choice and is dropped.
    if (chosen.Empty()) {
        return;
    }
    chosen.pageLayout = printer.pageLayout();
    // A copy count below 1 is taken as 1.
    chosen.copies = printer.copyCount() > 0 ? printer.copyCount() : 1;
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            chosen.sides = Sides::OneSided;
            break;
        case QPrinter::DuplexLongSide:
            chosen.sides = Sides::LongEdge;
            break;
        case QPrinter::DuplexShortSide:
            chosen.sides = Sides::ShortEdge;
            break;
        // DuplexAuto becomes QueueDefault, so no sides option is sent later.
        case QPrinter::DuplexAuto:
            chosen.sides = Sides::QueueDefault;
            break;
    }
    // Any colour mode other than GrayScale counts as colour.
    chosen.colour = printer.colorMode() == QPrinter::GrayScale ? ColourMode::Greyscale : ColourMode::Colour;
    choice = chosen;
}

int SubmitPdfToQueue(const PrinterChoice& choice, const std::string& pdfPath, const std::string& title,
                     std::string& error) {
    const std::string& queue = choice.printerName;
#ifdef VANTOREL_HAVE_CUPS
    cups_option_t* options = nullptr;
    int count = 0;
    // Copies below 1 are sent as 1.
    const std::string copiesText = std::to_string(choice.copies > 0 ? choice.copies : 1);
    // cupsAddOption returns the new count and may reallocate `options`, so both must be passed on
    // to each following call.
    count = cupsAddOption("copies", copiesText.c_str(), count, &options);
    // The operator's choices in the print dialog, by their IPP names; the layout (paper,
    // orientation) is in the pages themselves.
    const char* sides = nullptr;
    switch (choice.sides) {
        case Sides::OneSided:
            sides = "one-sided";
            break;
        case Sides::LongEdge:
            sides = "two-sided-long-edge";
            break;
        case Sides::ShortEdge:
            sides = "two-sided-short-edge";
            break;
        case Sides::QueueDefault:
            break;
    }
    // QueueDefault adds no sides option and leaves the queue's own default in place.
    if (sides) {
        count = cupsAddOption("sides", sides, count, &options);
    }
    count = cupsAddOption("print-color-mode", choice.colour == ColourMode::Greyscale ? "monochrome" : "color",
                          count, &options);
    // The result is the job's number; 0 when the queue (or the scheduler) refused the job.
    const int job = cupsPrintFile(queue.c_str(), pdfPath.c_str(), title.c_str(), count, options);
    // The options are freed right after the submission, whether it succeeded or not.
    cupsFreeOptions(count, options);
    if (job <= 0) {
        error = "the print queue \"" + queue + "\" did not accept the job: " + cupsLastErrorString();
        return -1;
    }
    // Cleared on success, so the caller never sees text left from an earlier failure.
    error.clear();
    return 0;
#else
    (void)pdfPath;
    (void)title;
    error = "no print system to hand the job to \"" + queue + "\"";
    return -1;
#endif
}

}  // namespace vantorel::print
