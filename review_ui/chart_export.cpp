/*
 * Writes a chart to a file as PNG, SVG or PDF. The caller's paint function draws into a QImage, an
 * SVG generator or a PDF writer, chosen by the suffix. All three write through a QSaveFile, so an
 * existing file is replaced only when commit succeeds. Each failure cancels the write and returns
 * a message that starts with the path.
 */
#include "review_ui/chart_export.h"

#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace vantorel::review_ui {

namespace {

// The suffix is the text after the last dot, in lower case: "Chart.PNG" gives "png", and a name
// with no dot gives an empty suffix.
QString Suffix(const std::string& path) {
    const QString name = QString::fromStdString(path);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

}  // namespace

bool IsImageName(const std::string& path) {
    const QString suffix = Suffix(path);
    return suffix == QLatin1String("png") || suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
}

std::string ExportChartImage(const std::string& path, QSize size, const QString& title,
                             const PaintChartFn& paint) {
    const QString suffix = Suffix(path);
    if (!IsImageName(path)) {
        return path + ": not a .png, .svg or .pdf name";
    }
    if (size.width() < 1 || size.height() < 1) {
        return path + ": the picture needs a size of at least 1x1";
    }
    // QSaveFile writes to a temporary file; the target is only replaced by the commit at the end.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return path + ": " + file.errorString().toStdString();
    }
    const QRect area(QPoint(0, 0), size);
    if (suffix == QLatin1String("png")) {
        // A null image means the allocation failed, for example at a very large size.
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull()) {
            file.cancelWriting();
            return path + ": a picture of " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()) + " does not fit in memory";
        }
        // Filled white first so that any area the paint function leaves alone does not keep
        // undefined pixels.
        image.fill(Qt::white);
        {
            // The inner scope destroys the painter, which ends painting, before the writer reads
            // the image.
            QPainter painter(&image);
            paint(painter, area);
        }
        QImageWriter writer(&file, "png");
        // Stored as a text entry named "Title" inside the PNG.
        writer.setText(QStringLiteral("Title"), title);
        if (!writer.write(image)) {
            file.cancelWriting();
            return path + ": " + writer.errorString().toStdString();
        }
    } else if (suffix == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        generator.setViewBox(area);
        generator.setTitle(title);
        generator.setDescription(QStringLiteral("Vantorel review chart"));
        QPainter painter;
        if (!painter.begin(&generator)) {
            file.cancelWriting();
            return path + ": the SVG could not be started";
        }
        paint(painter, area);
        // end() finishes the SVG output on the device before the commit.
        painter.end();
    } else {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("vantorel-review"));
        // Example: a size of 800x600 gives an 800x600 point page with no margins, so the area
        // covers the whole page.
        writer.setResolution(72);  // a pixel of the size is a point of the page
        writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return path + ": the PDF could not be started";
        }
        paint(painter, area);
        painter.end();
    }
    // If the commit fails, any former file of that name is left as it was.
    if (!file.commit()) {
        return path + ": " + file.errorString().toStdString();
    }
    return {};
}

}  // namespace vantorel::review_ui
