// Windows platform: local time, the console itself (CONOUT$) rather than
// standard output, and an entry point of its own: no C run-time, only
// kernel32.
#include <windows.h>

#include "platform/platform.h"
#include "report/decimal_writer.h"

namespace {

// Opened at the first character; a failed open ends the program.
HANDLE console = nullptr;

void append(char* line, DWORD& length, DWORD capacity, const char* text) {
  while (*text != '\0' && length < capacity) {
    line[length++] = *text++;
  }
}

// A console program may still have no console (detached, or started by a
// service), and a console write can fail. Saying so and failing beats a
// silent success that showed nothing.
[[noreturn]] void fail_console(const char* reason) {
  char line[640];
  DWORD length = 0;
  append(line, length, sizeof line, "clock12: cannot write to the console: ");
  append(line, length, sizeof line, reason);
  append(line, length, sizeof line, "\r\n");
  // Should standard error be gone as well, nothing is left to tell, and the
  // return code still says it failed.
  DWORD written = 0;
  const BOOL reported = WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, length,
                                  &written, nullptr);
  static_cast<void>(reported);
  ExitProcess(1);
}

// The system's own words for the error.
[[noreturn]] void fail_console(DWORD error) {
  char reason[512];
  DWORD reason_length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reason, sizeof reason, nullptr);
  // System messages end in a line break, and our line has its own.
  while (reason_length > 0 && (reason[reason_length - 1] == '\r' ||
                               reason[reason_length - 1] == '\n' ||
                               reason[reason_length - 1] == ' ')) {
    --reason_length;
  }
  reason[reason_length] = '\0';
  if (reason_length == 0) {
    // No text for it on this system: its number, as "error 1234".
    char digits[16];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + error % 10);
      error /= 10;
    } while (error != 0);
    const char prefix[] = "error ";
    for (const char letter : prefix) {
      reason[reason_length++] = letter;
    }
    --reason_length;  // over the prefix's zero byte
    while (count > 0) {
      reason[reason_length++] = digits[--count];
    }
    reason[reason_length] = '\0';
  }
  fail_console(reason);
}

void open_console() {
  // The screen buffer is documented to want read and write access together.
  console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The system says only "Invalid handle" when there is no console to
    // open at all (detached, or started by a service); GetConsoleCP fails
    // exactly then.
    if (GetConsoleCP() == 0) {
      fail_console("no console");
    }
    fail_console(error);
  }
}

}  // namespace

TimeOfDay read_clock() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return TimeOfDay{static_cast<unsigned char>(now.wHour),
                   static_cast<unsigned char>(now.wMinute),
                   static_cast<unsigned char>(now.wSecond),
                   static_cast<unsigned char>(now.wMilliseconds / 10)};
}

void write_console_char(char character) {
  if (console == nullptr) {
    open_console();
  }
  DWORD written = 0;
  if (WriteFile(console, &character, 1, &written, nullptr) == FALSE) {
    fail_console(GetLastError());
  }
  if (written != 1) {
    fail_console(ERROR_WRITE_FAULT);
  }
}

void end_program(unsigned char return_code) { ExitProcess(return_code); }

// The process starts here, as the linker names a console program's entry:
// with no C run-time there is no main, no argument parsing and nothing to
// set up. On 32-bit Windows the stack may be only 4-aligned at this point.
extern "C" __attribute__((force_align_arg_pointer)) DWORD mainCRTStartup() {
  report_time();
}
