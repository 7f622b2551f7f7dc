#include "print/panel_image.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vantorel::print {

namespace {

// Applies pending layout changes at once (the window's layout, then those of the widgets it moved).
void LayOut() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// A display page that is not on screen is shown in place of the page that is, so it is laid out at
// the size it is shown at, and put back afterwards. (Painting a hidden child directly would lay it
// out as if it shared its place with the page on screen.) Nothing of the swap reaches the screen:
// the window paints only when the event loop runs again, and then
// shows what it showed before.
class ShownInPlace {
  public:
    explicit ShownInPlace(QWidget* panel) : m_panel(panel), m_focus(QApplication::focusWidget()) {
        QWidget* parent = panel->parentWidget();
        if (!parent || !panel->isHidden()) {
            return;
        }
        // The other pages: plain widgets beside it in the same place.
        for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (sibling != panel && !sibling->isHidden() && !sibling->isWindow() &&
                sibling->metaObject() == panel->metaObject()) {
                m_hidden.emplace_back(sibling);
                sibling->hide();
            }
        }
        panel->show();
        m_shown = true;
        LayOut();
    }
    ~ShownInPlace() {
        if (!m_shown) {
            return;
        }
        m_panel->hide();
        for (const QPointer<QWidget>& sibling : m_hidden) {
            if (sibling) {
                sibling->show();
            }
        }
        LayOut();
        if (m_focus) {
            m_focus->setFocus();
        }
    }
    ShownInPlace(const ShownInPlace&) = delete;
    ShownInPlace& operator=(const ShownInPlace&) = delete;

  private:
    QWidget* m_panel;
    QPointer<QWidget> m_focus;
    std::vector<QPointer<QWidget>> m_hidden;
    bool m_shown = false;
};

}  // namespace

int SavePanelDisplayToFile(QWidget* panel, const std::string& path, std::string* error) {
    const auto fail = [error](int code, const QString& why) {
        if (error) {
            *error = why.toStdString();
        }
        return code;
    };
    if (!panel) {
        return fail(-1, QStringLiteral("no panel"));
    }
    QImage image;
    {
        ShownInPlace shown(panel);
        // Geometry changes still waiting in the event queue are applied first: the image shows the
        // panel as it is about to be painted.
        LayOut();
        image = QImage(panel->size(), QImage::Format_RGB32);
        if (image.isNull()) {
            return fail(-1, QStringLiteral("no memory for the image"));
        }
        image.fill(panel->palette().color(panel->backgroundRole()));
        panel->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) {
        return fail(-2, QStringLiteral("the image cannot be encoded"));
    }
    // Written beside the file and renamed over it once complete, so a write that fails halfway
    // (a full disk) leaves no torn picture behind.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(-2, file.errorString());
    }
    // Qt says "Unknown error" for a write the system cut short (a full disk, a file size limit): the
    // errno of the failed call, read at once, says why.
    errno = 0;
    const bool written = file.write(bytes) == bytes.size();
    int cause = errno;
    if (written) {
        errno = 0;
        if (file.commit()) {
            return 0;
        }
        cause = errno;
    }
    return fail(-2, cause != 0 ? QString::fromLocal8Bit(std::strerror(cause)) : file.errorString());
}

}  // namespace vantorel::print
