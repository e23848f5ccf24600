#include "qw/edit/todays_date.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(TodaysDate, DayMonthNameAndYear) {
    EXPECT_EQ(date_text_at(1772539200, 0), "3 March 2026");  // 2026-03-03 12:00 UTC
    // The local date decides: half past eleven on New Year's Eve is already January east of UTC.
    EXPECT_EQ(date_text_at(1767223800, 0), "31 December 2025");
    EXPECT_EQ(date_text_at(1767223800, 3600), "1 January 2026");
    EXPECT_EQ(date_text_at(0, 0), "1 January 1970");
}

}  // namespace
}  // namespace qw
