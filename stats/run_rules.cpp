/*
 * Parses, prints and describes selections of Nelson or Western Electric run rules, and checks
 * readings against them one at a time. ParseRuleSet turns comma-separated names into a RuleSet of
 * one family plus a bit mask, and RuleSetText and RuleNumbers turn masks back into text.
 * RuleDetector::start fixes the centre line and the 1, 2 and 3 sigma lines, then calls clear. Each
 * check then shifts one bit per condition into nine history registers, newest in bit 0. Each rule
 * is tested with masks over the newest bits, and only the rules in the set are returned.
 */
#include "stats/run_rules.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>

namespace vantorel::stats {

namespace {

// Indexed by rule number minus one; each table has as many entries as RuleCount gives its family.
constexpr std::array<std::string_view, 8> kNelson = {
    "one point beyond 3 sigma",
    "nine in a row on one side of the centre line",
    "six in a row steadily increasing or decreasing",
    "fourteen in a row alternating up and down",
    "two of three in a row beyond 2 sigma on the same side",
    "four of five in a row beyond 1 sigma on the same side",
    "fifteen in a row within 1 sigma",
    "eight in a row beyond 1 sigma, on both sides",
};
constexpr std::array<std::string_view, 4> kWesternElectric = {
    "one point beyond 3 sigma",
    "two of three in a row beyond 2 sigma on the same side",
    "four of five in a row beyond 1 sigma on the same side",
    "eight in a row on one side of the centre line",
};

// A mask of the low `bits` bits; for example, Low(5) is 0b11111. The callers here pass at most 15.
constexpr uint32_t Low(int bits) {
    return (uint32_t{1} << bits) - 1;
}

// All of the newest `bits` positions set.
bool Run(uint32_t register_, int bits) {
    return (register_ & Low(bits)) == Low(bits);
}

// The newest reading is in `register_`, and at least `k` of the newest `m` are.
bool KOfM(uint32_t register_, int k, int m) {
    // Example for 2 of 3: a register ending in 101 passes (newest set, two of three). One ending
    // in 110 fails because the newest reading is not beyond.
    return (register_ & 1U) != 0 && std::popcount(register_ & Low(m)) >= k;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

int RuleCount(RuleFamily family) {
    // Any family other than Nelson counts as Western Electric here and in FamilyName.
    return family == RuleFamily::Nelson ? 8 : 4;
}

std::string_view FamilyName(RuleFamily family) {
    return family == RuleFamily::Nelson ? "nelson" : "western-electric";
}

std::string_view RuleDescription(RuleFamily family, int rule) {
    // Numbers out of range, 0 included, give an empty view instead of indexing the arrays.
    if (rule < 1 || rule > RuleCount(family)) {
        return {};
    }
    return family == RuleFamily::Nelson ? kNelson[rule - 1] : kWesternElectric[rule - 1];
}

RuleSetParse ParseRuleSet(std::string_view text) {
    RuleSetParse result;
    std::optional<RuleFamily> family;
    RuleMask rules = 0;
    // Refusing a blank text first means the loop handles at least one name, so `family` is set
    // when the loop ends.
    if (Trim(text).empty()) {
        result.error = "no rules given (e.g. \"N1,N2,N3,N5\" or \"WE1,WE2,WE3,WE4\")";
        return result;
    }
    std::size_t from = 0;
    while (true) {
        // Each pass takes the text up to the next comma. A trailing comma, or two commas in a row,
        // yields an empty name, which is refused.
        const std::size_t comma = text.find(',', from);
        const std::size_t to = comma == std::string_view::npos ? text.size() : comma;
        const std::string name = Upper(Trim(text.substr(from, to - from)));
        from = to + 1;
        if (name.empty()) {
            result.error = "an empty rule name in \"" + std::string(text) + "\"";
            return result;
        }
        // Anything not starting with WE is read as Nelson with a one-letter prefix, so the N test
        // below refuses names like X3 or W1.
        const RuleFamily named = name.starts_with("WE") ? RuleFamily::WesternElectric : RuleFamily::Nelson;
        const std::size_t prefix = named == RuleFamily::WesternElectric ? 2 : 1;
        int number = 0;
        const char* begin = name.data() + prefix;
        const char* end = name.data() + name.size();
        // from_chars must consume every remaining character. N1X stops early and N9 is out of
        // range, while N01 reads as 1 and is accepted.
        const auto [stop, error] = std::from_chars(begin, end, number);
        const bool known = (named == RuleFamily::WesternElectric || name.starts_with('N')) && begin != end &&
                           error == std::errc{} && stop == end && number >= 1 && number <= RuleCount(named);
        if (!known) {
            result.error = "unknown rule \"" + name + "\" (Nelson N1 to N8, Western Electric WE1 to WE4)";
            return result;
        }
        // The first accepted name fixes the family; a later name of the other family refuses the
        // whole text.
        if (family && *family != named) {
            result.error = "rules of both sets in \"" + std::string(text) +
                           "\": use Nelson rules (N1 to N8) or Western Electric rules (WE1 to WE4), not both";
            return result;
        }
        family = named;
        // OR-ing makes a repeated name harmless: N2,N2 sets bit 1 once.
        rules = static_cast<RuleMask>(rules | (1U << (number - 1)));
        if (comma == std::string_view::npos) {
            break;
        }
    }
    result.set = RuleSet{*family, rules};
    return result;
}

std::string RuleSetText(RuleSet set) {
    const char* prefix = set.family == RuleFamily::Nelson ? "N" : "WE";
    std::string text;
    // Only bits within the family's rule count are printed, so high bits in a Western Electric
    // mask are dropped.
    for (int rule = 1; rule <= RuleCount(set.family); ++rule) {
        if ((set.rules & (1U << (rule - 1))) != 0) {
            if (!text.empty()) {
                text += ',';
            }
            text += prefix;
            text += std::to_string(rule);
        }
    }
    return text;
}

std::string RuleNumbers(RuleMask mask, std::string_view separator) {
    std::string text;
    // Looks at all eight bits whatever the family: mask 0b10001 gives "1,5".
    for (int rule = 1; rule <= 8; ++rule) {
        if ((mask & (1U << (rule - 1))) != 0) {
            if (!text.empty()) {
                text += separator;
            }
            text += std::to_string(rule);
        }
    }
    return text;
}

void RuleDetector::start(double centre, double sigma) {
    m_centre = centre;
    for (int k = 0; k < 3; ++k) {
        m_upper[k] = centre + (k + 1) * sigma;
        m_lower[k] = centre - (k + 1) * sigma;
    }
    clear();
}

void RuleDetector::clear() {
    m_checked = m_above = m_below = m_above1 = m_below1 = m_above2 = m_below2 = m_rise = m_fall = 0;
    m_previous = 0.0;
}

RuleMask RuleDetector::check(double value) {
    // Bit 0 of m_checked still describes the previous reading here, so the first reading after
    // clear counts as neither a rise nor a fall.
    const bool hasPrevious = (m_checked & 1U) != 0;
    // Shifting discards bits older than 32 readings; the longest window tested is 15, so no needed
    // bit is lost.
    auto push = [](uint32_t& register_, bool bit) { register_ = (register_ << 1) | (bit ? 1U : 0U); };
    push(m_checked, true);
    push(m_above, value > m_centre);
    // A reading equal to the centre pushes 0 into both side registers, breaking runs on either
    // side.
    push(m_below, value < m_centre);
    push(m_above1, value > m_upper[0]);
    push(m_below1, value < m_lower[0]);
    push(m_above2, value > m_upper[1]);
    push(m_below2, value < m_lower[1]);
    // Equal neighbours push 0 into both m_rise and m_fall.
    push(m_rise, hasPrevious && value > m_previous);
    push(m_fall, hasPrevious && value < m_previous);
    m_previous = value;

    const bool beyond3 = value > m_upper[2] || value < m_lower[2];
    const bool twoOfThree = KOfM(m_above2, 2, 3) || KOfM(m_below2, 2, 3);
    const bool fourOfFive = KOfM(m_above1, 4, 5) || KOfM(m_below1, 4, 5);
    RuleMask hit = 0;
    auto flag = [&hit](int rule, bool completed) {
        if (completed) {
            hit = static_cast<RuleMask>(hit | (1U << (rule - 1)));
        }
    };
    if (m_set.family == RuleFamily::Nelson) {
        // A set bit in `steps` means that reading differed from the one before it.
        const uint32_t steps = m_rise | m_fall;
        const uint32_t beyond1 = m_above1 | m_below1;
        flag(1, beyond3);
        flag(2, Run(m_above, 9) || Run(m_below, 9));
        // Six points in a row make five steps, hence five bits.
        flag(3, Run(m_rise, 5) || Run(m_fall, 5));
        // Thirteen steps, none flat, each rise next to a fall.
        flag(4, Run(steps, 13) && Run(m_rise ^ (m_rise >> 1), 12));
        flag(5, twoOfThree);
        flag(6, fourOfFive);
        // Masking with m_checked stops positions from before the first reading, which are clear in
        // beyond1, from counting as within 1 sigma.
        flag(7, Run(m_checked & ~beyond1, 15));
        // The newest eight are all beyond 1 sigma, with at least one above and one below among
        // them.
        flag(8, Run(beyond1, 8) && (m_above1 & Low(8)) != 0 && (m_below1 & Low(8)) != 0);
    } else {
        flag(1, beyond3);
        flag(2, twoOfThree);
        flag(3, fourOfFive);
        flag(4, Run(m_above, 8) || Run(m_below, 8));
    }
    // Every rule of the family is computed; this mask keeps only the selected ones.
    return static_cast<RuleMask>(hit & m_set.rules);
}

}  // namespace vantorel::stats
