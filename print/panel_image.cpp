#include "print/panel_image.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace vantorel::print {

namespace {

// A page that is not on screen has never been laid out at the size it is shown at (or not since
// the window was resized): it takes the size of the page that shares its place, or of that place.
void LayOutHiddenPanel(QWidget* panel) {
    QSize size = panel->size();
    if (QWidget* parent = panel->parentWidget()) {
        for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (sibling != panel && sibling->isVisible() && sibling->metaObject() == panel->metaObject()) {
                size = sibling->size();
                break;
            }
        }
    }
    size = size.expandedTo(panel->minimumSizeHint());
    panel->resize(size);
    // Layouts of a hidden widget are activated lazily; every level must take its geometry now.
    const QList<QLayout*> layouts = panel->findChildren<QLayout*>();
    if (panel->layout()) {
        panel->layout()->activate();
    }
    for (QLayout* layout : layouts) {
        layout->activate();
    }
}

}  // namespace

int SavePanelDisplayToFile(QWidget* panel, const std::string& path) {
    if (!panel) {
        return -1;
    }
    panel->ensurePolished();
    if (!panel->isVisible()) {
        LayOutHiddenPanel(panel);
    }
    QImage image(panel->size(), QImage::Format_RGB32);
    if (image.isNull()) {
        return -1;
    }
    image.fill(panel->palette().color(panel->backgroundRole()));
    panel->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image.save(QString::fromStdString(path), "BMP") ? 0 : -2;
}

}  // namespace vantorel::print
