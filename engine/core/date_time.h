#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct File;

// Days per month and days before the month in a common year, indexed 1 to 12.
inline constexpr Int DaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct MonthStarts {
  Int days[13] = {};
  constexpr MonthStarts() {
    for (Int m = 2; m <= 12; m++) days[m] = days[m - 1] + DaysInMonth[m - 1];
  }
  constexpr Int operator[](Int m) const { return days[m]; }
};
inline constexpr MonthStarts DaysBeforeMonth;

Bool IsLeapYear(Int year);  // Gregorian rule

// A calendar time stamp with a resolution of one second (Gregorian, proleptic). In memory the
// five byte fields are followed by three padding bytes and the year: 12 bytes.
struct DateTime {
  Byte second = 0;  // 0-59
  Byte minute = 0;  // 0-59
  Byte hour = 0;    // 0-23
  Byte day = 0;     // 1 to the length of the month
  Byte month = 0;   // 1-12
  Int year = 0;

  DateTime& zero();
  DateTime& setNowUTC();    // the system clock in UTC, fractions of a second dropped
  DateTime& toLocal();      // from UTC to local time; an invalid date is left as it is
  DateTime& fromUnixTime(Long seconds);  // seconds since 1970-01-01 UTC; zero when out of range
  Long toUnixTime() const;                // this time taken as UTC, in those seconds
  DateTime& setEarliest();  // 1601-01-02 00:00:00
  Bool isValid() const;
  Int dayNumber() const;    // consecutive dates differ by one; only differences matter
  DateTime& addSecond();
  DateTime& addDay();
  Str toText(Bool seconds = false) const;  // YYYY-MM-DD HH:MM[:SS]
  Str toFileNameText() const;              // YYYY-MM-DD HH,MM,SS

  // The file form: second, minute, hour, day, month (one byte each), then the year as a
  // 32-bit little-endian integer: 9 bytes. Both return the result of the year's transfer.
  Bool save(File& f) const;
  Bool load(File& f);
};

static_assert(sizeof(DateTime) == 12, "a date lies in records as 12 bytes");

// -1, 0 or +1 by year, month, day, hour, minute and second.
Int Compare(const DateTime& a, const DateTime& b);
// -1, 0 or +1 by the difference in seconds; equal within tolerance seconds either way.
Int Compare(const DateTime& a, const DateTime& b, Int tolerance);

}  // namespace OE
