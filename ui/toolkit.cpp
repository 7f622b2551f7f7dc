#include "ui/toolkit.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QValidator>
#include <map>
#include <vector>

#include "ui/number_field.h"
#include "ui/strip_chart.h"

namespace vantorel::ui {

namespace {

core::StationDirs& DirsStore() {
    static core::StationDirs dirs;
    return dirs;
}

QString& PanelErrorStore() {
    static QString error;
    return error;
}

// Knows the one custom control of the panel resources, the strip chart, and gives every number
// field the station's reading of what the operator types.
class PanelLoader : public QUiLoader {
  public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* own = nullptr;
        if (className == QLatin1String("StripChart")) {
            own = new StripChart(parent);
        } else if (className == QLatin1String("QDoubleSpinBox")) {
            own = new DecimalField(parent);
        } else if (className == QLatin1String("QSpinBox")) {
            own = new WholeNumberField(parent);
        }
        if (own) {
            own->setObjectName(name);
            return own;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

std::map<QString, QPointer<QWidget>>& PanelCache() {
    static std::map<QString, QPointer<QWidget>> cache;
    return cache;
}

QWidget* LoadResource(const QString& file) {
    auto& cache = PanelCache();
    auto it = cache.find(file);
    if (it != cache.end() && it->second) {
        return it->second;
    }
    QFile device(QDir(PanelDir()).filePath(file));
    if (!device.open(QIODevice::ReadOnly)) {
        PanelErrorStore() = device.fileName() + QStringLiteral(": ") + device.errorString();
        return nullptr;
    }
    PanelLoader loader;
    QWidget* root = loader.load(&device);
    if (!root) {
        PanelErrorStore() = device.fileName() + QStringLiteral(": ") +
                            (loader.errorString().isEmpty() ? QStringLiteral("not a panel resource file")
                                                            : loader.errorString());
        return nullptr;
    }
    root->hide();
    cache[file] = root;
    return root;
}

// A pop-up panel's own frame. Closing it by the title bar or Escape goes to the panel's close
// handler, which decides which pop-ups are removed; the frame never closes itself.
class PopupFrame : public QDialog {
  public:
    PopupFrame(QWidget* panel, QWidget* owner, std::function<void()> onClose)
        : QDialog(owner), m_panel(panel), m_onClose(std::move(onClose)) {
        setWindowTitle(panel->windowTitle());
        setWindowModality(Qt::ApplicationModal);
        // The panel's size in its resource is the size it was laid out for.
        m_designed = panel->size();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel->setParent(this);
        layout->addWidget(panel);
        // A dialog makes its push buttons default buttons, so Return in any text field would press
        // one (open a chooser, open the connection test of another slot). Return confirms the
        // field and nothing more: no button of a panel is a default button.
        for (QPushButton* button : panel->findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        panel->show();
    }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }
    [[nodiscard]] QSize Designed() const { return m_designed; }
    void RequestClose() {
        if (m_onClose) {
            m_onClose();
        }
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (!m_removing) {
            RequestClose();
        }
    }
    void reject() override { RequestClose(); }

  public:
    void Remove() {
        m_removing = true;
        hide();
        m_removing = false;
    }

  private:
    QWidget* m_panel;
    QSize m_designed;
    std::function<void()> m_onClose;
    bool m_removing = false;
};

std::vector<QPointer<PopupFrame>>& InstalledPopups() {
    static std::vector<QPointer<PopupFrame>> installed;
    return installed;
}

PopupFrame* FrameOf(const QWidget* panel) {
    return panel ? dynamic_cast<PopupFrame*>(panel->parentWidget()) : nullptr;
}

}  // namespace

void SetProgramDir(const QString& dir) {
    core::StationDirs dirs;
    dirs.programDir = QDir::cleanPath(QDir(dir).absolutePath());
    dirs.panelDir = dirs.programDir;
    dirs.stationDir = dirs.programDir;
    dirs.origin = core::StationDirOrigin::ProgramDir;
    DirsStore() = dirs;
}

QString ProgramDir() {
    if (DirsStore().stationDir.isEmpty()) {
        SetProgramDir(QCoreApplication::applicationDirPath());
    }
    return DirsStore().stationDir;
}

void SetStationDirs(const core::StationDirs& dirs) {
    DirsStore() = dirs;
}

const core::StationDirs& StationDirsInUse() {
    (void)ProgramDir();  // sets the defaults when nothing was set
    return DirsStore();
}

QString PanelDir() {
    return StationDirsInUse().panelDir;
}

QString ProgramFile(const QString& name) {
    return QDir(ProgramDir()).filePath(name);
}

QWidget* LoadPanel(QWidget* parent, const QString& file, int number) {
    QWidget* root = LoadResource(file);
    if (!root) {
        return nullptr;
    }
    auto* panel =
        root->findChild<QWidget*>(QStringLiteral("panel%1").arg(number), Qt::FindDirectChildrenOnly);
    if (!panel) {
        PanelErrorStore() = ProgramFile(file) + QStringLiteral(": holds no panel%1").arg(number);
        return nullptr;
    }
    panel->hide();
    panel->setParent(parent);
    return panel;
}

QString LastPanelError() {
    return PanelErrorStore();
}

void DiscardPanelCache() {
    for (auto& [file, root] : PanelCache()) {
        delete root.data();
    }
    PanelCache().clear();
}

void GiveFocusBack(QLineEdit* field) {
    if (field == nullptr || !field->isVisible()) {
        return;
    }
    field->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void SetVisible(QWidget* control, bool visible) {
    control->setVisible(visible);
    // Captions name their control through the buddy property; they go where it goes.
    if (QWidget* panel = control->window()) {
        for (QLabel* caption : panel->findChildren<QLabel*>()) {
            if (caption->buddy() == control) {
                caption->setVisible(visible);
            }
        }
    }
}

bool IsVisible(const QWidget* control) {
    return !control->isHidden();
}

void SetDimmed(QWidget* control, bool dimmed) {
    control->setEnabled(!dimmed);
}

bool IsDimmed(const QWidget* control) {
    return !control->isEnabled();
}

void SetOperable(QWidget* control, bool operable) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->setReadOnly(!operable);
        spin->setButtonSymbols(operable ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(!operable);
    } else {
        // Rings and check boxes have no read-only mode: they ignore the mouse and keyboard instead.
        control->setAttribute(Qt::WA_TransparentForMouseEvents, !operable);
        control->setFocusPolicy(operable ? Qt::StrongFocus : Qt::NoFocus);
    }
    control->setProperty("operable", operable);
    control->style()->unpolish(control);
    control->style()->polish(control);
}

bool IsOperable(const QWidget* control) {
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control)) {
        return !spin->isReadOnly();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return !edit->isReadOnly();
    }
    return !control->testAttribute(Qt::WA_TransparentForMouseEvents);
}

namespace {

// Paints a text field's background colour below its text and border. A style sheet of the field's
// own would do the same, but changing it restyles the field and lays out its group again, which
// cost three times the field's repaint at every change of a value's judgement. So the field gets a
// transparent background once, and a change of colour only repaints the field.
class TextBackgroundPainter : public QObject {
  public:
    explicit TextBackgroundPainter(QWidget* field) : QObject(field) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* field = static_cast<QWidget*>(watched);
            QPainter painter(field);
            painter.fillRect(field->rect(),
                             QColor::fromRgb(static_cast<QRgb>(TextBackground(field) | 0xFF000000u)));
        }
        return false;
    }
};

}  // namespace

void SetTextBackground(QWidget* control, uint32_t rgb) {
    const QVariant old = control->property("textBackground");
    if (old.isValid() && old.toUInt() == rgb) {
        return;
    }
    control->setProperty("textBackground", rgb);
    if (qobject_cast<QLineEdit*>(control) == nullptr) {
        // Other controls (an editable combo box) paint a background of their own over anything below.
        control->setStyleSheet(
            QStringLiteral("background-color: #%1;").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
        return;
    }
    if (!old.isValid()) {
        control->installEventFilter(new TextBackgroundPainter(control));
        control->setStyleSheet(QStringLiteral("background: transparent;"));
        // The colour covers the whole field: nothing below it needs painting when it changes.
        control->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    control->update();
}

uint32_t TextBackground(const QWidget* control) {
    const QVariant value = control->property("textBackground");
    return value.isValid() ? value.toUInt() : 0xFFFFFFu;
}

namespace {

class Utf8ByteLimit : public QValidator {
  public:
    Utf8ByteLimit(int bytes, QObject* parent) : QValidator(parent), m_bytes(bytes) {}
    State validate(QString& input, int& /*pos*/) const override {
        return input.toUtf8().size() <= m_bytes ? Acceptable : Invalid;
    }

  private:
    int m_bytes;
};

}  // namespace

void LimitBytes(QLineEdit* control, int bytes) {
    control->setMaxLength(bytes);  // never more characters than bytes
    control->setValidator(new Utf8ByteLimit(bytes, control));
}

void SetCtrlVal(QCheckBox* control, int value) {
    const QSignalBlocker block(control);
    control->setChecked(value != 0);
}

void SetCtrlVal(QLineEdit* control, const std::string& value) {
    const QSignalBlocker block(control);
    control->setText(QString::fromStdString(value));
    control->setCursorPosition(0);
}

void SetCtrlVal(QDoubleSpinBox* control, double value) {
    const QSignalBlocker block(control);
    control->setValue(value);
}

void SetCtrlVal(QSpinBox* control, int value) {
    const QSignalBlocker block(control);
    control->setValue(value);
}

void SetCtrlVal(QComboBox* control, int index) {
    const QSignalBlocker block(control);
    control->setCurrentIndex(index);
}

void SetCtrlVal(QLabel* control, const std::string& value) {
    control->setText(QString::fromStdString(value));
}

std::string TextOf(const QLineEdit* control) {
    return control->text().toStdString();
}

int MenuItemNumber(const QAction* action) {
    return action ? action->data().toInt() : 0;
}

void SetMenuDimmed(QAction* action, bool dimmed) {
    action->setEnabled(!dimmed);
}

bool IsMenuDimmed(const QAction* action) {
    return !action->isEnabled();
}

void RegisterPopup(QWidget* panel, QWidget* owner, std::function<void()> onClose) {
    auto* frame = new PopupFrame(panel, owner, std::move(onClose));
    frame->adjustSize();
    frame->resize(frame->size().expandedTo(frame->Designed()));
}

void InstallPopup(QWidget* panel) {
    PopupFrame* frame = FrameOf(panel);
    if (!frame) {
        return;
    }
    auto& installed = InstalledPopups();
    std::erase_if(installed, [&](const QPointer<PopupFrame>& f) { return f.isNull() || f == frame; });
    installed.emplace_back(frame);
    frame->show();
    frame->raise();
    frame->activateWindow();
}

void RemovePopup(int which) {
    auto& installed = InstalledPopups();
    std::erase_if(installed, [](const QPointer<PopupFrame>& f) { return f.isNull(); });
    if (installed.empty()) {
        return;
    }
    if (which == 0) {
        QPointer<PopupFrame> last = installed.back();
        installed.pop_back();
        last->Remove();
        return;
    }
    while (!installed.empty()) {
        QPointer<PopupFrame> frame = installed.back();
        installed.pop_back();
        frame->Remove();
    }
}

bool IsPopupInstalled(const QWidget* panel) {
    const PopupFrame* frame = FrameOf(panel);
    for (const auto& f : InstalledPopups()) {
        if (f && f == frame) {
            return true;
        }
    }
    return false;
}

QWidget* PopupFrameOf(const QWidget* panel) {
    return FrameOf(panel);
}

void ClosePopup(QWidget* panel) {
    if (PopupFrame* frame = FrameOf(panel)) {
        frame->close();
    }
}

void SetWaitCursor(bool on) {
    static int depth = 0;
    if (on) {
        ++depth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (depth > 0) {
        --depth;
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace vantorel::ui
