#include "print/report.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// The resolution Qt's text layout takes image sizes to be given in (the screen's).
Q_GUI_EXPORT int qt_defaultDpi();

namespace vantorel::print {

namespace {

// The face a report starts with; text attribute 100 changes it. fontconfig maps these names to
// metric-compatible faces (Liberation) where the originals are not installed.
constexpr const char* kDefaultFont = "Times New Roman";
constexpr double kDefaultSize = 10.0;
constexpr double kFooterSize = 9.0;
// Images are taken to be at screen resolution.
constexpr double kImageDpi = 96.0;

// One step of the composition, replayed onto a text document laid out for the printer at print time.
struct Piece {
    enum Kind { Text, EndLine, PageBreak, Image } kind;
    QString text;
    QTextCharFormat format;
    QImage image;
    QString name;
};

struct ReportData {
    std::map<int, QString> fields;  // report attributes 11 and 13
    QTextCharFormat format;         // the current text attributes
    std::vector<Piece> pieces;
    QString title;  // the first text appended: the job's and the PDF's title
};

std::map<int, std::unique_ptr<ReportData>>& Reports() {
    static std::map<int, std::unique_ptr<ReportData>> reports;
    return reports;
}

std::string& LastPrintError() {
    static std::string error;
    return error;
}

ReportData* Find(int handle) {
    auto it = Reports().find(handle);
    return it == Reports().end() ? nullptr : it->second.get();
}

void AddText(ReportData& r, const QString& text) {
    if (r.title.isEmpty()) {
        r.title = text.trimmed();
    }
    r.pieces.push_back({Piece::Text, text, r.format, {}, {}});
}

// Configuration files are written as UTF-8 by the station but may come from elsewhere: a file that
// is not valid UTF-8 is read as Latin-1, so no byte is lost.
QString DecodeFileText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
    }
    return text;
}

QString ExpandField(QString text, int page, int pages) {
    text.replace(QLatin1String("<shortdate>"),
                 QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    text.replace(QLatin1String("<pagenofm>"), QStringLiteral("page %1 of %2").arg(page).arg(pages));
    return text;
}

// Lays the report out for the printer and paints every page with its footer fields.
bool Render(const ReportData& r, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    QFont footerFont(QString::fromLatin1(kDefaultFont));
    footerFont.setPointSizeF(kFooterSize);
    const QFontMetricsF footerMetrics(footerFont, &printer);
    const double footerHeight = footerMetrics.height() * 2.5;
    const QRectF body(0, 0, area.width(), area.height() - footerHeight);

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDocumentMargin(0);
    doc.setPageSize(body.size());
    QTextOption option = doc.defaultTextOption();
    // Like image sizes, tab stops are given at the screen's resolution.
    option.setTabStopDistance(qt_defaultDpi() * 1.25);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    QFont base(QString::fromLatin1(kDefaultFont));
    base.setPointSizeF(kDefaultSize);
    doc.setDefaultFont(base);

    QTextCursor cursor(&doc);
    const double imageScale = printer.resolution() / kImageDpi;
    for (const Piece& piece : r.pieces) {
        switch (piece.kind) {
            case Piece::Text:
                cursor.insertText(piece.text, piece.format);
                break;
            case Piece::EndLine:
                // The new line takes the current size, so an empty line is as high as the text around it.
                cursor.insertBlock(QTextBlockFormat(), piece.format);
                break;
            case Piece::PageBreak: {
                if (!cursor.block().text().isEmpty()) {
                    cursor.insertBlock(QTextBlockFormat(), piece.format);
                }
                QTextBlockFormat breakBefore;
                breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.setBlockFormat(breakBefore);
                break;
            }
            case Piece::Image: {
                doc.addResource(QTextDocument::ImageResource, QUrl(piece.name), piece.image);
                QSizeF size = QSizeF(piece.image.size()) * imageScale;
                // Wider or higher than a page: scaled down to fit, in proportion.
                const double fit =
                    std::min({1.0, body.width() / size.width(), body.height() * 0.9 / size.height()});
                // The layout scales image sizes from the screen's resolution to the printer's.
                size *= fit * qt_defaultDpi() / printer.logicalDpiY();
                QTextImageFormat image;
                image.setName(piece.name);
                image.setWidth(size.width());
                image.setHeight(size.height());
                cursor.insertImage(image);
                break;
            }
        }
    }

    const int pages = std::max(1, doc.pageCount());
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !printer.newPage()) {
            return false;
        }
        painter.save();
        const QRectF clip(0, (page - 1) * body.height(), body.width(), body.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        const QRectF footer(0, area.height() - footerMetrics.height() * 1.5, area.width(),
                            footerMetrics.height());
        const auto left = r.fields.find(kReportFooterLeft);
        if (left != r.fields.end()) {
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                             ExpandField(left->second, page, pages));
        }
        const auto right = r.fields.find(kReportFooterRight);
        if (right != r.fields.end()) {
            painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                             ExpandField(right->second, page, pages));
        }
    }
    return painter.end();
}

void SetUpPrinter(QPrinter& printer, const ReportData& r, const PrinterChoice& choice) {
    printer.setPageLayout(choice.pageLayout);
    printer.setDocName(r.title.isEmpty() ? QStringLiteral("Report") : r.title);
    printer.setCreator(QStringLiteral("Vantorel Station"));
    printer.setFontEmbeddingEnabled(true);
    // A greyscale choice makes grey pages, also in a PDF file; the queue is told besides.
    printer.setColorMode(choice.colour == ColourMode::Greyscale ? QPrinter::GrayScale : QPrinter::Color);
    switch (choice.sides) {
        case Sides::OneSided:
            printer.setDuplex(QPrinter::DuplexNone);
            break;
        case Sides::LongEdge:
            printer.setDuplex(QPrinter::DuplexLongSide);
            break;
        case Sides::ShortEdge:
            printer.setDuplex(QPrinter::DuplexShortSide);
            break;
        case Sides::QueueDefault:
            break;
    }
}

}  // namespace

int Report_New(int* handle) {
    // Fonts and images need a graphical application (the station, or the offscreen platform).
    if (!handle || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return kReportNoGui;
    }
    static int next = 0;
    const int number = ++next;
    auto r = std::make_unique<ReportData>();
    r->format.setFontFamilies({QString::fromLatin1(kDefaultFont)});
    r->format.setFontPointSize(kDefaultSize);
    r->format.setForeground(QColor(Qt::black));
    Reports()[number] = std::move(r);
    *handle = number;
    return 0;
}

int Report_SetReportAttribute(int handle, int attribute, const std::string& value) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    if (attribute != kReportFooterLeft && attribute != kReportFooterRight) {
        return kReportBadAttribute;
    }
    r->fields[attribute] = QString::fromStdString(value);
    return 0;
}

int Report_SetTextAttribute(int handle, int attribute, const std::string& value) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    if (attribute != kTextFontName) {
        return kReportBadAttribute;
    }
    r->format.setFontFamilies({QString::fromStdString(value)});
    return 0;
}

int Report_SetTextAttribute(int handle, int attribute, double value) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    switch (attribute) {
        case kTextFontSize:
            if (!(value > 0.0 && value < 1000.0)) {
                return kReportBadAttribute;
            }
            r->format.setFontPointSize(value);
            return 0;
        case kTextBold:
            r->format.setFontWeight(value != 0.0 ? QFont::Bold : QFont::Normal);
            return 0;
        case kTextColour: {
            const auto rgb = static_cast<uint32_t>(value) & 0xFFFFFFu;
            r->format.setForeground(QColor(QRgb(rgb)));
            return 0;
        }
        default:
            return kReportBadAttribute;
    }
}

int Report_SetTextAttribute(int handle, int attribute, int value) {
    return Report_SetTextAttribute(handle, attribute, static_cast<double>(value));
}

int Report_AppendText(int handle, const std::string& text) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    AddText(*r, QString::fromStdString(text));
    return 0;
}

int Report_AppendLine(int handle, const std::string& text) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    AddText(*r, QString::fromStdString(text));
    r->pieces.push_back({Piece::EndLine, {}, r->format, {}, {}});
    return 0;
}

int Report_NewLine(int handle) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    r->pieces.push_back({Piece::EndLine, {}, r->format, {}, {}});
    return 0;
}

int Report_NewPage(int handle) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    r->pieces.push_back({Piece::PageBreak, {}, r->format, {}, {}});
    return 0;
}

int Report_AppendFile(int handle, const std::string& path) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return kReportUnreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return kReportUnreadable;
    }
    QStringList lines = DecodeFileText(bytes).split(QLatin1Char('\n'));
    // A file that ends with its line end has no further line.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        AddText(*r, line);
        r->pieces.push_back({Piece::EndLine, {}, r->format, {}, {}});
    }
    return 0;
}

int Report_AppendImageFile(int handle, const std::string& path, const std::string& name) {
    ReportData* r = Find(handle);
    if (!r) {
        return kReportBadHandle;
    }
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        return kReportUnreadable;
    }
    // Resource names must be unique within the report, also when two images share a name.
    const QString resource =
        QStringLiteral("image%1:%2").arg(r->pieces.size()).arg(QString::fromStdString(name));
    r->pieces.push_back({Piece::Image, {}, r->format, image, resource});
    return 0;
}

int Report_Print(int handle, const PrinterChoice& choice) {
    ReportData* r = Find(handle);
    if (!r) {
        LastPrintError() = "no such report";
        return kReportBadHandle;
    }
    if (choice.Empty()) {
        LastPrintError() = "no printer chosen";
        return kReportNoPrinter;
    }
    std::string& error = LastPrintError();
    if (!choice.outputFile.empty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(choice.outputFile));
        SetUpPrinter(printer, *r, choice);
        if (!Render(*r, printer)) {
            error = "cannot write " + choice.outputFile;
            return kReportRenderFailed;
        }
        error.clear();
        return 0;
    }
#ifdef VANTOREL_HAVE_CUPS
    // The pages go to a PDF first and then to the queue as one job, so a queue that refuses the job
    // is known here (Qt's own print engine would drop the refusal).
    QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/vantorel-report-XXXXXX.pdf"));
    if (!pdf.open()) {
        error = "cannot create a temporary file in " + QDir::tempPath().toStdString();
        return kReportRenderFailed;
    }
    pdf.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf.fileName());
    SetUpPrinter(printer, *r, choice);
    if (!Render(*r, printer)) {
        error = "cannot write " + pdf.fileName().toStdString();
        return kReportRenderFailed;
    }
    if (SubmitPdfToQueue(choice, pdf.fileName().toStdString(), printer.docName().toStdString(), error) != 0) {
        return kReportJobRefused;
    }
    error.clear();
    return 0;
#else
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(choice.printerName));
    printer.setCopyCount(choice.copies);
    SetUpPrinter(printer, *r, choice);
    if (!printer.isValid() || !Render(*r, printer)) {
        error = "cannot print on " + choice.printerName;
        return kReportRenderFailed;
    }
    error.clear();
    return 0;
#endif
}

int Report_Discard(int handle) {
    return Reports().erase(handle) == 1 ? 0 : kReportBadHandle;
}

std::string Report_LastPrintError() {
    return LastPrintError();
}

}  // namespace vantorel::print
