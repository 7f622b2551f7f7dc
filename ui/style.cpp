#include "ui/style.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <iterator>

namespace vantorel::ui {

namespace {

// Controls are styled by the "role" property the panel resources give them. The no-data indicator
// is an alarm: a red lamp with white text, named inside the slot and tile rules as well, which
// would otherwise make every label of a group transparent (specificity) and the lamp unseen. The
// out-of-control lamp is purple: green, yellow and red are the tolerance and capability colours.
constexpr const char* kStyleSheet = R"(
QWidget { font-family: "DejaVu Sans"; font-size: 9pt; }
QFrame[role="slotGroup"] { background: #FAFBFC; border: 1px solid #B8BEC6; border-radius: 3px; }
QFrame[role="summary"] { background: #E6E9ED; border-top: 1px solid #B8BEC6; }
QFrame[role="tile"] { background: #FAFBFC; border: 1px solid #B8BEC6; border-radius: 3px; }
QFrame[role="slotGroup"] QLabel, QFrame[role="tile"] QLabel { background: transparent; border: none; }
QLabel[role="caption"] { color: #4A5563; font-size: 8pt; }
QLabel[role="section"] { color: #26303B; font-weight: bold; padding-top: 6px; }
QLabel[role="columnHead"] { color: #4A5563; font-weight: bold; font-size: 8pt; }
QLabel[role="tileName"] { color: #1B2430; font-weight: bold; }
QLabel[role="noData"], QFrame[role="slotGroup"] QLabel[role="noData"], QFrame[role="tile"] QLabel[role="noData"] {
    background: #E00000; color: #FFFFFF; font-weight: bold; font-size: 9pt;
    border: 2px solid #700000; border-radius: 4px; padding: 1px 6px; }
QLabel[role="outOfControl"], QFrame[role="slotGroup"] QLabel[role="outOfControl"] {
    background: #6A2AA0; color: #FFFFFF; font-weight: bold; font-size: 8pt;
    border: 2px solid #3E1262; border-radius: 4px; padding: 1px 4px; }
QLineEdit[role="slotName"] { font-weight: bold; font-size: 10pt; color: #1B2430; background: #E6E9ED;
                             border: 1px solid #C3C9D0; }
QLineEdit[role="display"], QLineEdit[role="linkDisplay"], QLineEdit[role="status"],
QLineEdit[role="reply"], QLineEdit[role="target"], QLineEdit[role="tileVector"] {
    font-family: "DejaVu Sans Mono"; background: #FFFFFF; border: 1px solid #C3C9D0; padding: 1px 3px; }
QLineEdit[role="linkDisplay"], QLineEdit[role="status"], QLineEdit[role="reply"], QLineEdit[role="target"] {
    qproperty-alignment: 'AlignLeft|AlignVCenter'; }
QLineEdit[role="bigValue"] { font-family: "DejaVu Sans Mono"; font-size: 20pt; font-weight: bold;
                             border: 1px solid #9AA3AD; padding: 0px 4px; }
QLineEdit[role="tileValue"] { font-family: "DejaVu Sans Mono"; font-size: 15pt; font-weight: bold;
                              border: 1px solid #9AA3AD; padding: 0px 3px; }
QLineEdit[operable="false"], QAbstractSpinBox[operable="false"] { background: #ECEFF2; }
QLineEdit:disabled { background: #E4E7EA; color: #8A939C; border: 1px solid #CDD2D8; }
QStatusBar QLabel { padding: 0px 6px; }
QStatusBar QLabel[runState="Running"] { color: #006000; font-weight: bold; }
QStatusBar QLabel[runState="Paused"] { color: #905000; font-weight: bold; }
)";

}  // namespace

bool HasOpaqueStyle(const QWidget* field) {
    // The text fields of these roles have a background of their own and square corners above.
    static const char* const kOpaqueRoles[] = {"display", "linkDisplay", "status",
                                               "reply",   "target",      "tileVector"};
    if (qApp == nullptr || qApp->styleSheet() != QLatin1String(kStyleSheet) ||
        !qobject_cast<const QLineEdit*>(field)) {
        return false;
    }
    const QString role = field->property("role").toString();
    return std::any_of(std::begin(kOpaqueRoles), std::end(kOpaqueRoles),
                       [&role](const char* opaque) { return role == QLatin1String(opaque); });
}

void ApplyStationStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xF0, 0xF2));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x5D, 0xA8));
    app.setPalette(palette);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

}  // namespace vantorel::ui
