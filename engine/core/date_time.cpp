/*
 * Calendar arithmetic on a field-by-field time stamp. Conversions to and from Unix seconds pass
 * through the C library's struct tm, translated by FromTm and ToTm, while validity, stepping and
 * comparison work on the fields themselves with the month tables. The two text forms share Format,
 * and the stream form moves the fields separately from the padding, so save and load must keep the
 * same order.
 */
#include "engine/core/date_time.h"

#include <time.h>

#include "engine/core/file.h"
#include "engine/core/number_text.h"

namespace OE {

namespace {

Int MonthLength(Int month, Int year) {
  if (month == 2) return IsLeapYear(year) ? 29 : 28;
  if (month >= 1 && month <= 12) return DaysInMonth[month];
  return -1;
}

Int Cmp(Long a, Long b) { return a < b ? -1 : a > b ? 1 : 0; }

void FromTm(DateTime& d, const struct tm& t) {
  // struct tm may count a leap second as 60; the field's range ends at 59.
  d.second = Byte(t.tm_sec > 59 ? 59 : t.tm_sec);
  d.minute = Byte(t.tm_min);
  d.hour = Byte(t.tm_hour);
  d.day = Byte(t.tm_mday);
  d.month = Byte(t.tm_mon + 1);
  d.year = Int(Long(t.tm_year) + 1900);
}

struct tm ToTm(const DateTime& d) {
  struct tm t = {};
  t.tm_sec = d.second;
  t.tm_min = d.minute;
  t.tm_hour = d.hour;
  t.tm_mday = d.day;
  t.tm_mon = d.month - 1;
  t.tm_year = int(Long(d.year) - 1900);
  return t;
}

// YYYY-MM-DD HH<sep>MM[<sep>SS]
Str Format(const DateTime& d, Char sep, Bool seconds) {
  Char temp[NUMBER_TEXT_SIZE];
  Str s(FormatInt(d.year, temp));
  s += Char('-');
  s += FormatInt(d.month, temp, 2);
  s += Char('-');
  s += FormatInt(d.day, temp, 2);
  s += Char(' ');
  s += FormatInt(d.hour, temp, 2);
  s += sep;
  s += FormatInt(d.minute, temp, 2);
  if (seconds) {
    s += sep;
    s += FormatInt(d.second, temp, 2);
  }
  return s;
}

}  // namespace

Bool IsLeapYear(Int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

DateTime& DateTime::zero() {
  second = minute = hour = day = month = 0;
  year = 0;
  return *this;
}

DateTime& DateTime::setNowUTC() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm t;
  time_t secs = now.tv_sec;
  if (gmtime_r(&secs, &t)) FromTm(*this, t);
  return *this;
}

DateTime& DateTime::toLocal() {
  // A date that is none (zero, say: a folder the server keeps no time for) stays as it is.
  if (!isValid()) return *this;
  // timegm reports failure as -1, so that value is not converted.
  time_t secs = time_t(toUnixTime());
  struct tm local;
  if (secs != time_t(-1) && localtime_r(&secs, &local)) FromTm(*this, local);
  return *this;
}

DateTime& DateTime::fromUnixTime(Long seconds) {
  zero();
  time_t secs = time_t(seconds);
  struct tm t;
  // When gmtime_r fails because the year does not fit, the zero date set above remains.
  if (gmtime_r(&secs, &t)) FromTm(*this, t);
  return *this;
}

Long DateTime::toUnixTime() const {
  struct tm t = ToTm(*this);
  return Long(timegm(&t));
}

DateTime& DateTime::setEarliest() {
  second = minute = hour = 0;
  day = 2;
  month = 1;
  year = 1601;
  return *this;
}

Bool DateTime::isValid() const {
  if (second > 59 || minute > 59 || hour > 23 || month < 1 || month > 12 || day < 1) return false;
  return day <= MonthLength(month, year);
}

// Adds the days of the years before this one, of the months before this one, and the day. (y + 3)
// / 4 counts every fourth year, and the next two terms take back three days per 400 years and one
// per remaining century. The leap day of the year itself counts from March on: 2024-02-29 gives
// 739310 and 2024-03-01 gives 739311.
Int DateTime::dayNumber() const {
  Long y = year;
  Int m = month < 1 ? 1 : month > 12 ? 12 : month;
  Long leapAdd = IsLeapYear(year) && m >= 3 ? 1 : 0;
  Long n = 365 * y + (y + 3) / 4 - 3 * ((y - 1) / 400) - ((y - 1) % 400) / 100 + DaysBeforeMonth[m] +
           day + leapAdd - 1;
  return Int(n);
}

DateTime& DateTime::addSecond() {
  if (++second >= 60) {
    second = 0;
    if (++minute >= 60) {
      minute = 0;
      if (++hour >= 24) {
        hour = 0;
        addDay();
      }
    }
  }
  return *this;
}

DateTime& DateTime::addDay() {
  day++;
  // Every month has 28 days, so the length matters just for later ones: 2023-02-29 becomes 03-01,
  // while 2024-02-29 stays.
  if (day <= 28) return *this;
  if (day > MonthLength(month, year)) {
    day = 1;
    if (++month > 12) {
      month = 1;
      year++;
    }
  }
  return *this;
}

Str DateTime::toText(Bool seconds) const { return Format(*this, ':', seconds); }

Str DateTime::toFileNameText() const { return Format(*this, ',', true); }

Bool DateTime::save(File& f) const {
  Byte bytes[5] = {second, minute, hour, day, month};
  f.put(bytes, 5);
  return f.put(&year, 4);
}

Bool DateTime::load(File& f) {
  Byte bytes[5];
  // A short stream leaves zeros here, since getUpTo clears what it cannot read.
  f.getUpTo(bytes, 5);
  second = bytes[0];
  minute = bytes[1];
  hour = bytes[2];
  day = bytes[3];
  month = bytes[4];
  return f.get(&year, 4);
}

Int Compare(const DateTime& a, const DateTime& b) {
  if (Int c = Cmp(a.year, b.year)) return c;
  if (Int c = Cmp(a.month, b.month)) return c;
  if (Int c = Cmp(a.day, b.day)) return c;
  if (Int c = Cmp(a.hour, b.hour)) return c;
  if (Int c = Cmp(a.minute, b.minute)) return c;
  return Cmp(a.second, b.second);
}

Int Compare(const DateTime& a, const DateTime& b, Int tolerance) {
  // Formed in 64 bits: at 86400 seconds a day, the difference passes the 32-bit range after about
  // 68 years.
  Long diff = (Long(a.dayNumber()) - b.dayNumber()) * 86400 +
              (a.second + 60 * (a.minute + 60 * a.hour)) - (b.second + 60 * (b.minute + 60 * b.hour));
  if (diff < -Long(tolerance)) return -1;
  if (diff > Long(tolerance)) return 1;
  return 0;
}

}  // namespace OE
