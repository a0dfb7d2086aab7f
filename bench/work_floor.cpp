// The floor of clock12's own work, for the benchmark: what any program that
// shows the time from a zone file on the terminal must do, with bare system
// calls and no C library, built and linked as clock12 is (x86-64, the
// machine the benchmark runs on). It opens and reads the zone file (its
// first argument, or /etc/localtime), reads the clock, opens /dev/tty and
// makes ten one-byte writes to it, and ends: two LOAD segments, its code
// and its zero-initialised room for the file.
#include <asm/unistd.h>
#include <linux/fcntl.h>
#include <linux/time_types.h>

extern "C" [[noreturn]] __attribute__((used)) void clock12_start(long* stack);

#include "platform/linux/x86_64.h"

namespace {

// More than the largest zone file the benchmark reads, so that one read
// takes it whole.
unsigned char zone_bytes[64UL << 10U];

template <typename Pointer>
long word(Pointer* pointer) {
  return reinterpret_cast<long>(pointer);
}

// A failed step ends the run with 1, which the benchmark refuses to time.
[[noreturn]] void end(long code) {
  for (;;) {
    static_cast<void>(machine::call(__NR_exit_group, code));
  }
}

}  // namespace

void clock12_start(long* stack) {
  char** const arguments = reinterpret_cast<char**>(stack + 1);
  const char* const zone = *stack > 1 ? arguments[1] : "/etc/localtime";
  const long file =
      machine::call(__NR_openat, AT_FDCWD, word(zone), O_RDONLY | O_CLOEXEC);
  if (file < 0 || machine::call(__NR_read, file, word(zone_bytes),
                                sizeof zone_bytes) <= 0) {
    end(1);
  }
  __kernel_timespec now{};
  if (machine::call(__NR_clock_gettime, 0, word(&now)) != 0) {
    end(1);
  }
  const long terminal = machine::call(__NR_openat, AT_FDCWD, word("/dev/tty"),
                                      O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    end(1);
  }
  const char text[] = "0123456789";
  for (int k = 0; k < 10; ++k) {
    if (machine::call(__NR_write, terminal, word(text + k), 1) != 1) {
      end(1);
    }
  }
  end(0);
}
