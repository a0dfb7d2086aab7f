// The times of day that every build of the report is held to: the C++
// report against its fake platform and CLOCK12.COM on an emulated 8086 take
// their cases from this one table, and check every second of the day against
// the same oracle, the C library's strftime.
#ifndef CLOCK12_TESTS_SUPPORT_REPORT_CASES_H
#define CLOCK12_TESTS_SUPPORT_REPORT_CASES_H

#include <cctype>
#include <ctime>
#include <ostream>
#include <string>

struct ReportCase {
  int hour;
  int minute;
  int second;
  int hundredths;  // handed to the report, never shown
  const char* shown;
};

inline void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.hour << ':' << c.minute << ':' << c.second << '.' << c.hundredths
       << " -> " << c.shown;
}

inline constexpr ReportCase report_cases[] = {
    // Midnight and the hour after it show 12 with "am".
    {0, 0, 0, 0, "12:00.00am"},
    {0, 5, 7, 99, "12:05.07am"},
    {0, 59, 59, 1, "12:59.59am"},
    {1, 0, 0, 0, "1:00.00am"},
    // Single-digit minutes and seconds get a zero; the hour never does.
    {9, 5, 7, 50, "9:05.07am"},
    {10, 0, 9, 9, "10:00.09am"},
    {10, 20, 30, 1, "10:20.30am"},
    {11, 59, 59, 99, "11:59.59am"},
    // Noon is 12pm; the afternoon counts again from 1.
    {12, 0, 0, 0, "12:00.00pm"},
    {12, 59, 59, 42, "12:59.59pm"},
    {13, 0, 0, 0, "1:00.00pm"},
    {13, 30, 45, 12, "1:30.45pm"},
    {21, 5, 7, 0, "9:05.07pm"},
    {22, 10, 10, 10, "10:10.10pm"},
    {23, 59, 59, 99, "11:59.59pm"},
};

// An independent rendering of the same form through the C library:
// "%I:%M.%S%p" gives "09:05.07PM", from which the hour's zero is dropped and
// the suffix lowered.
inline std::string shown_by_strftime(int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  char text[32] = {};
  const std::size_t length =
      std::strftime(text, sizeof text, "%I:%M.%S%p", &fields);
  std::string shown(text, length);
  if (shown.front() == '0') {
    shown.erase(0, 1);
  }
  for (char& letter : shown) {
    letter =
        static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }
  return shown;
}

#endif
