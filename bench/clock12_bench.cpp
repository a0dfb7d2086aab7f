// Measures clock12 against the floor of starting a process and against
// date, side by side in one run, and prints a table.
//
//   clock12_bench [--runs N]
//
// Instructions are counted with valgrind's callgrind, which repeats exactly
// on a busy machine. Wall time is the median of many interleaved runs, each
// on the same pseudo-terminal, which every program gets as its controlling
// terminal and its standard streams.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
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
#include <vector>

#include "tests/support/child_process.h"

namespace {

struct Program {
  std::string name;
  std::vector<std::string> argv;
  long long instructions = 0;
  std::vector<double> wall_microseconds;
};

long long count_instructions(const std::vector<std::string>& argv) {
  ChildSpec spec;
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

// One pseudo-terminal for every timed run, so that opening one is not timed.
class Terminal {
 public:
  Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Terminal() {
    close(master_);
    close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // From fork to reaped, in microseconds.
  double time_run(const std::vector<char*>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      // A new session whose controlling terminal is ours.
      if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) {
        _exit(126);
      }
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      close(master_);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    char drain[4096];
    while (read(master_, drain, sizeof drain) > 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error(std::string("timed run failed: ") + argv[0]);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

void count(std::vector<Program>& programs) {
  for (Program& program : programs) {
    program.instructions = count_instructions(program.argv);
  }
}

// Times the programs round-robin, starting each round with the next program
// so that none always runs on a cache warmed by another.
void time_interleaved(std::vector<Program>& programs, int runs) {
  Terminal terminal;
  std::vector<std::vector<char*>> argvs;
  for (Program& program : programs) {
    argvs.push_back(pointers_to(program.argv));
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    terminal.time_run(argvs[i]);  // warm the page cache
  }
  for (int round = 0; round < runs; ++round) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t i =
          (k + static_cast<std::size_t>(round)) % programs.size();
      programs[i].wall_microseconds.push_back(terminal.time_run(argvs[i]));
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
      std::fprintf(stderr, "usage: clock12_bench [--runs N]\n");
      return 2;
    }
  }
  if (runs < 1) {
    std::fprintf(stderr, "clock12_bench: --runs takes 1 to 100000\n");
    return 2;
  }
  try {
    const std::string clock12 = test_setting("CLOCK12_BINARY", CLOCK12_BINARY);
    std::vector<Program> programs = {
        {"clock12", {clock12}, 0, {}},
        {"empty program, linked the same way",
         {test_setting("CLOCK12_FLOOR", CLOCK12_FLOOR)},
         0,
         {}},
        {"date +%-I:%M.%S%P", {"/bin/date", "+%-I:%M.%S%P"}, 0, {}},
    };
    count(programs);
    time_interleaved(programs, runs);
    const Program& ours = programs[0];
    const Program& floor = programs[1];
    const Program& date = programs[2];

    std::printf(
        "clock12 benchmark: %d interleaved runs each, on a pseudo-terminal\n\n",
        runs);
    std::printf("| program | instructions | wall time, median |\n");
    std::printf("|---|---:|---:|\n");
    for (const Program& program : programs) {
      std::printf("| %s | %s | %.0f µs |\n", program.name.c_str(),
                  with_commas(program.instructions).c_str(),
                  median(program.wall_microseconds));
    }
    const double to_date_instructions = static_cast<double>(ours.instructions) /
                                        static_cast<double>(date.instructions);
    const double to_floor_instructions =
        static_cast<double>(ours.instructions) /
        static_cast<double>(floor.instructions);
    const long long over_floor = ours.instructions - floor.instructions;
    const double to_date_wall =
        median(ours.wall_microseconds) / median(date.wall_microseconds);
    const double to_floor_wall =
        median(ours.wall_microseconds) / median(floor.wall_microseconds);
    std::printf("\n| ratio | instructions | wall time |\n|---|---:|---:|\n");
    std::printf("| clock12 / floor | %.2fx (%s over) | %.2fx |\n",
                to_floor_instructions, with_commas(over_floor).c_str(),
                to_floor_wall);
    std::printf("| clock12 / date | %.2fx | %.2fx |\n", to_date_instructions,
                to_date_wall);
    std::printf(
        "\nTargets: instructions at most 0.45x date's: %s (%.2fx); "
        "at most 8,000 over the floor: %s (%s); wall time at most 0.8x "
        "date's: %s (%.2fx)\n",
        verdict(to_date_instructions <= 0.45), to_date_instructions,
        verdict(over_floor <= 8000), with_commas(over_floor).c_str(),
        verdict(to_date_wall <= 0.8), to_date_wall);

    // The link options clock12 was chosen from, each with its own floor.
    std::vector<Program> variants;
    const std::string listed = CLOCK12_LINK_VARIANTS;
    std::size_t at = 0;
    while (at < listed.size()) {
      const std::size_t end = listed.find(',', at);
      const std::string entry = listed.substr(at, end - at);
      at = end == std::string::npos ? listed.size() : end + 1;
      const std::size_t bar1 = entry.find('|');
      const std::size_t bar2 = entry.find('|', bar1 + 1);
      const std::string name = entry.substr(0, bar1);
      variants.push_back(
          {name, {entry.substr(bar1 + 1, bar2 - bar1 - 1)}, 0, {}});
      variants.push_back({name + " floor", {entry.substr(bar2 + 1)}, 0, {}});
    }
    count(variants);
    // date runs again among them, so that the wall times compare within
    // this one round; its instruction count stands.
    variants.push_back(date);
    variants.back().wall_microseconds.clear();
    time_interleaved(variants, runs);
    const Program& date_again = variants.back();
    std::printf(
        "\nLink options, each clock12 against an empty program linked the same "
        "way:\n\n");
    std::printf(
        "| link | instructions | over its floor | / date | wall time, median | "
        "/ date |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (std::size_t i = 0; i + 2 < variants.size(); i += 2) {
      std::printf(
          "| %s | %s | %s | %.2fx | %.0f µs | %.2fx |\n",
          variants[i].name.c_str(),
          with_commas(variants[i].instructions).c_str(),
          with_commas(variants[i].instructions - variants[i + 1].instructions)
              .c_str(),
          static_cast<double>(variants[i].instructions) /
              static_cast<double>(date_again.instructions),
          median(variants[i].wall_microseconds),
          median(variants[i].wall_microseconds) /
              median(date_again.wall_microseconds));
    }

    const long long com = size_of(test_setting("CLOCK12_COM", CLOCK12_COM));
    std::printf("\n| file | size |\n|---|---:|\n");
    std::printf("| CLOCK12.COM | %s |\n", file_size(com).c_str());
    std::printf(
        "| clock12.exe | %s |\n",
        file_size(size_of(test_setting("CLOCK12_EXE", CLOCK12_EXE))).c_str());
    std::printf("| clock12 (Linux, unstripped) | %s |\n",
                file_size(size_of(clock12)).c_str());
    if (com >= 0) {
      std::printf("\nTarget: CLOCK12.COM at most 160 bytes: %s (%lld)\n",
                  verdict(com <= 160), com);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "clock12_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
