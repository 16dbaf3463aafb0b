/*
 * Reads the stored date-time text as six numbers and measures wall-clock spans as differences of
 * seconds since 1970-01-01, counted with a days-from-civil formula on the proleptic Gregorian
 * calendar. Dates that fail IsValid are replaced with 1899-12-30 00:00:00 for both spans and
 * display, so no step works on an out-of-range field.
 */
#include "ui/order_list_format.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "core/clock.h"

namespace {

constexpr long long kSecondsPerDay = 86400;

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1 to 12; IsValid checks it before it calls this.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The range a stored date-time can take; anything else is the zero date.
bool IsValid(const ListDateTime& t) {
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day falls at its end. E.g. 2024-03-01: y 2024,
    // era 5, yoe 24, doy 0, doe 8766, giving 5*146097 + 8766 - 719468 = 19783 days.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

long long SecondsOf(ListDateTime t) {
    if (!IsValid(t)) t = {1899, 12, 30, 0, 0, 0};
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
               kSecondsPerDay +
           t.hour * 3600LL + t.minute * 60LL + t.second;
}

}  // namespace

ListDateTime ParseListDateTime(const std::string& text) {
    int parts[6] = {};
    int count = 0;
    size_t pos = 0;
    // pos can reach text.size(), so an empty text or a trailing separator still ends the loop; a
    // run of separators counts no empty parts, e.g. "2024-03-01  12:05" gives five parts and a
    // second of 0.
    while (count < 6 && pos <= text.size()) {
        size_t end = text.find_first_of(" -:", pos);
        if (end == std::string::npos) end = text.size();
        // A part that is no number, or too long for one, reads as 0: the platform's text is
        // never trusted to fit.
        if (end > pos) {
            int part = 0;
            // A part that begins with digits keeps them, e.g. "05x" reads 5.
            std::from_chars(text.data() + pos, text.data() + end, part);
            parts[count++] = part;
        }
        pos = end + 1;
    }
    return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

ListDateTime ListNow() {
    const LocalTime now = GetClock().Now();
    return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

long long SpanSeconds(const ListDateTime& from, const ListDateTime& to) {
    return SecondsOf(to) - SecondsOf(from);
}

long long SpanDays(long long seconds) {
    // Whole seconds: the half second never reaches the next day.
    return seconds / kSecondsPerDay;
}

std::string FormatSpan(long long seconds) {
    // Whole days are dropped, e.g. 90061 seconds (1 day, 1 hour, 1 minute, 1 second) reads "01:01"
    // and -3660 reads "-01:01".
    const long long magnitude = std::llabs(seconds) % kSecondsPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld", seconds < 0 ? "-" : "", magnitude / 3600,
                  magnitude % 3600 / 60);
    return text;
}

std::string FormatHourMinute(const ListDateTime& t) {
    // An invalid date-time shows "00:00".
    const ListDateTime shown = IsValid(t) ? t : ListDateTime{1899, 12, 30, 0, 0, 0};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", shown.hour, shown.minute);
    return text;
}

