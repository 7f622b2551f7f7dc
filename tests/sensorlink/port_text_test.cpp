// The one reading of a TCP port text, shared by a run and the connection test: the decimal value
// of the leading digits, 0 when the text does not start with a digit.
#include <gtest/gtest.h>

#include <limits>

#include "sensorlink/tcp_link.h"

using namespace vantorel;

// Regression: a run skipped blanks and took a sign, the connection test did not, so " 10001"
// connected in a run but not in the test, and "-5" became port -5.
TEST(PortNumberFromText, LeadingDecimalDigitsOnly) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"10001", 10001},
        {"8080abc", 8080},
        {"12 3", 12},
        {"007", 7},
        {"", 0},
        {" 10001", 0},
        {"\t42", 0},
        {"-5", 0},
        {"+42", 0},
        {"abc", 0},
        {"65536", 65536},
        {"2147483647", kMax},
        {"99999999999999999999", kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sensorlink::PortNumberFromText(c.text), c.expected) << '"' << c.text << '"';
    }
}
