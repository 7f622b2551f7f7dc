#include "print/printer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#ifdef VANTOREL_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace vantorel::print {

void SelectPrinter(PrinterChoice& choice) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(choice.pageLayout);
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
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        chosen.outputFile = printer.outputFileName().toStdString();
    } else {
        chosen.printerName = printer.printerName().toStdString();
    }
    if (chosen.Empty()) {
        return;
    }
    chosen.pageLayout = printer.pageLayout();
    chosen.copies = printer.copyCount() > 0 ? printer.copyCount() : 1;
    choice = chosen;
}

int SubmitPdfToQueue(const std::string& queue, const std::string& pdfPath, const std::string& title,
                     int copies, std::string& error) {
#ifdef VANTOREL_HAVE_CUPS
    cups_option_t* options = nullptr;
    int count = 0;
    const std::string copiesText = std::to_string(copies > 0 ? copies : 1);
    count = cupsAddOption("copies", copiesText.c_str(), count, &options);
    // The result is the job's number; 0 when the queue (or the scheduler) refused the job.
    const int job = cupsPrintFile(queue.c_str(), pdfPath.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        error = "the print queue \"" + queue + "\" did not accept the job: " + cupsLastErrorString();
        return -1;
    }
    error.clear();
    return 0;
#else
    (void)pdfPath;
    (void)title;
    (void)copies;
    error = "no print system to hand the job to \"" + queue + "\"";
    return -1;
#endif
}

}  // namespace vantorel::print
