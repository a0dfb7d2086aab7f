// The time report: one clock reading written to the console in 12-hour form.
#include "platform/platform.h"
#include "report/decimal_writer.h"

namespace {

// Holds the second from the clock reading until it is written.
unsigned char saved_second = 0;

const char am_suffix[] = "am";
const char pm_suffix[] = "pm";

}  // namespace

void report_time() {
  // Where write_decimal builds its digits; every call hands it back
  // unchanged, so it is set once.
  char* scratch = digit_buffer;

  // All of the text comes from this one reading, so the fields cannot tear
  // across a change of minute or hour.
  const TimeOfDay now = read_clock();
  const unsigned char hour = now.hour;
  const unsigned char minute = now.minute;
  saved_second = now.second;

  // 0 is shown as 12am, 12 as 12pm, 13 to 23 as 1pm to 11pm.
  const char* suffix = am_suffix;
  unsigned char shown_hour = hour;
  if (hour >= 12) {
    suffix = pm_suffix;
    shown_hour = static_cast<unsigned char>(hour - 12);
  }
  if (shown_hour == 0) {
    shown_hour = 12;
  }

  write_decimal(shown_hour, scratch);
  write_console_char(':');
  if (minute <= 9) {
    write_console_char('0');
  }
  write_decimal(minute, scratch);
  write_console_char('.');
  const unsigned char second = saved_second;
  if (second <= 9) {
    write_console_char('0');
  }
  write_decimal(second, scratch);
  for (const char* letter = suffix; *letter != '\0'; ++letter) {
    write_console_char(*letter);
  }

  end_program(0);
}
