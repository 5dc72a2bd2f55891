/*
 * Checks the JSON text helpers. json_number must give the shortest decimal that reads back as the
 * same double: integral values get ".0", scientific forms stay as they are, and NaN or infinity
 * become null. json_string must escape backslashes, quotes and control characters, pass other
 * UTF-8 through unchanged, and replace ill-formed bytes rather than fail.
 */
#include "main/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace molvex::app {
namespace {

struct NumberCase {
    double value;
    std::string text;
};

// Names each parameterised case by its expected text in test output.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class JsonNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumber, IsTheShortestTextThatReadsBack) { EXPECT_EQ(json_number(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Values, JsonNumber,
    ::testing::Values(NumberCase{4.9, "4.9"}, NumberCase{0.0, "0.0"}, NumberCase{1.0, "1.0"}, NumberCase{0.02, "0.02"},
                      NumberCase{0.8, "0.8"}, NumberCase{-3.0, "-3.0"}, NumberCase{1234567.0, "1234567.0"},
                      // A general-purpose writer prints 0.30414900277064427 here.
                      NumberCase{0.3041490027706443, "0.3041490027706443"},
                      NumberCase{0.1 + 0.2, "0.30000000000000004"},
                      // Scientific notation is already a JSON number and gets no ".0".
                      NumberCase{1e21, "1e+21"}, NumberCase{5e-324, "5e-324"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "null"},
                      NumberCase{std::numeric_limits<double>::infinity(), "null"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "null"}));

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsTheRest) {
    EXPECT_EQ(json_string(R"(C:\Program Files\Molvex)"), R"("C:\\Program Files\\Molvex")");
    EXPECT_EQ(json_string("say \"hi\"\n\t\x01"), R"("say \"hi\"\n\t\u0001")");
    // Multi-byte UTF-8 is copied as is, and only the backslashes are doubled.
    EXPECT_EQ(json_string("Z:\\tmp\\caf\xC3\xA9"), "\"Z:\\\\tmp\\\\caf\xC3\xA9\"");
    EXPECT_EQ(json_string(""), R"("")");
}

TEST(JsonString, ReplacesIllFormedUtf8InsteadOfFailing) {
    EXPECT_EQ(json_string("a\xFF" "b"), "\"a\xEF\xBF\xBD" "b\"");
}

}  // namespace
}  // namespace molvex::app
