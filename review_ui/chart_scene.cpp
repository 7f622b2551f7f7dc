/*
 * Turns the document's loaded files into a ChartScene and answers the window's questions about a
 * trace's axis. BuildScene runs in two passes. The first makes one trace per file that has the
 * column, with its axis values, stretches and control limits. The second puts the traces into
 * panels and widens each panel's y extent and the scene's x extent with readings, band steps,
 * limits, log marks and spans. SelectAxisRange and NearestReading search a built trace stretch by
 * stretch with binary searches, so they rely on MonotoneStretches having split x wherever it
 * falls.
 */
#include "review_ui/chart_scene.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel::review_ui {

namespace {

// A log time on the axis: the time itself on the time axis; on the reading-number axis the
// number of the first reading at or after it (the last reading when none is).
double AxisAt(const ChartTraceData& trace, const review::RecordedFile& file, review::LocalMillis time,
              review::TimeAxis axis) {
    // On the time axis the value is seconds: 90500 ms becomes 90.5.
    if (axis == review::TimeAxis::SpreadSeconds) {
        return static_cast<double>(time) / 1000.0;
    }
    if (file.seconds.empty()) {
        return 0;
    }
    // Floor division to whole seconds, so a moment before zero goes to the earlier second: -1500
    // ms gives -2, not -1.
    const review::LocalSeconds second = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    // Each stretch is searched on its own because the values are only sorted within one; the first
    // stretch holding a later or equal second wins, and its reading's x, offset included, is
    // returned.
    for (const Stretch& s : trace.stretches) {
        const auto first = file.seconds.begin() + static_cast<std::ptrdiff_t>(s.begin);
        const auto last = file.seconds.begin() + static_cast<std::ptrdiff_t>(s.end);
        const auto at = std::lower_bound(first, last, second);
        if (at != last) {
            return trace.x[static_cast<std::size_t>(at - file.seconds.begin())];
        }
    }
    // The moment lies after every reading, so it is placed on the last one.
    return trace.x.back();
}

// Non-finite values are ignored; the first finite one for a panel sets both ends and later ones
// only stretch them, with `any` carried across calls.
void Widen(ChartPanel& panel, double value, bool& any) {
    if (!std::isfinite(value)) {
        return;
    }
    panel.yMin = any ? std::min(panel.yMin, value) : value;
    panel.yMax = any ? std::max(panel.yMax, value) : value;
    any = true;
}

// The bands of the readings as steps along the axis: one step per run of equal bands.
std::vector<BandStep> BandSteps(const ChartTraceData& trace, const std::vector<review::Band>& perReading) {
    std::vector<BandStep> steps;
    const std::size_t n = perReading.size();
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && perReading[end] == perReading[begin]) {
            ++end;
        }
        const stats::Band limits = perReading[begin].Limits();
        // A step reaches to the x where the next run starts, so steps join without gaps, and the
        // last run ends at its own last reading. For bands A, A, B at x 0, 1, 2 this gives steps 0
        // to 2 and 2 to 2. The max keeps x1 from falling below x0 where the clock stepped back.
        const double x1 = end < n ? trace.x[end] : trace.x[end - 1];
        steps.push_back({trace.x[begin], std::max(x1, trace.x[begin]), limits.lower, limits.upper,
                         perReading[begin].setValue});
        begin = end;
    }
    return steps;
}

}  // namespace

QColor TraceColour(int index) {
    static const QColor colours[] = {QColor(0x1f, 0x4e, 0x9a), QColor(0x2e, 0x8b, 0x57),
                                     QColor(0x8e, 0x44, 0xad), QColor(0xd3, 0x84, 0x00),
                                     QColor(0x00, 0x83, 0x8f), QColor(0x6d, 0x4c, 0x41),
                                     QColor(0x55, 0x55, 0x55), QColor(0xc2, 0x18, 0x5b)};
    // Index 8 wraps round to the first colour again.
    return colours[static_cast<std::size_t>(index) % std::size(colours)];
}

Arrangement DefaultArrangement(const ReviewDocument& document) {
    const auto& files = document.Files();
    for (const LoadedFile& f : files) {
        // Any file with a different sensor name means several slots, so they are laid over each
        // other; an empty document reaches the size test and is overlaid.
        if (f.file.sensorName != files.front().file.sensorName) {
            return Arrangement::Overlaid;
        }
    }
    return files.size() > 1 ? Arrangement::OneAfterAnother : Arrangement::Overlaid;
}

ChartScene BuildScene(const ReviewDocument& document, const std::string& column, review::TimeAxis axis,
                      Arrangement arrangement) {
    ChartScene scene;
    scene.axis = axis;
    scene.arrangement = arrangement;
    scene.xLabel =
        axis == review::TimeAxis::SpreadSeconds ? QStringLiteral("Time") : QStringLiteral("Reading number");
    scene.yLabel = QString::fromStdString(column);
    QStringList sensors;
    double offset = 0;  // reading numbers of the runs before, one after the other
    const auto& files = document.Files();
    for (std::size_t f = 0; f < files.size(); ++f) {
        const LoadedFile& loaded = files[f];
        const std::span<const double> values = loaded.file.Column(column);
        // Files without the column get no trace, so a trace's index and its file index can differ;
        // colours follow the trace count, so skipped files use none up.
        if (values.empty()) {
            continue;
        }
        ChartTraceData trace;
        trace.file = static_cast<int>(f);
        const QString sensor = QString::fromLocal8Bit(loaded.file.sensorName.c_str());
        if (!sensors.contains(sensor)) {
            sensors << sensor;
        }
        trace.label = QFileInfo(QString::fromStdString(loaded.file.path)).fileName();
        trace.colour = TraceColour(static_cast<int>(scene.traces.size()));
        trace.x = review::AxisValues(loaded.file, axis);
        // Each run's reading numbers are shifted by the readings of the runs before: after a
        // 100-reading run the next run's numbers grow by 100.
        if (axis == review::TimeAxis::ReadingNumber && arrangement == Arrangement::OneAfterAnother) {
            for (double& x : trace.x) {
                x += offset;
            }
            offset += static_cast<double>(trace.x.size());
        }
        trace.y = values;
        trace.stretches = MonotoneStretches(trace.x);
        // The control chart's limits as the station sets them up: its default baseline, taken
        // again when one is all equal.
        stats::ControlChart chart;
        // Readings are fed only until the chart reports limits; a trace too short for a baseline
        // keeps no control limits.
        for (std::size_t i = 0; i < values.size() && !chart.limits(); ++i) {
            chart.add(values[i]);
        }
        trace.control = chart.limits();
        scene.traces.push_back(std::move(trace));
    }
    scene.title = sensors.join(QStringLiteral(", ")) + QStringLiteral(": ") + scene.yLabel;

    // Stacked opens a panel for every trace; the other arrangements put all traces into the one
    // panel opened first.
    const bool onePanelEach = arrangement == Arrangement::Stacked;
    bool anyX = false;
    std::vector<char> anyY;  // per panel: a value widened it
    for (std::size_t t = 0; t < scene.traces.size(); ++t) {
        ChartTraceData& trace = scene.traces[t];
        const LoadedFile& loaded = files[static_cast<std::size_t>(trace.file)];
        if (scene.panels.empty() || onePanelEach) {
            scene.panels.emplace_back();
            anyY.push_back(false);
        }
        ChartPanel& panel = scene.panels.back();
        // The per-panel flag is read back here and stored again at the end, so traces sharing a
        // panel widen one extent together.
        bool any = anyY.back() != 0;
        panel.traces.push_back(static_cast<int>(t));
        for (const Stretch& s : trace.stretches) {
            // A stretch never decreases, so its first and last values are its extent.
            const double lo = trace.x[s.begin];
            const double hi = trace.x[s.end - 1];
            scene.xMin = anyX ? std::min(scene.xMin, lo) : lo;
            scene.xMax = anyX ? std::max(scene.xMax, hi) : hi;
            anyX = true;
        }
        for (const double v : trace.y) {
            Widen(panel, v, any);
        }
        const std::vector<review::Band> perReading = loaded.bands.track.PerReading(loaded.file);
        if (!perReading.empty()) {
            // One flag per reading: 1 where the reading lies outside the band in force for it.
            trace.out.resize(perReading.size());
            for (std::size_t i = 0; i < perReading.size(); ++i) {
                trace.out[i] = perReading[i].Holds(trace.y[i]) ? 0 : 1;
            }
            for (const BandStep& step : BandSteps(trace, perReading)) {
                Widen(panel, step.lower, any);
                Widen(panel, step.upper, any);
                panel.bands.push_back(step);
            }
        }
        if (trace.control) {
            Widen(panel, trace.control->lower, any);
            Widen(panel, trace.control->upper, any);
        }
        if (const review::RunLogSlot* slot = loaded.Slot()) {
            // The end of the last second in milliseconds, used as the stop when the log records
            // none; spans still open run to that stop.
            const review::LocalMillis lastMoment =
                loaded.file.seconds.empty() ? 0 : loaded.file.seconds.back() * 1000 + 999;
            const review::LocalMillis stop = loaded.log->stop.value_or(lastMoment);
            for (const review::LogEvent& event : slot->events) {
                // Event texts have their tabs turned into spaces.
                panel.marks.push_back({AxisAt(trace, loaded.file, event.time, axis),
                                       QString::fromLocal8Bit(event.text.c_str()).replace('\t', ' ')});
            }
            const auto addSpans = [&](const std::vector<review::LogSpan>& spans, ChartSpan::Kind kind) {
                for (const review::LogSpan& span : spans) {
                    panel.spans.push_back({AxisAt(trace, loaded.file, span.begin, axis),
                                           AxisAt(trace, loaded.file, span.end.value_or(stop), axis), kind});
                }
            };
            addSpans(slot->outOfTolerance, ChartSpan::OutOfTolerance);
            addSpans(slot->outOfControl, ChartSpan::OutOfControl);
        }
        anyY.back() = any ? 1 : 0;
    }
    // Without any trace the x extent falls back to 0 to 1.
    if (!anyX) {
        scene.xMin = 0;
        scene.xMax = 1;
    }
    for (ChartPanel& panel : scene.panels) {
        // The negated test also catches NaN. A single value 200 gets a pad of 2 (198 to 202); a
        // value 10 gets the floor pad of 0.5 (9.5 to 10.5). A panel nothing widened keeps its 0 to
        // 1 default.
        if (!(panel.yMax > panel.yMin)) {  // one value: a band around it
            const double pad = std::max(std::abs(panel.yMin) * 0.01, 0.5);
            panel.yMin -= pad;
            panel.yMax += pad;
        }
    }
    return scene;
}

review::Selection SelectAxisRange(const ChartTraceData& trace, double x0, double x1) {
    review::Selection selection;
    // Reversed bounds are put in order first.
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    for (const Stretch& s : trace.stretches) {
        const auto first = trace.x.begin() + static_cast<std::ptrdiff_t>(s.begin);
        const auto last = trace.x.begin() + static_cast<std::ptrdiff_t>(s.end);
        // lower_bound and upper_bound make both ends inclusive. For x 1, 2, 3, 1, 2 and the range
        // 2 to 2, the stretches [0, 3) and [3, 5) give readings [1, 2) and [4, 5); a stretch with
        // no reading in range adds nothing.
        const auto from = std::lower_bound(first, last, x0);
        const auto to = std::upper_bound(from, last, x1);
        if (to > from) {
            selection.push_back({static_cast<std::size_t>(from - trace.x.begin()),
                                 static_cast<std::size_t>(to - trace.x.begin())});
        }
    }
    return selection;
}

long NearestReading(const ChartTraceData& trace, double x) {
    long best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](std::size_t i) {
        const double d = std::abs(trace.x[i] - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<long>(i);
        }
    };
    for (const Stretch& s : trace.stretches) {
        const auto first = trace.x.begin() + static_cast<std::ptrdiff_t>(s.begin);
        const auto last = trace.x.begin() + static_cast<std::ptrdiff_t>(s.end);
        // Within a stretch only the first reading at or after x and the one before it can be
        // nearest; the strict less-than keeps the earlier reading on a tie, and with no stretches
        // the result stays -1.
        const auto at = std::lower_bound(first, last, x);
        if (at != last) {
            consider(static_cast<std::size_t>(at - trace.x.begin()));
        }
        if (at != first) {
            consider(static_cast<std::size_t>(at - 1 - trace.x.begin()));
        }
    }
    return best;
}

}  // namespace vantorel::review_ui
