// The expected text for a second of the day, for end-to-end tests: built
// with printf, apart from the code under test and from the strftime oracle
// of the report's own tests; and how a shown text is judged against the
// texts that a run's seconds allow.
#ifndef CLOCK12_TESTS_SUPPORT_TWELVE_HOUR_H
#define CLOCK12_TESTS_SUPPORT_TWELVE_HOUR_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

inline std::string twelve_hour(int second_of_day) {
  const int hour = second_of_day / 3600;
  const int shown = hour % 12 == 0 ? 12 : hour % 12;
  char text[16];
  static_cast<void>(std::snprintf(text, sizeof text, "%d:%02d.%02d%s", shown,
                                  second_of_day / 60 % 60, second_of_day % 60,
                                  hour < 12 ? "am" : "pm"));
  return text;
}

// A test name for a case that shows `text`, such as "Shows9_05_07pm": stable,
// and readable in ctest's list.
inline std::string shows_name(const std::string& text) {
  std::string name = "Shows";
  for (const char letter : text) {
    name += letter == ':' || letter == '.' ? '_' : letter;
  }
  return name;
}

inline bool one_of(const std::string& text,
                   const std::vector<std::string>& allowed) {
  return std::ranges::find(allowed, text) != allowed.end();
}

// The texts for a failure's message: "a or b".
inline std::string listed(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) {
    all += (all.empty() ? "" : " or ") + text;
  }
  return all;
}

#endif
