/*
 * Checks plat::DateTime: its text form, the forms its parser accepts and refuses, and its day
 * arithmetic. Values are built from calendar parts by a small helper and compared with what
 * parsing or adding days gives. The last cases compare two ways of measuring the days between
 * dates, one whole and one fractional.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace {

// Parts that form no real date are recorded as a failure, and a default value is returned so that
// the empty optional is not dereferenced.
plat::DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    auto value = plat::DateTime::fromParts(y, mo, d, h, mi, s);
    EXPECT_TRUE(value.has_value());
    return value.value_or(plat::DateTime{});
}

TEST(DateTime, TextFormRoundTrips) {
    const plat::DateTime cases[] = {
        at(2024, 3, 5, 7, 8, 9),   at(1, 1, 1),    at(9999, 12, 31, 23, 59, 59),
        at(2024, 2, 29, 12, 0, 0), at(1970, 1, 1), at(2000, 2, 29, 0, 0, 1),
    };
    for (const auto& value : cases) {
        const auto back = plat::DateTime::parse(value.toText());
        ASSERT_TRUE(back.has_value()) << value.toText();
        EXPECT_EQ(*back, value) << value.toText();
    }
    EXPECT_EQ(at(2024, 3, 5, 7, 8, 9).toText(), "2024-03-05 07:08:09");
    // The text stops at seconds, so this comparison holds only if now() carries no fraction of a
    // second.
    const plat::DateTime now = plat::DateTime::now();
    EXPECT_EQ(plat::DateTime::parse(now.toText()), now);
}

TEST(DateTime, ParserReadsTheAcceptedForms) {
    // With slashes and the year last, the month comes first: 3/5/2024 is 5 March. Blanks and line
    // ends around the text are ignored, as is a leading byte order mark. That mark is a separate
    // literal because a hex escape takes in all hex digits after it and would swallow "2024".
    const std::pair<const char*, plat::DateTime> cases[] = {
        {"2024-03-05 07:08:09", at(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05", at(2024, 3, 5)},
        {"2024-3-5 7:08", at(2024, 3, 5, 7, 8)},
        {"2024/03/05", at(2024, 3, 5)},
        {"2024/03/05 23:59:59", at(2024, 3, 5, 23, 59, 59)},
        {"03/05/2024 07:08:09", at(2024, 3, 5, 7, 8, 9)},
        {"3/5/2024", at(2024, 3, 5)},
        {"2024-03-05T07:08:09", at(2024, 3, 5, 7, 8, 9)},
        {"  2024-03-05\r\n", at(2024, 3, 5)},
        {"\xEF\xBB\xBF"
         "2024-03-05 07:08:09\n",
         at(2024, 3, 5, 7, 8, 9)},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = plat::DateTime::parse(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
}

// The whole text has to match, so anything before or after a date is refused. Other rows fail on
// the calendar (2023 has no 29 February), on mixed separators, on an hour without minutes, or on a
// year outside four digits. "13/05/2024" shows that the day is not tried first.
TEST(DateTime, ParserRefusesEverythingElse) {
    for (const char* text : {"",
                             "   ",
                             "2024",
                             "2024-03",
                             "2024-13-01",
                             "2023-02-29",
                             "2024-04-31",
                             "2024-03-05 24:00:00",
                             "2024-03-05 07:60",
                             "2024-03-05 07:08:60",
                             "2024-03/05",
                             "05.03.2024",
                             "2024-03-05 07",
                             "2024-03-05 07:08:09:10",
                             "2024-03-05x",
                             "x2024-03-05",
                             "0000-01-01",
                             "12024-01-01",
                             "20240305",
                             "13/05/2024",
                             "2024-03-05  07:08",
                             "-2024-03-05",
                             "2024-03-05 07:08 PM"}) {
        EXPECT_FALSE(plat::DateTime::parse(text).has_value()) << '"' << text << '"';
    }
}

TEST(DateTime, DayArithmetic) {
    // 2024 is a leap year, so two days on is 1 March. Going back, 365 days reach 28 February 2023
    // and the 366th reaches the 27th.
    const plat::DateTime base = at(2024, 2, 28, 12, 0, 0);
    EXPECT_EQ(base.addDays(1), at(2024, 2, 29, 12, 0, 0));
    EXPECT_EQ(base.addDays(2), at(2024, 3, 1, 12, 0, 0));
    EXPECT_EQ(base.addDays(-366), at(2023, 2, 27, 12, 0, 0));
    EXPECT_EQ(at(2023, 12, 31, 23, 59, 59).addSeconds(1), at(2024, 1, 1));
    // The default value is the lower limit: a day taken from it leaves it unchanged.
    EXPECT_EQ(plat::DateTime{}.addDays(-1), plat::DateTime{});

    struct Case {
        plat::DateTime a, b;
        int64_t whole;
        double total;
    };
    // Whole days are cut towards zero, not rounded down: -25 hours give -1 and a single second
    // back gives 0. The fractional result keeps the sign and the rest, so 36 hours give 1.5.
    const Case cases[] = {
        {at(2024, 3, 6, 12), at(2024, 3, 5, 0), 1, 1.5},
        {at(2024, 3, 5, 23, 59, 59), at(2024, 3, 5), 0, 86399.0 / 86400},
        {at(2024, 3, 4, 23), at(2024, 3, 6, 0), -1, -25.0 / 24},
        {at(2024, 3, 5, 7, 8, 8), at(2024, 3, 5, 7, 8, 9), 0, -1.0 / 86400},
        {at(2025, 3, 5), at(2024, 3, 5), 365, 365},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::wholeDaysBetween(c.a, c.b), c.whole) << c.a.toText() << " - " << c.b.toText();
        EXPECT_DOUBLE_EQ(plat::totalDaysBetween(c.a, c.b), c.total) << c.a.toText() << " - " << c.b.toText();
    }
    EXPECT_LT(at(2024, 3, 5, 7, 8, 8), at(2024, 3, 5, 7, 8, 9));
}

} // namespace
