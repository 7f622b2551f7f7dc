// Run rules of an individuals chart, checked one reading at a time against fixed control limits:
// the eight Nelson rules or the four Western Electric rules, one set at a time.
//
// How the rules read where their wording leaves room:
// - "beyond k sigma" is strictly outside CL +- k sigma; a reading exactly on a zone line is within.
//   So "within 1 sigma" (Nelson 7) includes exactly 1 sigma, and Nelson 7 and 8 split the readings
//   into within and beyond with nothing in between.
// - A reading exactly on the centre line is on neither side: it ends a run on one side.
// - Equal neighbours end a rising, a falling and an alternating run.
// - A rule is flagged on the reading that completes its pattern, and on every later reading that
//   completes it again (a run of ten on one side flags Nelson 2 on its ninth and tenth reading).
//   "k of m beyond" (Nelson 5 and 6, WE 2 and 3) is completed only by a reading that is itself
//   beyond on that side, so a reading inside the zone never inherits the flag of its neighbours.
//   Until m readings have been checked, the window is the readings there are.
// - Only readings checked against the same limits count: a new set of limits starts every pattern
//   afresh, and the readings of the baseline the limits came from are not checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::stats {

enum class RuleFamily : uint8_t { Nelson, WesternElectric };

// Bit (k - 1) stands for rule k of the family.
using RuleMask = uint8_t;

struct RuleSet {
    RuleFamily family = RuleFamily::Nelson;
    RuleMask rules = 0b0001'0111;  // Nelson 1, 2, 3 and 5
};

// 8 for Nelson, 4 for Western Electric.
[[nodiscard]] int RuleCount(RuleFamily family);
// "nelson" or "western-electric", as the published readings name the set.
[[nodiscard]] std::string_view FamilyName(RuleFamily family);
// What rule `rule` (1-based) of the family looks for, in a few words ("nine in a row on one side").
[[nodiscard]] std::string_view RuleDescription(RuleFamily family, int rule);

struct RuleSetParse {
    std::optional<RuleSet> set;
    std::string error;  // why the text was refused; empty when `set` holds the rules
};

// "N1,N2,N3,N5" or "WE1,WE2,WE3,WE4" and any other selection of one family: names separated by
// commas, blanks around them and letter case ignored, a name given twice counted once. Refuses an
// empty text, an unknown name and names of both families.
[[nodiscard]] RuleSetParse ParseRuleSet(std::string_view text);
// The canonical text of a set: its rules in order ("N1,N2,N3,N5").
[[nodiscard]] std::string RuleSetText(RuleSet set);

// The rule numbers of a mask, ascending, separated by `separator` ("1,5").
[[nodiscard]] std::string RuleNumbers(RuleMask mask, std::string_view separator = ",");

class RuleDetector {
  public:
    explicit RuleDetector(RuleSet set = {}) : m_set(set) {}

    // Starts checking against these limits; every pattern starts afresh.
    void start(double centre, double sigma);
    // Forgets every reading checked so far (the limits stay).
    void clear();

    // Checks the next reading and returns the rules in use that it completes.
    RuleMask check(double value);

    [[nodiscard]] RuleSet set() const { return m_set; }

  private:
    RuleSet m_set;
    double m_centre = 0.0;
    double m_upper[3] = {};  // CL + 1, 2, 3 sigma
    double m_lower[3] = {};  // CL - 1, 2, 3 sigma
    // One bit per reading, the newest in bit 0: shifting them keeps every window rule O(1).
    uint32_t m_checked = 0;  // a reading was checked at this position
    uint32_t m_above = 0;    // above the centre line
    uint32_t m_below = 0;
    uint32_t m_above1 = 0;  // beyond CL + 1 sigma
    uint32_t m_below1 = 0;
    uint32_t m_above2 = 0;
    uint32_t m_below2 = 0;
    uint32_t m_rise = 0;  // higher than the reading before it
    uint32_t m_fall = 0;
    double m_previous = 0.0;
};

}  // namespace vantorel::stats
