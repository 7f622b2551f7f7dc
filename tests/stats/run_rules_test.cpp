// The run rules on constructed sequences against CL = 0 and sigma = 1: for each rule the readings
// on which it must fire, and sequences that come close and must not. Each row checks one rule
// alone, and again with every rule of its set on, so no rule masks or borrows another's flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/run_rules.h"

using namespace vantorel::stats;

namespace {

// One row of the table: `rule` is the rule's 1-based number within `family` and picks bit rule-1
// of a check's result; `fires` lists every reading that must set that bit, so an empty list means
// no reading may.
struct RuleCase {
    const char* why;
    RuleFamily family;
    int rule;
    std::vector<double> values;
    std::vector<int> fires;  // 1-based readings that complete the rule
};

// Concatenates `times` copies of `pattern`, e.g. Repeat({0.1, -0.1}, 3) gives 0.1, -0.1, 0.1,
// -0.1, 0.1, -0.1; zero or fewer times gives an empty sequence.
std::vector<double> Repeat(std::vector<double> pattern, int times) {
    std::vector<double> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), pattern.begin(), pattern.end());
    }
    return out;
}

// Takes `a` by value so the rows can nest calls, and returns it with `b` appended.
std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds the readings one by one to a fresh detector and collects the 1-based positions where bit
// rule-1 is set; other bits are ignored, so rules firing alongside in the all-rules run cannot
// change the answer.
std::vector<int> Fired(RuleSet set, int rule, const std::vector<double>& values) {
    RuleDetector detector(set);
    detector.start(0.0, 1.0);
    std::vector<int> fired;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if ((detector.check(values[i]) & (1U << (rule - 1))) != 0) {
            fired.push_back(static_cast<int>(i) + 1);
        }
    }
    return fired;
}

constexpr auto N = RuleFamily::Nelson;
constexpr auto WE = RuleFamily::WesternElectric;

// Twelve alternating readings plus a closing 0.1 make thirteen, one short of the N4 row that
// appends -0.1 to reach fourteen.
const std::vector<double> kAlternating13 = Join(Repeat({0.1, -0.1}, 6), {0.1});

// A rule flags each reading that completes its pattern, not only the first: nine readings above
// the centre line fire N2 at 9 and again at 10. A reading that only keeps a pattern in its window
// does not: in {2.1, 2.1, 0.0} the last three still hold two beyond 2 sigma, yet N5 fires at 2
// alone.
const RuleCase kCases[] = {
    {"N1 one above 3 sigma", N, 1, {0.5, 3.01, 0.0}, {2}},
    {"N1 below -3 sigma", N, 1, {-3.5}, {1}},
    {"N1 exactly on 3 sigma is not beyond", N, 1, {3.0, -3.0}, {}},

    {"N2 nine above, then a tenth", N, 2, Repeat({0.5}, 10), {9, 10}},
    {"N2 nine below", N, 2, Repeat({-0.2}, 9), {9}},
    {"N2 eight only", N, 2, Repeat({0.5}, 8), {}},
    {"N2 a value on the centre line ends the run",
     N,
     2,
     Join(Join(Repeat({0.5}, 8), {0.0}), Repeat({0.5}, 8)),
     {}},
    {"N2 a side change ends the run", N, 2, Join(Join(Repeat({0.5}, 8), {-0.1}), Repeat({0.5}, 8)), {}},

    {"N3 six rising, then a seventh", N, 3, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {6, 7}},
    {"N3 six falling across the centre line", N, 3, {1.0, 0.6, 0.2, -0.2, -0.6, -1.0}, {6}},
    {"N3 five rising only", N, 3, {0.0, 0.1, 0.2, 0.3, 0.4}, {}},
    {"N3 equal neighbours end the run", N, 3, {0.0, 0.1, 0.2, 0.2, 0.3, 0.4, 0.5}, {}},
    {"N3 a fall ends the run; counted again after it",
     N,
     3,
     {0.0, 0.1, 0.2, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
     {9}},

    {"N4 fourteen alternating", N, 4, Join(kAlternating13, {-0.1}), {14}},
    {"N4 up and down above the centre line counts too", N, 4, Join(Repeat({0.1, 0.3}, 7), {0.2}), {14, 15}},
    {"N4 thirteen only", N, 4, kAlternating13, {}},
    {"N4 equal neighbours end it",
     N,
     4,
     Join(Join(Repeat({0.1, -0.1}, 4), {-0.1}), Repeat({0.1, -0.1}, 4)),
     {}},
    {"N4 two steps the same way end it",
     N,
     4,
     Join(Join(Repeat({0.1, -0.1}, 4), {-0.2}), Repeat({0.1, -0.1}, 4)),
     {}},

    {"N5 two of three above 2 sigma", N, 5, {2.1, 0.0, 2.1}, {3}},
    {"N5 two in a row at the start", N, 5, {-2.5, -2.1}, {2}},
    {"N5 flagged on the completing reading only", N, 5, {2.1, 2.1, 0.0}, {2}},
    {"N5 two of four is not two of three", N, 5, {2.1, 0.0, 0.0, 2.1}, {}},
    {"N5 opposite sides do not add up", N, 5, {2.1, -2.1, 0.0}, {}},
    {"N5 exactly 2 sigma is not beyond", N, 5, {2.0, 2.1, 2.0}, {}},

    {"N6 four of five above 1 sigma", N, 6, {1.1, 1.1, 0.0, 1.1, 1.1}, {5}},
    {"N6 four in a row below", N, 6, {-1.5, -1.2, -1.1, -3.5}, {4}},
    {"N6 three of five", N, 6, {1.1, 1.1, 1.1, 0.0, 0.0, 1.1}, {}},
    {"N6 exactly 1 sigma is not beyond", N, 6, {1.0, 1.1, 1.1, 1.1, 1.0}, {}},

    {"N7 fifteen within 1 sigma on both sides", N, 7, Join(Repeat({0.5, -0.5}, 7), {0.0}), {15}},
    {"N7 exactly 1 sigma counts as within", N, 7, Join(Repeat({0.5}, 14), {-1.0}), {15}},
    {"N7 fourteen only", N, 7, Repeat({0.5}, 14), {}},
    {"N7 one beyond 1 sigma ends the run",
     N,
     7,
     Join(Join(Repeat({0.5}, 14), {1.01}), Repeat({0.5}, 14)),
     {}},

    {"N8 eight beyond 1 sigma on both sides", N, 8, Repeat({1.5, -1.5}, 4), {8}},
    {"N8 a ninth completes it again", N, 8, Join(Repeat({-1.5}, 7), {1.1, 1.1}), {8, 9}},
    {"N8 all on one side is not both sides", N, 8, Repeat({1.5}, 8), {}},
    {"N8 one at exactly 1 sigma is within", N, 8, Join(Repeat({1.5, -1.5}, 3), {1.0, -1.5}), {}},

    {"WE1 one beyond 3 sigma", WE, 1, {0.0, -3.2}, {2}},
    {"WE1 exactly 3 sigma", WE, 1, {3.0}, {}},
    {"WE2 two of three beyond 2 sigma", WE, 2, {0.0, 2.1, 0.0, 2.1}, {4}},
    {"WE2 opposite sides", WE, 2, {2.1, -2.1}, {}},
    {"WE3 four of five beyond 1 sigma", WE, 3, {-1.1, 0.0, -1.1, -1.1, -1.1}, {5}},
    {"WE3 three of five", WE, 3, {-1.1, 0.0, -1.1, 0.0, -1.1}, {}},
    {"WE4 eight on one side", WE, 4, Repeat({0.3}, 9), {8, 9}},
    {"WE4 seven only, then the centre line", WE, 4, Join(Repeat({0.3}, 7), {0.0, 0.3}), {}},
};

}  // namespace

// Each row runs twice and both runs must give the same positions, so a rule neither depends on nor
// is disturbed by the others of its set.
TEST(RunRules, EachRuleFiresOnTheReadingThatCompletesItsPattern) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const auto alone = static_cast<RuleMask>(1U << (c.rule - 1));
        EXPECT_EQ(Fired(RuleSet{c.family, alone}, c.rule, c.values), c.fires);
        // Every rule of the family, e.g. for a count of 4 this is (1 << 4) - 1 = 0b1111.
        const auto all = static_cast<RuleMask>((1U << RuleCount(c.family)) - 1);
        EXPECT_EQ(Fired(RuleSet{c.family, all}, c.rule, c.values), c.fires);
    }
}

// Rules not in use are not reported, and new limits start every pattern afresh.
TEST(RunRules, OnlyTheRulesInUseAndOnlyReadingsAgainstTheSameLimits) {
    RuleDetector detector(RuleSet{RuleFamily::Nelson, 0b0000'0010});  // N2 only
    detector.start(0.0, 1.0);
    // 5.0 lies above the centre line, so it still counts as the first of the run N2 watches.
    EXPECT_EQ(detector.check(5.0), 0);  // beyond 3 sigma, but N1 is not in use
    // Seven more above: eight in a row, one short of the nine that complete N2.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(detector.check(0.5), 0);
    }
    detector.start(0.0, 1.0);  // the ninth above would complete N2 with the former limits
    EXPECT_EQ(detector.check(0.5), 0);
    detector.clear();
    // Had clear kept the reading checked just before it, the eighth of these would be the ninth
    // above and fire; all eight returning 0 shows clear drops it.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(detector.check(0.5), 0);
    }
    // The ninth above since clear returns exactly the N2 bit.
    EXPECT_EQ(detector.check(0.5), 0b0000'0010);
}

TEST(RunRules, ParsesOneSetAndRefusesTheRest) {
    // For a failing row only `text`, `ok` and `canonical` matter, and `canonical` need only occur
    // somewhere in the error.
    struct Case {
        const char* text;
        bool ok;
        RuleFamily family;
        RuleMask rules;
        const char* canonical;  // or a part of the error
    };
    // " n8 , N1,n1" shows blanks around names dropped, lower case accepted, a repeated rule merged
    // and the text put back in rule order: mask 0b1000'0001 has bits 0 and 7, read as N1,N8.
    const Case cases[] = {
        {"N1,N2,N3,N5", true, RuleFamily::Nelson, 0b0001'0111, "N1,N2,N3,N5"},
        {"WE1,WE2,WE3,WE4", true, RuleFamily::WesternElectric, 0b1111, "WE1,WE2,WE3,WE4"},
        {" n8 , N1,n1", true, RuleFamily::Nelson, 0b1000'0001, "N1,N8"},
        {"we4", true, RuleFamily::WesternElectric, 0b1000, "WE4"},
        {"", false, {}, 0, "no rules"},
        {"  ", false, {}, 0, "no rules"},
        {"N1,,N2", false, {}, 0, "empty rule name"},
        {"N1,", false, {}, 0, "empty rule name"},
        {"N9", false, {}, 0, "unknown rule \"N9\""},
        {"WE5", false, {}, 0, "unknown rule"},
        {"N0", false, {}, 0, "unknown rule"},
        {"N1x", false, {}, 0, "unknown rule"},
        {"R1", false, {}, 0, "unknown rule"},
        {"N", false, {}, 0, "unknown rule"},
        {"N+1", false, {}, 0, "unknown rule"},
        {"N1,WE2", false, {}, 0, "both sets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RuleSetParse parsed = ParseRuleSet(c.text);
        // An ASSERT ends the whole test at the first wrong row and keeps the checks below from
        // dereferencing an empty set.
        ASSERT_EQ(parsed.set.has_value(), c.ok) << parsed.error;
        if (c.ok) {
            EXPECT_TRUE(parsed.error.empty());
            EXPECT_EQ(parsed.set->family, c.family);
            EXPECT_EQ(parsed.set->rules, c.rules);
            EXPECT_EQ(RuleSetText(*parsed.set), c.canonical);
        } else {
            EXPECT_NE(parsed.error.find(c.canonical), std::string::npos) << parsed.error;
        }
    }
    // A default RuleSet is the Nelson family with N1, N2, N3 and N5.
    EXPECT_EQ(RuleSetText(RuleSet{}), "N1,N2,N3,N5");
    // RuleNumbers reads a bare mask: bits 0 and 4 give rules 1 and 5.
    EXPECT_EQ(RuleNumbers(0b0001'0001), "1,5");
    EXPECT_EQ(FamilyName(RuleFamily::WesternElectric), "western-electric");
}
