/*
 * Checks calendar dates with literal cases: validity, stepping, day numbers, comparison with a
 * tolerance, text, the stored form and the clock. Dates with known fields come from one helper,
 * and another turns a date into text, so a failed check shows a readable date. The case tables are
 * local to their tests and no state passes from one test to the next. The clock test reads the
 * real time, so it checks ranges instead of exact values.
 */
#include "engine/core/date_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/file.h"
#include "text_helpers.h"

using namespace OE;

namespace {

// The small fields are narrowed to Byte unchecked, so wrong values such as month 13 or hour 24
// reach isValid as given; above 255 they would wrap. The year is not narrowed, which allows
// negative years.
DateTime Date(Int y, Int mo, Int d, Int h = 0, Int mi = 0, Int s = 0) {
  DateTime t;
  t.year = y;
  t.month = Byte(mo);
  t.day = Byte(d);
  t.hour = Byte(h);
  t.minute = Byte(mi);
  t.second = Byte(s);
  return t;
}

std::string Text(const DateTime& d) { return S(d.toText(true).data); }

}  // namespace

TEST(DateTime, LeapYearsAndValidity) {
  // 1900 divides by 100 but not by 400 and so has no leap day; 2000 divides by 400 and has one.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2012));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2011));
  struct Case {
    DateTime d;
    Bool valid;
  } cases[] = {
      {Date(2012, 2, 29), true},         {Date(2011, 2, 29), false},
      {Date(2011, 12, 31, 23, 59, 59), true},
      {Date(2011, 4, 31), false},        {Date(2011, 1, 0), false},
      {Date(2011, 0, 1), false},         {Date(2011, 13, 1), false},
      {Date(2011, 1, 1, 24), false},     {Date(2011, 1, 1, 0, 60), false},
      {Date(2011, 1, 1, 0, 0, 60), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.d.isValid(), c.valid) << Text(c.d);
  DateTime z = Date(2011, 1, 1);
  EXPECT_FALSE(z.zero().isValid());
  // The date was just zeroed, so setEarliest has to fill every field and not merely adjust a valid
  // date.
  EXPECT_EQ(Text(z.setEarliest()), "1601-01-02 00:00:00");
}

TEST(DateTime, SteppingCarriesAcrossMonthsLeapDaysAndYears) {
  struct Case {
    DateTime from;
    Bool bySecond;
    const char* expected;
  } cases[] = {
      {Date(2011, 12, 31, 23, 59, 59), true, "2012-01-01 00:00:00"},
      {Date(2011, 3, 5, 7, 8, 59), true, "2011-03-05 07:09:00"},
      {Date(2011, 3, 5, 7, 59, 59), true, "2011-03-05 08:00:00"},
      {Date(2012, 2, 28, 23, 59, 59), true, "2012-02-29 00:00:00"},
      {Date(2012, 2, 28), false, "2012-02-29 00:00:00"},
      {Date(2012, 2, 29), false, "2012-03-01 00:00:00"},
      {Date(2011, 2, 28), false, "2011-03-01 00:00:00"},
      {Date(1900, 2, 28), false, "1900-03-01 00:00:00"},
      {Date(2000, 2, 28), false, "2000-02-29 00:00:00"},
      {Date(2011, 4, 30), false, "2011-05-01 00:00:00"},
      {Date(2011, 1, 30), false, "2011-01-31 00:00:00"},
      {Date(2011, 12, 31), false, "2012-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    // A copy is stepped so that the failure message can still print the starting date.
    DateTime d = c.from;
    if (c.bySecond)
      d.addSecond();
    else
      d.addDay();
    EXPECT_EQ(Text(d), c.expected) << Text(c.from);
  }
}

TEST(DateTime, DayNumbersAreConsecutive) {
  // Day 366 fits a count from zero that begins with a leap year 0: its 366 days take the numbers 0
  // to 365.
  EXPECT_EQ(Date(1, 1, 1).dayNumber(), 366);
  DateTime d = Date(1999, 12, 25);
  // 3000 days from 1999-12-25 end on 2008-03-12, just past the third leap day.
  for (Int i = 0; i < 3000; i++) {  // across the leap years 2000, 2004 and 2008
    DateTime next = d;
    next.addDay();
    // ASSERT ends the test at the first gap; otherwise one fault could be reported thousands of
    // times.
    ASSERT_EQ(next.dayNumber() - d.dayNumber(), 1) << Text(d);
    d = next;
  }
  // 2100 is not a leap year, so these two dates are neighbours.
  EXPECT_EQ(Date(2100, 3, 1).dayNumber() - Date(2100, 2, 28).dayNumber(), 1);
}

TEST(DateTime, Comparisons) {
  EXPECT_EQ(Compare(Date(2011, 3, 5), Date(2012, 1, 1)), -1);
  // The hour decides before minutes and seconds: 01:00:00 is later than 00:59:59.
  EXPECT_EQ(Compare(Date(2011, 3, 5, 1), Date(2011, 3, 5, 0, 59, 59)), 1);
  EXPECT_EQ(Compare(Date(2011, 3, 5, 1, 2, 3), Date(2011, 3, 5, 1, 2, 3)), 0);
  struct Case {
    DateTime a, b;
    Int expected;
  } cases[] = {
      {Date(2011, 3, 5, 10, 0, 2), Date(2011, 3, 5, 10, 0, 0), 0},
      {Date(2011, 3, 5, 10, 0, 3), Date(2011, 3, 5, 10, 0, 0), 1},
      {Date(2011, 3, 5, 10, 0, 0), Date(2011, 3, 5, 10, 0, 3), -1},
      {Date(2011, 12, 31, 23, 59, 59), Date(2012, 1, 1, 0, 0, 1), 0},
      {Date(2011, 12, 31, 23, 59, 58), Date(2012, 1, 1, 0, 0, 1), -1},
      {Date(2012, 3, 1), Date(2012, 2, 29, 23, 59, 58), 0},
  };
  // The third argument is a tolerance in seconds, limit included: 2 seconds apart compares as
  // equal, 3 does not. The gap is real elapsed time, so 23:59:59 to 00:00:01 over New Year counts
  // as 2.
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b, 2), c.expected) << Text(c.a) << " / " << Text(c.b);
}

TEST(DateTime, TextForms) {
  DateTime d = Date(2011, 3, 5, 7, 8, 9);
  EXPECT_EQ(U(d.toText(false)), u"2011-03-05 07:08");
  EXPECT_EQ(U(d.toText(true)), u"2011-03-05 07:08:09");
  // Commas stand in for the colons, which Windows does not allow in file names.
  EXPECT_EQ(U(d.toFileNameText()), u"2011-03-05 07,08,09");
  EXPECT_EQ(U(Date(987, 1, 2, 3, 4, 5).toText(true)), u"987-01-02 03:04:05");
  EXPECT_EQ(U(Date(-44, 3, 15).toText()), u"-44-03-15 00:00");
}

TEST(DateTime, FileFormIsNineBytes) {
  DateTime d = Date(2011, 3, 5, 7, 8, 9);
  File f;
  f.openGrowingMemory(16);
  EXPECT_TRUE(d.save(f));
  ASSERT_EQ(f.size, 9u);
  f.seek(0);
  std::vector<Byte> bytes(9);
  f.get(bytes.data(), 9);
  // Seconds come first and the year last, as four bytes with the low one first: 2011 is 0x7DB,
  // hence DB 07 00 00. Changing this order would make saved dates unreadable.
  EXPECT_EQ(bytes, (std::vector<Byte>{9, 8, 7, 5, 3, 0xDB, 0x07, 0, 0}));
  f.seek(0);
  DateTime back;
  EXPECT_TRUE(back.load(f));
  EXPECT_EQ(Compare(back, d), 0);
  // A cut form: every field before the year may arrive, the load still fails.
  for (Int cut = 0; cut < 9; cut++) {
    File part;
    part.openMemory(bytes.data(), cut);
    DateTime t;
    EXPECT_FALSE(t.load(part)) << cut;
  }
}

TEST(DateTime, ClockGivesAValidDate) {
  DateTime now;
  now.setNowUTC();
  EXPECT_TRUE(now.isValid());
  EXPECT_GE(now.year, 2020);
  DateTime local = now;
  local.toLocal();
  EXPECT_TRUE(local.isValid());
  EXPECT_EQ(Compare(local, now, 15 * 3600), 0);  // time zones lie within 15 hours of UTC
  // No date (zero) stays none in local time.
  DateTime none;
  none.zero();
  none.toLocal();
  EXPECT_EQ(Compare(none, DateTime().zero()), 0) << NarrowStr(none.toText(true).data).data;
}
