/*
 * Implements CheckedAmount's arithmetic, int conversion, parsing and formatting. Each operator
 * gives Error when either side already is one or when the exact 64-bit result overflows, and the
 * formatters print kAmountErrorText for an error.
 */
#include "core/checked_amount.h"

#include <limits>

#include "core/log.h"
#include "core/text.h"

CheckedAmount operator+(CheckedAmount a, CheckedAmount b) {
    long long sum = 0;
    // __builtin_add_overflow reports an overflow instead of wrapping, so INT64_MAX + 1 gives Error
    // rather than a negative sum.
    if (!a.Ok() || !b.Ok() || __builtin_add_overflow(a.m_value, b.m_value, &sum))
        return CheckedAmount::Error();
    return sum;
}

CheckedAmount operator-(CheckedAmount a, CheckedAmount b) {
    long long difference = 0;
    if (!a.Ok() || !b.Ok() || __builtin_sub_overflow(a.m_value, b.m_value, &difference))
        return CheckedAmount::Error();
    return difference;
}

CheckedAmount operator*(CheckedAmount a, CheckedAmount b) {
    long long product = 0;
    if (!a.Ok() || !b.Ok() || __builtin_mul_overflow(a.m_value, b.m_value, &product))
        return CheckedAmount::Error();
    return product;
}

std::optional<int> IntOf(CheckedAmount amount) {
    // An error and an amount outside int both give none: 3000000000 fits in 64 bits but returns
    // nullopt here.
    if (!amount.Ok() || amount.Value() < std::numeric_limits<int>::min() ||
        amount.Value() > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(amount.Value());
}

CheckedAmount ReadLeadingAmount(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Accumulated towards the sign, so the most negative amount is read as exactly as any.
    CheckedAmount value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const long long digit = text[i] - '0';
        // For "-12" the value goes 0, -1, -12; building it negative lets -9223372036854775808 fit,
        // since its magnitude would overflow if built positive.
        value = value * 10 + (negative ? -digit : digit);
        if (!value.Ok()) return value;
    }
    return value;
}

std::string FormatCheckedAmount(CheckedAmount amount) {
    return amount.Ok() ? FormatAmount(amount.Value()) : kAmountErrorText;
}

std::string FormatCheckedCount(CheckedAmount count) {
    return count.Ok() ? std::to_string(count.Value()) : kAmountErrorText;
}

void LogAmountError(const char* where, const std::string& item) {
    LogPrint('w', "[%s] Amount out of range: %s", where, item.c_str());
}

std::ostream& operator<<(std::ostream& os, CheckedAmount amount) {
    return amount.Ok() ? os << amount.Value() : os << kAmountErrorText;
}
