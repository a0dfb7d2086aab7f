// Scratch directories for tests that need files of their own.
#include "tests/support/scratch_directory.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

// Creates a uniquely named directory under the system's temporary directory; the file methods
// resolve names against it and the destructor deletes it. If creation fails the constructor
// throws, so no removal runs.
ScratchDirectory::ScratchDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "clock12-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // With an error_code, a failed removal is not thrown out of the destructor, which would
  // terminate the program.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write_file(const std::string& name,
                                  const std::string& text) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << text;
  // A failed open or write leaves the stream failed, so this one check covers those too.
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + (path_ / name).string());
  }
}

std::string ScratchDirectory::read_file(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool ScratchDirectory::exists(const std::string& name) const {
  // Follows symbolic links, so a dangling one counts as absent.
  return std::filesystem::exists(path_ / name);
}
