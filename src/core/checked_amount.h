#pragma once
#include <optional>
#include <ostream>
#include <string>

// A whole-won amount or a count read from an order's texts, and what the menu list and the
// printed menu lines compute from them (count × price, option counts, sums). A step whose
// exact result does not fit in 64 bits gives an amount known to be wrong instead of a wrapped
// number, and every step on such an amount stays wrong: a ticket or a list then shows
// kAmountErrorText where it would have shown a false amount, and so does every total that
// includes it.
class CheckedAmount {
  public:
    constexpr CheckedAmount() = default;
    // Implicit, so that exact amounts are written as plain numbers.
    constexpr CheckedAmount(long long value) : m_value(value) {}
    static constexpr CheckedAmount Error() {
        CheckedAmount amount;
        amount.m_ok = false;
        return amount;
    }

    constexpr bool Ok() const { return m_ok; }
    // The exact amount; 0 for an error.
    constexpr long long Value() const { return m_value; }

    friend CheckedAmount operator+(CheckedAmount a, CheckedAmount b);
    friend CheckedAmount operator-(CheckedAmount a, CheckedAmount b);
    friend CheckedAmount operator*(CheckedAmount a, CheckedAmount b);
    CheckedAmount operator-() const { return CheckedAmount(0) - *this; }
    CheckedAmount& operator+=(CheckedAmount b) { return *this = *this + b; }
    CheckedAmount& operator-=(CheckedAmount b) { return *this = *this - b; }

    constexpr bool operator==(const CheckedAmount&) const = default;

  private:
    long long m_value = 0;
    bool m_ok = true;
};

// What a list or a ticket shows for an amount or a count that cannot be computed exactly.
inline constexpr char kAmountErrorText[] = "금액 오류";

// The amount without its sign (a discount the platform sends either way); an error stays one.
inline CheckedAmount Magnitude(CheckedAmount amount) {
    return amount.Ok() && amount.Value() < 0 ? -amount : amount;
}

// The amount as an int, for a record whose fields are int; none for an error or an amount
// beyond int.
std::optional<int> IntOf(CheckedAmount amount);

// The decimal integer a text begins with, after blanks and an optional sign; 0 when it begins
// with no digit. Digits beyond what 64 bits hold give an error, never their first digits.
CheckedAmount ReadLeadingAmount(const std::string& text);

// FormatAmount of the amount ("12,000", "-500"), or kAmountErrorText.
std::string FormatCheckedAmount(CheckedAmount amount);
// A count as plain digits ("%d"), or kAmountErrorText.
std::string FormatCheckedCount(CheckedAmount count);

// Logs, once per line that shows kAmountErrorText, which menu item or amount it is: the item's
// name (the store's menu, never the customer's data) under the caller's tag.
void LogAmountError(const char* where, const std::string& item);

std::ostream& operator<<(std::ostream& os, CheckedAmount amount);
