// A set-group-ID run, and a plain run by another user: in the suites of the
// programs that this kernel runs itself, for which alone the build compiles
// this file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "tests/posix/clock12_run.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/zone_files.h"

namespace {

// Set-group-ID to another group, clock12 runs with AT_SECURE set, and must
// then do as glibc does for such programs: take no zone folder from TZDIR,
// and read no zone file that TZ names by a path of its own. Natively only:
// qemu-user does not run a set-group-ID guest as one.
TEST_F(Clock12, InASetGroupIdRunReadsOnlyTheSystemsZones) {
  if (suite_machine.zones_agreed) {
    GTEST_SKIP() << "musl's rules for set-group-ID programs are not glibc's";
  }
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to give the program another group";
  }
  ScratchDirectory scratch;
  // A copy of the program, set-group-ID to nogroup.
  const std::filesystem::path program = scratch.path() / "clock12";
  std::filesystem::copy_file(binary(), program);
  const gid_t nogroup = 65534;
  ASSERT_EQ(chown(program.c_str(), 0, nogroup), 0) << std::strerror(errno);
  ASSERT_EQ(chmod(program.c_str(), 02755), 0) << std::strerror(errno);
  // In the scratch folder "Asia/Tokyo" is UTC, and "tokyo" is Tokyo: a
  // secure run reads neither, and takes its path for a rule, which is UTC.
  std::filesystem::create_directories(scratch.path() / "Asia");
  std::filesystem::copy_file(zoneinfo / "UTC", scratch.path() / "Asia/Tokyo");
  std::filesystem::copy_file(zoneinfo / "Asia/Tokyo", scratch.path() / "tokyo");

  struct Case {
    std::string tz;
    std::string tzdir;
    int offset;  // of the zone that must be read, east of UTC
  };
  const Case cases[] = {
      {"Asia/Tokyo", scratch.path().string(), 9 * 3600},
      {(scratch.path() / "tokyo").string(), "", 0},
      {"/usr/share/zoneinfo/Asia/Tokyo", "", 9 * 3600},
  };
  for (const Case& c : cases) {
    const std::time_t start = early_in_a_second();
    ChildSpec spec = clock12_through({}, c.tz);
    spec.argv = {program.string()};
    if (!c.tzdir.empty()) {
      spec.environment.push_back("TZDIR=" + c.tzdir);
    }
    const TimedRun run = run_timed_showing(
        spec, static_cast<int>((start + c.offset) % 86400), start);
    SCOPED_TRACE("TZ=" + c.tz + " TZDIR=" + c.tzdir);
    expect_shown_on_terminal_only(run);
  }
}

// Run by a user and a group that are not root, with no set-user-ID or
// set-group-ID bit and real and effective IDs alike, clock12 has no
// AT_SECURE, and TZDIR holds as in any ordinary run. (With real and
// effective group apart the kernel sets AT_SECURE itself.)
TEST_F(Clock12, InARunByAnotherUserAndGroupTakesTzdir) {
  if (suite_machine.zones_agreed) {
    GTEST_SKIP() << "musl takes no zone folder from TZDIR";
  }
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the program as another user";
  }
  ScratchDirectory scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0) << std::strerror(errno);
  const std::filesystem::path program = scratch.path() / "clock12";
  std::filesystem::copy_file(binary(), program);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0) << std::strerror(errno);
  // A name that only this TZDIR holds.
  std::filesystem::create_directories(scratch.path() / "Here");
  std::filesystem::copy_file(zoneinfo / "Asia/Tokyo",
                             scratch.path() / "Here/Zone");
  ASSERT_EQ(chmod((scratch.path() / "Here").c_str(), 0755), 0)
      << std::strerror(errno);
  ASSERT_EQ(chmod((scratch.path() / "Here/Zone").c_str(), 0644), 0)
      << std::strerror(errno);
  const std::time_t start = early_in_a_second();
  ChildSpec spec = clock12_through(
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
      "Here/Zone");
  spec.argv.back() = program.string();
  spec.environment.push_back("TZDIR=" + scratch.path().string());
  expect_shown_on_terminal_only(run_timed_showing(
      spec, static_cast<int>((start + std::time_t{9} * 3600) % 86400), start));
}

}  // namespace
