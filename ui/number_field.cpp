#include "ui/number_field.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <array>
#include <cmath>

namespace vantorel::ui {

namespace {

bool IsPointMark(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

}  // namespace

QValidator::State DecimalField::validate(QString& text, int& pos) const {
    const QLocale here = locale();
    const QString point = here.decimalPoint();
    QString typed;
    typed.reserve(text.size());
    int cursor = pos;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsPointMark(text[i])) {
            typed += point;
            if (i < pos) {
                cursor += static_cast<int>(point.size()) - 1;
            }
        } else {
            typed += text[i];
        }
    }
    // One decimal point at most; Qt's own validation would read a second one, or a locale's group
    // separator, as grouping and drop it, which turns "2,5" into 25.
    if (typed.count(point) > 1) {
        return QValidator::Invalid;
    }
    const QString group = here.groupSeparator();
    if (!group.isEmpty() && group != point && typed.contains(group)) {
        return QValidator::Invalid;
    }
    text = typed;
    pos = cursor;
    return QDoubleSpinBox::validate(text, pos);
}

QValidator::State WholeNumberField::validate(QString& text, int& pos) const {
    const QString group = locale().groupSeparator();
    for (const QChar c : text) {
        if (IsPointMark(c) || (!group.isEmpty() && group.contains(c))) {
            return QValidator::Invalid;
        }
    }
    return QSpinBox::validate(text, pos);
}

namespace {

// The width a line edit gives its text: its contents less frame, padding and text margins, less
// the two pixels it keeps free on either side and one for the caret.
int TextRoom(const QLineEdit* field) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (field->isReadOnly()) {
        option.state |= QStyle::State_ReadOnly;
    }
    option.features = QStyleOptionFrame::None;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    return contents.marginsRemoved(field->textMargins()).width() - 2 * 2 - 1;
}

// Keeps a display's number whole or visibly cut as the display's size or font changes. The room is
// measured once per size: numbers change far more often than sizes do.
class NumberFit : public QObject {
  public:
    explicit NumberFit(QLineEdit* field) : QObject(field), m_field(field) {
        setObjectName(QStringLiteral("numberFit"));
        field->installEventFilter(this);
    }
    void Show(const QString& text) {
        if (text == m_whole && m_field->text() == m_shown) {
            return;
        }
        m_whole = text;
        Apply();
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::FontChange:
            case QEvent::StyleChange:
                m_room = -1;
                m_advances.fill(-1.0);
                if (!m_whole.isNull()) {
                    Apply();
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Apply() {
        if (m_room < 0) {
            m_room = TextRoom(m_field);
        }
        m_shown = m_whole;
        if (!SurelyFits() && std::ceil(QFontMetricsF(m_field->font()).horizontalAdvance(m_whole)) > m_room) {
            m_shown = QFontMetrics(m_field->font()).elidedText(m_whole, Qt::ElideRight, m_room);
            if (m_shown.isEmpty()) {
                m_shown = QString(QChar(0x2026));
            }
        }
        const QString tip = m_shown == m_whole ? QString() : m_whole;
        if (m_field->toolTip() != tip) {
            m_field->setToolTip(tip);
        }
        if (m_field->text() != m_shown) {
            m_field->setText(m_shown);
        }
    }

    // Whether the text fits with room to spare, from the advances of its characters: a number
    // changes with every reply, and measuring it laid out costs more than showing it. The spare
    // pixel per character covers kerning; a text near the edge is measured laid out.
    bool SurelyFits() {
        double width = 0.0;
        for (const QChar c : m_whole) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code >= 0x7F) {
                return false;
            }
            double& advance = m_advances[code - 0x20];
            if (advance < 0.0) {
                advance = QFontMetricsF(m_field->font()).horizontalAdvance(c);
            }
            width += advance + 1.0;
        }
        return std::ceil(width) <= m_room;
    }

    QLineEdit* m_field;
    QString m_whole;
    QString m_shown;
    int m_room = -1;
    // Advances of the printable ASCII characters in the field's font, -1 until measured.
    std::array<double, 0x5F> m_advances = MakeUnmeasured();

    static std::array<double, 0x5F> MakeUnmeasured() {
        std::array<double, 0x5F> advances{};
        advances.fill(-1.0);
        return advances;
    }
};

}  // namespace

void ShowNumber(QLineEdit* display, const QString& text) {
    auto* fit = display->findChild<NumberFit*>(QStringLiteral("numberFit"), Qt::FindDirectChildrenOnly);
    if (fit == nullptr) {
        fit = new NumberFit(display);
    }
    fit->Show(text);
}

void HoldWhole(QLineEdit* display, const QString& widest) {
    display->ensurePolished();  // the font of its role
    const int frame = display->width() - TextRoom(display);
    const int text = static_cast<int>(std::ceil(QFontMetricsF(display->font()).horizontalAdvance(widest)));
    display->setMinimumWidth(std::max(display->minimumWidth(), text + frame));
}

QString DisplayNumber(double value, int decimals) {
    QLocale here;
    here.setNumberOptions(here.numberOptions() | QLocale::OmitGroupSeparator);
    return here.toString(value, 'f', decimals);
}

}  // namespace vantorel::ui
