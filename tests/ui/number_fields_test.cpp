// What the operator types into a number field and reads from a display is what the station uses:
// '.' and ',' are both the decimal point in every locale, no group separator is taken, every field
// and display shows the locale's decimal point, and a display shows its number whole or visibly
// cut short ("…"), never a part of it that reads as another number.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSpinBox>

#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/number_field.h"
#include "ui/record_panel.h"
#include "ui/sensor_config_panel.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

class GuiNumberFieldsTest : public StationFixture {
  protected:
    void TearDown() override {
        StationFixture::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    // Loads the station with `locale` as the locale of its fields and displays.
    void LoadIn(const QLocale& locale) {
        QLocale::setDefault(locale);
        Load();
    }
    // Replaces a field's text by keyboard, as an operator does: a click into it, Ctrl+A, the
    // characters, then Return (which commits it).
    static void TypeOver(QAbstractSpinBox* field, const QString& text, bool commit = true) {
        FocusByClick(field);
        PressKey(Qt::Key_A, QString(), Qt::ControlModifier);
        TypeKeys(text);
        if (commit) {
            PressKey(Qt::Key_Return, QStringLiteral("\r"));
        }
    }
    bool Painted() {
        return WaitFor([&] {
            for (int n = 1; n <= core::kSlotCount; ++n) {
                if (W().Slot(n).PaintPending()) {
                    return false;
                }
            }
            return !W().RepaintPending();
        });
    }
};

TEST_F(GuiNumberFieldsTest, EitherMarkIsTheDecimalPointInEveryLocale) {
    struct Case {
        const char* locale;
        const char* typed;
        double value;
        const char* shown;  // the field's text once committed
    };
    const Case cases[] = {
        {"C", "2,5", 2.5, "2.500"},  // the comma was a group separator: 25
        {"C", "2.5", 2.5, "2.500"},
        {"de_DE", "2.5", 2.5, "2,500"},  // the point was a group separator: 25
        {"de_DE", "2,5", 2.5, "2,500"},
        // No grouping: the second mark is refused as typed, and the 5 is a fourth decimal.
        {"C", "1,000.5", 1.0, "1.000"},
        {"de_DE", "1.000,5", 1.0, "1,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " typed " + c.typed);
        LoadIn(QLocale(QString::fromLatin1(c.locale)));
        ui::InstallPopup(W().GetPanels().sensconfpanel);
        // The panel's tolerance is the slot's while it is fixed there, and dimmed otherwise.
        W().Sensors().Row(1).enable->click();
        W().Sensors().Row(1).fixTolerance->click();
        QDoubleSpinBox* tolerance = W().Sensors().Row(1).tolerance;
        TypeOver(tolerance, QString::fromLatin1(c.typed));
        EXPECT_NEAR(St().config.sensor[1].tolerance, c.value, 0.0006);
        EXPECT_EQ(tolerance->text().toStdString(), c.shown);
        ui::RemovePopup(1);
        m_app.reset();
    }
}

// The display's own set value, a whole-number field, and the displays beside them all show the
// locale's decimal point.
TEST_F(GuiNumberFieldsTest, FieldsAndDisplaysShowTheLocalesDecimalPoint) {
    for (const QLocale& locale : {QLocale::c(), kGerman}) {
        SCOPED_TRACE(locale.name().toStdString());
        LoadIn(locale);
        const QString point = locale.decimalPoint();
        const ui::SlotWidgets& w = W().Slot(1).W();
        W().Sensors().Row(1).enable->click();
        TypeOver(w.setValue, "50" + QString(point == "," ? "." : ",") + "25");
        EXPECT_DOUBLE_EQ(St().s().slot[1].displaySetValue, 50.25);
        EXPECT_EQ(w.setValue->text(), "50" + point + "250");

        core::LiveDisplay live;
        live.value = 50.3;
        live.pp = 1.5;
        live.mean = 50.25;
        live.deviation = 0.125;
        live.percentOut = 12.5;
        W().ShowLive(1, live);
        ASSERT_TRUE(Painted());
        for (QLineEdit* display : {w.value, w.mainValue, w.pp, w.mean, w.deviation, w.percentOut}) {
            EXPECT_TRUE(display->text().contains(point) &&
                        !display->text().contains(point == "," ? "." : ","))
                << display->objectName().toStdString() << ": " << display->text().toStdString();
        }
        EXPECT_EQ(w.value->text(), "50" + point + "30");

        // A whole-number field takes no mark at all: what it shows while typing is what it takes.
        ui::InstallPopup(W().GetPanels().recordconfpanel);
        QSpinBox* values = W().Record().C().values;
        TypeOver(values, "2,5", false);
        EXPECT_EQ(values->text(), "25");
        TypeOver(values, "1.000", false);
        EXPECT_EQ(values->text(), "1000");
        ui::RemovePopup(1);
        m_app.reset();
    }
}

// The ink of a number: the columns of `image` that hold a text pixel (dark: no channel above 100,
// which leaves out the green and red backgrounds and the grey borders).
int InkWidth(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 100) {
                if (first < 0) {
                    first = x;
                }
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The ink width of `text` drawn whole in the font of `field`.
int WholeInkWidth(const QLineEdit* field, const QString& text) {
    const QFontMetrics metrics(field->font());
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(field->font());
    painter.setPen(Qt::black);
    painter.drawText(10, metrics.ascent() + 4, text);
    painter.end();
    return InkWidth(image);
}

// A long sensor name widens neither the window nor its tiles, and at every window size (the window
// goes no smaller than its minimum size) each display shows its number whole, or cut short with
// "…" where a figure is wider than its display.
TEST_F(GuiNumberFieldsTest, DisplaysShowTheirNumbersWholeOrVisiblyCut) {
    Load();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        St().config.sensor[n].enable = 1;
    }
    W().ShowConfiguration();
    WaitFor([] { return false; }, 0.1);
    const int narrowest = W().minimumSizeHint().width();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        St().s().slot[n].displayName = "Sensor " + std::to_string(n) + " on the far end of the second line";
        W().Slot(n).ShowName();
    }
    WaitFor([] { return false; }, 0.1);
    EXPECT_LE(W().minimumSizeHint().width(), narrowest) << "a long name widens the window";

    for (int n = 1; n <= core::kSlotCount; ++n) {
        core::LiveDisplay live;
        live.value = 50.0 + n / 10.0;
        live.pp = 6553.5;  // the largest a reply carries
        live.mean = 6553.5;
        live.deviation = 4321.75;
        live.percentOut = 100.0;
        live.valueColour = n % 2 ? core::kGreen : core::kRed;
        live.capabilityOn = true;
        live.capabilityValid = true;
        live.cp = 1234567.25;
        live.cpk = -1234567.25;
        W().ShowLive(n, live);
    }
    for (const QSize size : {QSize(640, 400), QSize(800, 600), QSize(1280, 800)}) {
        for (int page : {ui::kItemViewSensors1234, ui::kItemViewSensors5678}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + ", page " +
                         std::to_string(page));
            W().OnMenu(ui::kMenuView, page);
            W().resize(size);
            WaitFor([] { return false; }, 0.1);
            W().FlushCharts();
            ASSERT_TRUE(Painted());
            const int first = page == ui::kItemViewSensors1234 ? 1 : 5;
            for (int n = 1; n <= core::kSlotCount; ++n) {
                const ui::SlotWidgets& w = W().Slot(n).W();
                std::vector<QLineEdit*> fields = {w.mainValue, w.mainVector};
                if (n >= first && n < first + 4) {
                    fields.insert(fields.end(),
                                  {w.value, w.pp, w.mean, w.deviation, w.percentOut, w.cp, w.cpk});
                }
                for (QLineEdit* field : fields) {
                    SCOPED_TRACE(field->objectName().toStdString() + " \"" + field->text().toStdString() +
                                 "\"");
                    ASSERT_TRUE(field->isVisible());
                    if (field->text().endsWith(QChar(0x2026))) {
                        // Only a capability figure can outgrow what a display holds at the window's
                        // smallest: a reading's figures have at most four digits before the point.
                        EXPECT_TRUE(field == w.cp || field == w.cpk) << "a reading's figure is cut";
                        EXPECT_GT(field->text().size(), 1) << "nothing of the number is left";
                        EXPECT_EQ(field->toolTip(),
                                  ui::DisplayNumber(field == w.cp ? 1234567.25 : -1234567.25));
                        continue;
                    }
                    const int painted = InkWidth(field->grab().toImage());
                    const int whole = WholeInkWidth(field, field->text());
                    EXPECT_NEAR(painted, whole, 2) << "the number is cut";
                }
                // Nothing lies over a display: the chart beside the numbers keeps to its side.
                if (n >= first && n < first + 4) {
                    const QRect chart(w.chart->mapTo(&W(), QPoint()), w.chart->size());
                    for (QLineEdit* field : {w.mean, w.percentOut, w.cpk}) {
                        const QRect rect(field->mapTo(&W(), QPoint()), field->size());
                        EXPECT_FALSE(chart.intersects(rect)) << field->objectName().toStdString();
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vantorel::testing
