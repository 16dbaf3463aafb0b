/*
 * Checks CheckedAmount, an integer amount that turns into an error value instead of wrapping when
 * a product, sum, difference or negation leaves the range of long long. It also checks
 * ReadLeadingAmount, which reads the leading integer of a text, and the formatters, which group
 * digits or print the error text. Each table row pairs an expression or input with its expected
 * value and reports its label on failure.
 */
#include "core/checked_amount.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/text.h"

namespace {

// One shared error value for the tables; the rows depend on any two errors comparing equal.
const CheckedAmount kError = CheckedAmount::Error();

TEST(CheckedAmount, ExactResultsOrAnErrorNeverAWrappedNumber) {
    struct Case {
        const char* what;
        CheckedAmount result, expected;
    } cases[] = {
        {"count x price", CheckedAmount(2) * 6000, 12000},
        {"negative price", CheckedAmount(3) * -2000, -6000},
        {"2,000,000 x 999,999,999,999,999", CheckedAmount(2000000) * 999999999999999LL, kError},
        {"product at the top", CheckedAmount(LLONG_MAX / 2) * 2, LLONG_MAX - 1},
        {"product past the top", CheckedAmount(LLONG_MAX / 2 + 1) * 2, kError},
        {"product past the bottom", CheckedAmount(LLONG_MIN / 2 - 1) * 2, kError},
        {"sum past the top", CheckedAmount(LLONG_MAX) + 1, kError},
        {"difference past the bottom", CheckedAmount(LLONG_MIN) - 1, kError},
        {"negating the bottom", -CheckedAmount(LLONG_MIN), kError},
        {"negating zero", -CheckedAmount(0), 0},
        {"an error stays one, even times 0", kError * 0, kError},
        {"an error plus anything", CheckedAmount(5) + kError, kError},
        {"anything minus an error", CheckedAmount(5) - kError, kError},
    };
    // The expected side of each row is converted from an integer or is kError, so a wrapped result
    // fails the comparison.
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

    // 100 + LLONG_MAX overflows, so total becomes an error. Subtracting 1 afterwards does not
    // bring it back into range, and Value() of an error reads 0.
    CheckedAmount total = 100;
    total += CheckedAmount(LLONG_MAX);
    total -= 1;
    EXPECT_FALSE(total.Ok());
    EXPECT_EQ(total.Value(), 0);
}

TEST(CheckedAmount, ReadsTheLeadingIntegerExactly) {
    struct Case {
        const char* text;
        CheckedAmount expected;
    } cases[] = {
        {" 42abc", 42},
        {"-7", -7},
        {"+15", 15},
        {"\t\r\n 3000", 3000},
        {"- 2000", 0},  // a sign must touch its digits
        {"2,000", 2},   // the digits before the comma, as the screens always read them
        {"abc", 0},
        {"", 0},
        {"999999999999999", 999999999999999LL},
        {"1234567890123456789", 1234567890123456789LL},  // no longer cut to 15 digits
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"9223372036854775808", kError},
        {"-9223372036854775809", kError},
        {"00000000000000000000000000042", 42},
        {"123456789012345678901234567890", kError},
    };
    // Going by the rows: leading whitespace is skipped, one sign is read only when it touches the
    // digits, reading stops at the first non-digit, and leading zeros do not count towards the
    // limit. Only a value outside long long gives the error.
    for (const Case& c : cases) EXPECT_EQ(ReadLeadingAmount(c.text), c.expected) << c.text;
}

TEST(CheckedAmount, ShownGroupedOrAsTheErrorText) {
    EXPECT_EQ(FormatCheckedAmount(13900), "13,900");
    EXPECT_EQ(FormatCheckedAmount(-3000), "-3,000");
    // LLONG_MIN is the one value whose negation overflows, so both formatters must group it
    // without negating it first.
    EXPECT_EQ(FormatCheckedAmount(LLONG_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(FormatAmount(LLONG_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(FormatCheckedAmount(kError), "금액 오류");
    // A count is printed without grouping, unlike an amount, but an error still gives the same
    // error text.
    EXPECT_EQ(FormatCheckedCount(2000000), "2000000");
    EXPECT_EQ(FormatCheckedCount(kError), "금액 오류");
}

}  // namespace
