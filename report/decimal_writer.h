// The time report and its decimal writer: the whole program above the
// platform seam. Nothing here includes a system header, so the same code
// builds with no C library for Linux and Windows, and on the system's for the
// portable program and the tests. DOS has a program of its own,
// platform/dos.asm, with the same names and steps: no compiler that Debian
// packages makes 8086 code from C++.
#ifndef CLOCK12_REPORT_DECIMAL_WRITER_H
#define CLOCK12_REPORT_DECIMAL_WRITER_H

// Scratch room for the digits of one number, built least significant first.
// Three places hold any 8-bit value.
const int digit_buffer_size = 3;
extern char digit_buffer[digit_buffer_size];

// Writes value to the console in decimal, most significant digit first, with
// no leading zero or blank: 0 gives "0", 255 gives "255". The digits are built
// upward from scratch, which is moved back before the call returns, so one
// scratch position serves any number of calls.
void write_decimal(unsigned char value, char*& scratch);

// The program's entry and main line: reads the clock once, writes the time as
// "9:05.07pm" with no line end, and ends the program with return code 0.
[[noreturn]] void report_time();

#endif
