// The chart as a picture: PNG, SVG or PDF by the file's extension, at a size in pixels (a PDF page
// of that many points). The file is written whole or not at all: a failed export leaves a former
// file of that name as it was.
#pragma once

#include <QPainter>
#include <QRect>
#include <QSize>
#include <functional>
#include <string>

namespace vantorel::review_ui {

using PaintChartFn = std::function<void(QPainter& painter, const QRect& area)>;

// True for a name ending in .png, .svg or .pdf (any letter case).
[[nodiscard]] bool IsImageName(const std::string& path);

// Writes the picture `paint` draws into an area of `size`. An empty text, or why it failed.
[[nodiscard]] std::string ExportChartImage(const std::string& path, QSize size, const QString& title,
                                           const PaintChartFn& paint);

}  // namespace vantorel::review_ui
