#pragma once
#include <string>

#include "core/text.h"

// Times and amounts as the order lists show them.
//
// A list reads a date-time text "yyyy-mm-dd hh:mm:ss" as six numbers split at blanks, hyphens
// and colons; a missing or non-numeric part is 0. A date that does not exist (an empty text,
// month 0) stands for the zero date 1899-12-30 00:00:00, so its spans are meaningless but
// still computed. Spans are wall-clock differences: no time zone, no daylight saving.
struct ListDateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

ListDateTime ParseListDateTime(const std::string& text);
// The clock in use (core/clock.h), to the second.
ListDateTime ListNow();

// Seconds from `from` to `to`; negative when `to` lies before `from`.
long long SpanSeconds(const ListDateTime& from, const ListDateTime& to);
// Whole days of a span, rounded away from zero by half a second and then truncated.
long long SpanDays(long long seconds);
// "%H:%M" of a span: hours within the day and minutes, whole days dropped; a negative span
// (a time ahead of the clock) gets a leading "-".
std::string FormatSpan(long long seconds);
// "%H:%M" of a date-time.
std::string FormatHourMinute(const ListDateTime& t);

