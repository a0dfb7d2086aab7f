// Decimal output for the report: numbers reach the console only through here.
#include "report/decimal_writer.h"

#include "platform/platform.h"

// Zero at the start, as every static is. Never cleared after that: a call
// reads back only the places it has just written.
char digit_buffer[digit_buffer_size];

void write_decimal(unsigned char value, char*& scratch) {
  // Division yields the low digit first, so the digits are stacked up from
  // the scratch position and then popped off, high digit first. The position
  // is walked in a local so that it can stay in a register across the console
  // calls; it is back where it started when it is handed back.
  char* position = scratch;
  unsigned char count = 0;
  do {
    *position++ = static_cast<char>('0' + value % 10);
    value = static_cast<unsigned char>(value / 10);
    ++count;
  } while (value != 0);

  // At least one digit was built, so the count starts above zero.
  do {
    write_console_char(*--position);
  } while (--count != 0);
  scratch = position;
}
