// The per-pixel-column reduction the chart draws from, against a plain walk over every reading:
// each column's smallest and largest value (and those out of tolerance), file order kept, the
// stretches of a clock step never joined, and the one reading beyond each edge kept for the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "review_ui/chart_trace.h"

using namespace vantorel::review_ui;

namespace {

// The expected reduction of one column within one stretch, built by the plain walk: low and high
// span every reading there, outLow and outHigh only those flagged out, and out tells whether they
// were set.
struct Extent {
    double low = 0, high = 0;
    bool out = false;
    double outLow = 0, outHigh = 0;
    std::size_t count = 0;
};

TEST(ChartTrace, ColumnsHoldTheExtentOfTheirReadingsAcrossAClockStep) {
    // 20000 readings, several per second, the clock stepped back an hour in the middle.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(10.0, 0.3);
    std::vector<double> x, y;
    std::vector<uint8_t> out;
    for (int i = 0; i < 20000; ++i) {
        const int k = i % 12000;
        // The first 12000 readings start at second 1000000 and the rest an hour earlier; k / 7 is
        // the second and (k % 7) / 7.0 spreads seven readings inside it. For example, at i =
        // 12000, k = 0 gives x = 996400, below the previous x of 1001714 + 1/7, so
        // MonotoneStretches must cut there.
        x.push_back((i < 12000 ? 1000000.0 : 1000000.0 - 3600.0) + k / 7 + (k % 7) / 7.0);
        y.push_back(noise(random));
        // Readings more than 0.5 from 10 are marked out, which is about 1.7 standard deviations of
        // the noise.
        out.push_back(std::abs(y.back() - 10.0) > 0.5 ? 1 : 0);
    }
    const std::vector<Stretch> stretches = MonotoneStretches(x);
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[1].begin, 12000u);

    struct Case {
        double x0, x1;
        int width;
        const char* what;
    };
    const Case cases[] = {
        {996400.0, 1001714.0, 800, "everything: both stretches over each other"},
        {1000100.0, 1000900.0, 613, "zoomed inside the first stretch"},
        {1000200.5, 1000201.2, 300, "closer than the readings: one per column"},
        {2000000.0, 2000100.0, 100, "right of every reading"},
    };
    std::vector<ColumnGroup> groups;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReduceToColumns(x, y, out, stretches, {c.x0, c.x1, c.width}, groups);
        // The plain walk: each reading within the range in its column, per stretch.
        std::map<std::pair<std::size_t, int>, Extent> expected;
        // A column is floor((x - x0) * scale), clamped so that a reading exactly at x1 lands in
        // the last column. With width 800 over 5314 seconds, x = x1 would give 800, which becomes
        // 799.
        const double scale = c.width / (c.x1 - c.x0);
        for (std::size_t s = 0; s < stretches.size(); ++s) {
            for (std::size_t i = stretches[s].begin; i < stretches[s].end; ++i) {
                if (x[i] < c.x0 || x[i] > c.x1) {
                    continue;
                }
                const int column = std::min(c.width - 1, static_cast<int>((x[i] - c.x0) * scale));
                Extent& e = expected[{s, column}];
                // The first reading of a column sets low and high; later ones can only widen them.
                e.low = e.count ? std::min(e.low, y[i]) : y[i];
                e.high = e.count ? std::max(e.high, y[i]) : y[i];
                if (out[i]) {
                    e.outLow = e.out ? std::min(e.outLow, y[i]) : y[i];
                    e.outHigh = e.out ? std::max(e.outHigh, y[i]) : y[i];
                    e.out = true;
                }
                ++e.count;
            }
        }
        std::size_t inside = 0;
        std::size_t stretch = 0;
        // Groups are walked in output order, and each startsStretch moves the stretch index on, so
        // every group is matched against the plain walk's entry for the same stretch and column.
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const ColumnGroup& group = groups[g];
            if (g > 0 && group.startsStretch) {
                ++stretch;
            }
            if (g > 0 && !group.startsStretch) {
                EXPECT_GT(group.firstIndex, groups[g - 1].firstIndex) << "file order";
                EXPECT_GE(group.column, groups[g - 1].column) << "columns only go right within a stretch";
            }
            // Groups outside 0 to width - 1 are the single neighbour kept beyond each edge so the
            // line can reach the border. They have no entry in expected and are not counted as
            // inside.
            if (group.column < 0 || group.column >= c.width) {
                EXPECT_EQ(group.count, 1u) << "only the neighbour beyond the edge";
                continue;
            }
            const auto found = expected.find({stretch, group.column});
            ASSERT_NE(found, expected.end()) << "column " << group.column;
            EXPECT_EQ(group.low, found->second.low);
            EXPECT_EQ(group.high, found->second.high);
            EXPECT_EQ(group.count, found->second.count);
            EXPECT_EQ(group.out, found->second.out);
            if (group.out) {
                EXPECT_EQ(group.outLow, found->second.outLow);
                EXPECT_EQ(group.outHigh, found->second.outHigh);
            }
            ++inside;
        }
        EXPECT_EQ(inside, expected.size()) << "every column with readings, once";
        // The limit allows at most one group per column for each of the two stretches, plus up to
        // two edge neighbours per stretch.
        EXPECT_LE(groups.size(), 2 * static_cast<std::size_t>(c.width) + 4);
    }
}

TEST(ChartTrace, NoReadingsNoWidthNoGroups) {
    // groups starts non-empty, so an empty result shows the call clears it instead of appending.
    std::vector<ColumnGroup> groups{ColumnGroup{}};
    ReduceToColumns({}, {}, {}, {}, {0, 1, 100}, groups);
    EXPECT_TRUE(groups.empty());
    const std::vector<double> x{1, 2, 3};
    const std::vector<Stretch> stretches = MonotoneStretches(x);
    // A width of zero leaves no columns to fill.
    ReduceToColumns(x, x, {}, stretches, {0, 4, 0}, groups);
    EXPECT_TRUE(groups.empty());
    // With x0 equal to x1 the view has no span, so there is no scale and no groups.
    ReduceToColumns(x, x, {}, stretches, {4, 4, 100}, groups);
    EXPECT_TRUE(groups.empty());
}

}  // namespace
