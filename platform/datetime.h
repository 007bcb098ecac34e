// datetime.h — local date and time with whole-second precision.
//
// A DateTime is a wall-clock reading in the device's local time zone (no zone is
// stored, so adding a day adds 24 hours of wall time, whatever daylight saving does).
// Its one text form, "2024-03-05 07:08:09", is culture-independent and round-trips to
// the second; the parser also reads that form without the time or the seconds, the
// slash forms a server's date file may carry ("2024/03/05", "03/05/2024 07:08:09",
// month first), an optional "T" between date and time, and tolerates surrounding
// white space and a UTF-8 byte-order mark. Anything else is a parse failure.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class DateTime {
public:
    // 0001-01-01 00:00:00.
    DateTime() = default;

    // The current local date and time, truncated to the second.
    static DateTime now();

    // The given calendar reading (month 1-12, day 1-31, hour 0-23); none when it does not exist.
    static std::optional<DateTime> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0);

    // Reads one of the accepted text forms (see above); none when the text is not one.
    static std::optional<DateTime> parse(std::string_view text);

    // "YYYY-MM-DD HH:MM:SS", 24-hour clock, zero-padded.
    std::string toText() const;

    // Moves by whole days (negative goes back); a day is 86400 seconds of wall time.
    DateTime addDays(int64_t days) const { return addSeconds(days * 86400); }
    DateTime addSeconds(int64_t seconds) const;

    // Calendar fields: year 1-9999, month 1-12, day 1-31, hour 0-23, minute and second 0-59.
    int year() const;
    int month() const;
    int day() const;
    int hour() const { return static_cast<int>((seconds_ / 3600) % 24); }
    int minute() const { return static_cast<int>((seconds_ / 60) % 60); }
    int second() const { return static_cast<int>(seconds_ % 60); }

    // Seconds since 0001-01-01 00:00:00 of the same wall clock.
    int64_t secondsSinceStart() const { return seconds_; }

    auto operator<=>(const DateTime&) const = default;

private:
    explicit DateTime(int64_t seconds) : seconds_(seconds) {}
    int64_t seconds_ = 0;
};

// (a - b) in days, with the fraction: 1.5 for 36 hours, -0.25 for a minus six hours.
double totalDaysBetween(const DateTime& a, const DateTime& b);

// (a - b) in whole days, the fraction dropped toward zero: 23 h 59 min gives 0, -25 h gives -1.
int64_t wholeDaysBetween(const DateTime& a, const DateTime& b);

} // namespace plat
