// DOS platform: the .COM start-up and the three operations as direct DOS calls.
//
// There is no run-time library and no DOS header. DOS loads the image at
// offset 100h with every segment register on the program's own segment and
// jumps to its first byte, where the linker script places dos_start.
#include "platform/platform.h"
#include "report/decimal_writer.h"

// g++ emits 386 code with 32-bit prefixes, and it addresses the stack through
// ESP, whose upper half DOS leaves undefined: clear it before any compiled
// code runs. Compiled code also assumes a clear direction flag. Naked, so no
// prologue touches the stack first; report_time never returns, so a jump
// will do.
extern "C" [[gnu::naked, gnu::used, gnu::section(".text.start")]] void
dos_start() {
  asm("movzwl %%sp, %%esp\n\t"
      "cld\n\t"
      "jmp %P0"
      :
      : "i"(report_time));
}

TimeOfDay read_clock() {
  // Get System Time: CH hour, CL minute, DH second, DL hundredths.
  unsigned short hour_minute = 0;
  unsigned short second_hundredths = 0;
  asm volatile(
      "movb $0x2c, %%ah\n\t"
      "int $0x21"
      : "=c"(hour_minute), "=d"(second_hundredths)
      :
      : "ax");
  return TimeOfDay{static_cast<unsigned char>(hour_minute >> 8),
                   static_cast<unsigned char>(hour_minute),
                   static_cast<unsigned char>(second_hundredths >> 8),
                   static_cast<unsigned char>(second_hundredths)};
}

void write_console_char(char character) {
  // Fast console output writes to the screen device, not to standard output,
  // and reports no failure. Early DOS handlers pass the character on to the
  // BIOS teletype call without saving BX, so BX is treated as lost.
  asm volatile("int $0x29" : : "a"(character) : "bx", "memory");
}

void end_program(unsigned char return_code) {
  // Terminate with return code: AH 4Ch, AL the code. DOS does not come back.
  asm volatile(
      "movb $0x4c, %%ah\n\t"
      "int $0x21"
      :
      : "a"(return_code));
  __builtin_unreachable();
}
