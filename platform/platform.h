// The seam between the report and the system it runs on.
//
// Every build links the report with exactly one platform file that defines
// these three operations; the build picks that file. The report sees nothing
// of the system but this header.
#ifndef CLOCK12_PLATFORM_PLATFORM_H
#define CLOCK12_PLATFORM_PLATFORM_H

// One reading of the system clock, in local time.
struct TimeOfDay {
  unsigned char hour;        // 0 to 23
  unsigned char minute;      // 0 to 59
  unsigned char second;      // 0 to 59
  unsigned char hundredths;  // 0 to 99; read but not shown
};

// Reads the system clock. The report calls it once per run.
TimeOfDay read_clock();

// Shows one character on the console, at once and in call order. Standard
// output is never used, so redirecting it captures none of the text.
void write_console_char(char character);

// Ends the program with the given return code.
[[noreturn]] void end_program(unsigned char return_code);

#endif
