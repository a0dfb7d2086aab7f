// Measures clock12 as shipped against the floor of starting a process (a
// static program that only ends, with no C library, as clock12 has none),
// an empty program linked statically against glibc for reference, and date
// and busybox date, side by side in one run, and prints tables: those
// figures against the goals; clock12's start-up against the floor of its
// own work (a program that does only the system calls clock12 must),
// with each one's page faults; and the size of every program built here.
//
//   clock12_bench [--runs N]
//
// Instructions are counted with valgrind's callgrind, which repeats exactly
// on a busy machine. Wall time is the median of many interleaved runs, each
// on the same pseudo-terminal, which every program gets as its controlling
// terminal and its standard streams.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace {

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // put before the benchmark's own
  bool built_here = false;               // ours: its stripped size is reported
  long long instructions = 0;
  std::vector<double> wall_microseconds;
  std::vector<double> page_faults;  // the child's ru_minflt, a run each
  long long stripped_bytes = -1;
};

long long count_instructions(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment) {
  ChildSpec spec;
  spec.environment = environment;
  spec.argv = {"valgrind", "--tool=callgrind",
               "--callgrind-out-file=/dev/null"};
  spec.argv.insert(spec.argv.end(), argv.begin(), argv.end());
  spec.timeout = std::chrono::seconds(120);
  const ChildResult run = run_child(spec);
  static const std::regex collected("Collected : ([0-9]+)");
  std::smatch found;
  if (run.exit_code != 0 ||
      !std::regex_search(run.standard_error, found, collected)) {
    throw std::runtime_error("callgrind failed for " + argv[0] + ":\n" +
                             run.standard_error);
  }
  return std::stoll(found[1]);
}

// One run: its wall time, and the page faults the child took.
struct Run {
  double microseconds;
  long page_faults;
};

// One pseudo-terminal for every timed run, so that opening one is not timed.
class Terminal {
 public:
  Terminal() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    slave_name_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Terminal() {
    close(master_);
    close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // From spawn to reaped, in microseconds, and the child's minor page
  // faults (a program of its own, so that no copy of the benchmark's memory
  // is counted). posix_spawn starts the child
  // without copying the benchmark's memory, which fork would do for every
  // run, adding its cost to every program alike. In a new session, the
  // terminal that the child opens first becomes its controlling terminal.
  Run time_run(const std::vector<char*>& argv,
               const std::vector<char*>& envp) const {
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
    if (posix_spawnattr_init(&attributes) != 0 ||
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) != 0 ||
        posix_spawn_file_actions_init(&actions) != 0 ||
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                         slave_name_.c_str(), O_RDWR, 0) != 0 ||
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO,
                                         STDOUT_FILENO) != 0 ||
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO,
                                         STDERR_FILENO) != 0) {
      throw std::runtime_error("posix_spawn set-up failed");
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes,
                                    argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
      throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    char drain[4096];
    while (read(master_, drain, sizeof drain) > 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error(std::string("timed run failed: ") + argv[0]);
    }
    return Run{std::chrono::duration<double, std::micro>(end - start).count(),
               usage.ru_minflt};
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

void count(std::vector<Program>& programs) {
  for (Program& program : programs) {
    program.instructions =
        count_instructions(program.argv, program.environment);
  }
}

// Times the programs round-robin, starting each round with the next program
// so that none always runs on a cache warmed by another.
void time_interleaved(std::vector<Program>& programs, int runs) {
  Terminal terminal;
  std::vector<std::vector<char*>> argvs;
  std::vector<std::vector<std::string>> environments;
  std::vector<std::vector<char*>> envps;
  argvs.reserve(programs.size());
  environments.reserve(programs.size());
  envps.reserve(programs.size());
  for (Program& program : programs) {
    argvs.push_back(pointers_to(program.argv));
    // The program's own settings first, where getenv finds them first.
    std::vector<std::string>& environment =
        environments.emplace_back(program.environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      environment.emplace_back(*entry);
    }
    envps.push_back(pointers_to(environment));
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    terminal.time_run(argvs[i], envps[i]);  // warm the page cache
  }
  for (int round = 0; round < runs; ++round) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t i =
          (k + static_cast<std::size_t>(round)) % programs.size();
      const Run run = terminal.time_run(argvs[i], envps[i]);
      programs[i].wall_microseconds.push_back(run.microseconds);
      programs[i].page_faults.push_back(static_cast<double>(run.page_faults));
    }
  }
}

std::string with_commas(long long value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string grouped;
  if (value < 0) {
    grouped.push_back('-');
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      grouped.push_back(',');
    }
    grouped.push_back(digits[i]);
  }
  return grouped;
}

// The file's size in bytes, or -1 when it was not built.
long long size_of(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) {
    return -1;
  }
  return info.st_size;
}

std::string file_size(long long size) {
  return size < 0 ? "not built" : with_commas(size) + " bytes";
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

Program program(std::string name, std::vector<std::string> argv,
                bool built_here, std::vector<std::string> environment = {}) {
  Program result;
  result.name = std::move(name);
  result.argv = std::move(argv);
  result.environment = std::move(environment);
  result.built_here = built_here;
  return result;
}

// The size of a copy of `path` stripped as the packages strip it, with the
// strip of its own machine.
long long stripped_size(const std::string& strip, const std::string& path,
                        const std::string& scratch) {
  ChildSpec spec;
  spec.argv = {strip, "--strip-all", "--remove-section=.comment",
               "-o",  scratch,       path};
  spec.console = Console::none;
  const ChildResult run = run_child(spec);
  if (run.exit_code != 0) {
    throw std::runtime_error("strip failed for " + path + ": " +
                             run.standard_error);
  }
  const long long size = size_of(scratch);
  unlink(scratch.c_str());
  return size;
}

// The program's path, looked up on PATH, or empty when it is not there.
std::string on_path(const std::string& name) {
  const char* const path = std::getenv("PATH");
  std::string dirs = path == nullptr ? "/usr/bin:/bin" : path;
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    at = end + 1;
  }
  return "";
}

// clock12's start-up against the floor of its own work (work_floor.cpp),
// in the machine's zone and in America/New_York, a file larger than a page,
// which the floor then reads too: three rounds of interleaved runs, each
// round's ratio of the medians, and the page faults of every run.
void startup_against_floor(const std::string& clock12, int runs) {
  const std::string new_york = "America/New_York";
  const std::string new_york_file = "/usr/share/zoneinfo/" + new_york;
  struct Zone {
    std::string label;
    std::vector<std::string> environment;
    std::vector<std::string> floor_arguments;
    std::vector<double> ratios;
  };
  std::vector<Zone> zones = {
      {"/etc/localtime as it is", {}, {}, {}},
      {"TZ=" + new_york, {"TZ=" + new_york}, {new_york_file}, {}},
  };
  std::vector<Program> all;
  const int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Program> programs;
    for (const Zone& zone : zones) {
      programs.push_back(
          program("clock12", {clock12}, false, zone.environment));
      std::vector<std::string> floor_argv = {CLOCK12_WORK_FLOOR};
      floor_argv.insert(floor_argv.end(), zone.floor_arguments.begin(),
                        zone.floor_arguments.end());
      // The same environment as clock12's, so that both start with the
      // same stack.
      programs.push_back(program("floor", floor_argv, false, zone.environment));
    }
    time_interleaved(programs, runs);
    for (std::size_t z = 0; z < zones.size(); ++z) {
      zones[z].ratios.push_back(median(programs[2 * z].wall_microseconds) /
                                median(programs[2 * z + 1].wall_microseconds));
    }
    if (all.empty()) {
      all = programs;
    } else {
      for (std::size_t i = 0; i < programs.size(); ++i) {
        all[i].page_faults.insert(all[i].page_faults.end(),
                                  programs[i].page_faults.begin(),
                                  programs[i].page_faults.end());
      }
    }
  }
  std::printf(
      "\nStart-up against the floor of clock12's work (open and read the "
      "zone file, read the clock, open /dev/tty, ten one-byte writes, end), "
      "%d rounds of %d interleaved runs:\n\n",
      rounds, runs);
  std::printf(
      "| zone file | clock12 / floor, median of the rounds | rounds' spread "
      "| page faults, clock12 (median, mean) | page faults, floor (median, "
      "mean) |\n|---|---:|---:|---:|---:|\n");
  const auto mean = [](const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
      sum += value;
    }
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
  };
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const Zone& zone = zones[z];
    const Program& ours = all[2 * z];
    const Program& floor = all[2 * z + 1];
    std::printf("| %s | %.3fx | %.3fx to %.3fx | %.0f, %.2f | %.0f, %.2f |\n",
                zone.label.c_str(), median(zone.ratios),
                *std::min_element(zone.ratios.begin(), zone.ratios.end()),
                *std::max_element(zone.ratios.begin(), zone.ratios.end()),
                median(ours.page_faults), mean(ours.page_faults),
                median(floor.page_faults), mean(floor.page_faults));
  }
  std::printf("\nGoals:\n");
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const Zone& zone = zones[z];
    const double ratio = median(zone.ratios);
    const double ours = median(all[2 * z].page_faults);
    const double floor = median(all[2 * z + 1].page_faults);
    std::printf(
        "- %s: at most 1.02x the floor: %s (%.3fx); page faults at most the "
        "floor's: %s (%.0f, the floor %.0f)\n",
        zone.label.c_str(), verdict(ratio <= 1.02), ratio,
        verdict(ours <= floor), ours, floor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 300;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      const long value = std::strtol(argv[++i], &end, 10);
      runs = *end == '\0' && value > 0 && value <= 100000
                 ? static_cast<int>(value)
                 : 0;
    } else {
      static_cast<void>(
          std::fputs("usage: clock12_bench [--runs N]\n", stderr));
      return 2;
    }
  }
  if (runs < 1) {
    static_cast<void>(
        std::fputs("clock12_bench: --runs takes 1 to 100000\n", stderr));
    return 2;
  }
  try {
    const std::string clock12 = test_setting("CLOCK12_BINARY", CLOCK12_BINARY);
    // The machine's own zone, and one of the largest zone files, whose
    // table the zone reader checks whole.
    std::vector<Program> programs = {
        program("clock12 (shipped)", {clock12}, true),
        program("clock12, TZ=America/New_York", {clock12}, false,
                {"TZ=America/New_York"}),
        program("floor: a static program that only ends", {CLOCK12_FLOOR},
                true),
        program("empty program, glibc static (reference)",
                {CLOCK12_EMPTY_GLIBC}, true),
        program("date +%-I:%M.%S%P", {"/bin/date", "+%-I:%M.%S%P"}, false),
    };
    const std::string busybox = on_path("busybox");
    if (!busybox.empty()) {
      programs.push_back(program("busybox date +%-I:%M.%S%P",
                                 {busybox, "date", "+%-I:%M.%S%P"}, false));
    }
    const std::string scratch =
        "/tmp/clock12-bench-strip-" + std::to_string(getpid());
    for (Program& measured : programs) {
      if (measured.built_here) {
        measured.stripped_bytes =
            stripped_size(CLOCK12_STRIP, measured.argv[0], scratch);
      }
    }
    count(programs);
    time_interleaved(programs, runs);
    const Program& floor = programs[2];
    const Program& date = programs[4];
    const double date_wall = median(date.wall_microseconds);
    const double floor_wall = median(floor.wall_microseconds);

    std::printf(
        "clock12 benchmark: %d interleaved runs each, on a pseudo-terminal\n\n",
        runs);
    std::printf(
        "| program | instructions | wall time, median | / floor | / date | "
        "stripped size |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Program& program : programs) {
      const double wall = median(program.wall_microseconds);
      std::printf(
          "| %s | %s | %.0f µs | %.2fx | %.2fx | %s |\n", program.name.c_str(),
          with_commas(program.instructions).c_str(), wall, wall / floor_wall,
          wall / date_wall,
          program.built_here ? file_size(program.stripped_bytes).c_str() : "");
    }
    if (busybox.empty()) {
      std::printf("| busybox date | not installed | | | | |\n");
    }

    // The goals hold for both zones.
    std::printf("\nGoals:\n");
    for (std::size_t k = 0; k < 2; ++k) {
      const Program& ours = programs[k];
      const double wall = median(ours.wall_microseconds);
      std::printf(
          "- %s: instructions at most 5,000: %s (%s); wall time at most 2.0x "
          "the floor: %s (%.2fx); at most 0.3x date: %s (%.2fx)\n",
          ours.name.c_str(), verdict(ours.instructions <= 5000),
          with_commas(ours.instructions).c_str(),
          verdict(wall <= 2.0 * floor_wall), wall / floor_wall,
          verdict(wall <= 0.3 * date_wall), wall / date_wall);
    }

    startup_against_floor(clock12, runs);

    struct SizeRow {
      const char* name;
      const char* path;
      const char* strip;  // empty: measured as it is shipped
    };
    const SizeRow rows[] = {
#include "size_rows.inc"
    };
    std::printf("\n| program | size | goal |\n|---|---:|---|\n");
    for (const SizeRow& row : rows) {
      const std::string strip = row.strip;
      const long long size = strip.empty()
                                 ? size_of(row.path)
                                 : stripped_size(strip, row.path, scratch);
      const std::string name = row.name;
      long long goal = 16LL * 1024;
      if (name.find("clock12.exe") != std::string::npos) {
        goal = 4LL * 1024;
      } else if (name.find("CLOCK12.COM") != std::string::npos) {
        goal = 128;
      }
      std::printf("| %s | %s | at most %s: %s |\n", row.name,
                  file_size(size).c_str(), with_commas(goal).c_str(),
                  verdict(size >= 0 && size <= goal));
    }
  } catch (const std::exception& error) {
    static_cast<void>(
        std::fprintf(stderr, "clock12_bench: %s\n", error.what()));
    return 1;
  }
  return 0;
}
