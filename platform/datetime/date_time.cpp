/*
 * Implements the calendar arithmetic and text handling of DateTime, which stores only a count of
 * seconds since the start of year 1. daysFromCivil and civilFromDays convert between dates and day
 * numbers and must stay exact inverses. Both now() and parse() build their result through
 * fromParts, which checks the ranges, while year(), month() and day() work the date out again from
 * the count. parse() trims the text, splits it into numbers and separators, and matches that shape
 * against the accepted forms.
 */
#include "platform/datetime.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace plat {

namespace {

constexpr int64_t secondsPerDay = 86400;

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must already be 1 to 12, since it indexes the table.
int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Days from 0001-01-01 in the proleptic Gregorian calendar (after H. Hinnant's
// days_from_civil, shifted so day 0 is the first of January of year 1).
int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so a leap day falls at the end of its year and January and
    // February belong to the year before.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Months from March on follow a pattern of 153 days per five months. April is index 1: (153 +
    // 2) / 5 = 31 days after 1 March.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The sum counts from 0000-03-01; the two constants move the origin by 306 days. For
    // 0001-01-01 dayOfEra is 306, so the result is 0.
    return era * 146097 + dayOfEra - 719468 + 719162;
}

struct Civil {
    int year, month, day;
};

Civil civilFromDays(int64_t days) {
    // Undoes the shift above: day 0 becomes 306, which gives mp 10, so January, day 1, year 0 + 1.
    const int64_t z = days - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // The terms take out the leap days before dividing by 365. The last one matters for day 146096
    // alone, the 29 February closing a 400-year era, which would otherwise land in year 400
    // instead of 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// The text split into runs of digits and the single separators between them.
struct Tokens {
    std::vector<int> numbers;
    // Widths are kept because parse() tells a year from a month by its four digits. "2024-03-05
    // 07:08" gives widths 4, 2, 2, 2, 2 and separators "-- :".
    std::vector<int> digitCounts;
    std::string separators; // separators[i] follows numbers[i]
};

bool tokenize(std::string_view text, Tokens& out) {
    size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        int value = 0;
        int count = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Four digits at most also keeps value from overflowing on a long run of digits.
            if (++count > 4) {
                return false;
            }
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        out.numbers.push_back(value);
        out.digitCounts.push_back(count);
        if (i < text.size()) {
            const char separator = text[i++];
            if (i == text.size()) {
                return false; // a separator must be followed by a number
            }
            out.separators.push_back(separator);
        }
    }
    return !out.numbers.empty();
}

std::string_view trim(std::string_view text) {
    // The byte-order mark goes first because isspace would not accept it, and white space may
    // follow it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

DateTime DateTime::now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0. A leap second of 60 is folded to 59, since
    // fromParts would return none for it and the result is dereferenced unchecked.
    return *fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec == 60 ? 59 : local.tm_sec);
}

std::optional<DateTime> DateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    // The month tests stand before daysInMonth so that short-circuiting keeps a bad month away
    // from its table.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    return DateTime(daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second);
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
    Tokens tokens;
    if (!tokenize(trim(text), tokens)) {
        return std::nullopt;
    }
    const auto& n = tokens.numbers;
    const auto& digits = tokens.digitCounts;
    const std::string& sep = tokens.separators;
    // There is one separator fewer than numbers, so three numbers guarantee that sep[0] and sep[1]
    // exist.
    if (n.size() < 3 || n.size() > 6) {
        return std::nullopt;
    }
    // The date: year first with "-" or "/", or month/day/year with "/".
    int year, month, day;
    if (sep[0] != sep[1] || (sep[0] != '-' && sep[0] != '/')) {
        return std::nullopt;
    }
    if (digits[0] == 4) {
        year = n[0], month = n[1], day = n[2];
        if (digits[1] > 2 || digits[2] > 2) {
            return std::nullopt;
        }
    } else if (sep[0] == '/' && digits[2] == 4 && digits[0] <= 2 && digits[1] <= 2) {
        // Month first: "03/05/2024" is 5 March. A two-digit year such as "24-03-05" matches
        // neither form.
        month = n[0], day = n[1], year = n[2];
    } else {
        return std::nullopt;
    }
    // The time: hours and minutes, optionally seconds, after one space or a "T".
    int hour = 0, minute = 0, second = 0;
    if (n.size() > 3) {
        // Four numbers would be an hour without minutes and are refused; testing that first also
        // guarantees that sep[3] exists.
        if (n.size() < 5 || (sep[2] != ' ' && sep[2] != 'T') || sep[3] != ':' ||
            (n.size() == 6 && sep[4] != ':')) {
            return std::nullopt;
        }
        for (size_t i = 3; i < n.size(); ++i) {
            if (digits[i] > 2) {
                return std::nullopt;
            }
        }
        hour = n[3];
        minute = n[4];
        second = n.size() == 6 ? n[5] : 0;
    }
    // Only the shape has been checked so far; a date such as 30 February is turned down here.
    return fromParts(year, month, day, hour, minute, second);
}

std::string DateTime::toText() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year(), month(), day(), hour(),
                  minute(), second());
    return buffer;
}

DateTime DateTime::addSeconds(int64_t seconds) const {
    // Readings before year 1 have no calendar form; they stop at the start.
    const int64_t moved = seconds_ + seconds;
    // Keeps seconds_ from going negative, which the divisions and remainders behind the calendar
    // fields rely on.
    return DateTime(moved < 0 ? 0 : moved);
}

int DateTime::year() const {
    return civilFromDays(seconds_ / secondsPerDay).year;
}
int DateTime::month() const {
    return civilFromDays(seconds_ / secondsPerDay).month;
}
int DateTime::day() const {
    return civilFromDays(seconds_ / secondsPerDay).day;
}

double totalDaysBetween(const DateTime& a, const DateTime& b) {
    // The cast comes before the division, which would otherwise drop the fraction: 129600 seconds
    // give 1.5.
    return static_cast<double>(a.secondsSinceStart() - b.secondsSinceStart()) / secondsPerDay;
}

int64_t wholeDaysBetween(const DateTime& a, const DateTime& b) {
    // C++ integer division truncates toward zero, so -90000 / 86400 is -1, not -2.
    return (a.secondsSinceStart() - b.secondsSinceStart()) / secondsPerDay;
}

} // namespace plat
