// A fresh directory for one test, removed with everything in it afterwards.
#ifndef CLOCK12_TESTS_SUPPORT_SCRATCH_DIRECTORY_H
#define CLOCK12_TESTS_SUPPORT_SCRATCH_DIRECTORY_H

#include <filesystem>
#include <string>

class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::filesystem::path& path() const { return path_; }
  void write_file(const std::string& name, const std::string& text) const;
  // The file's bytes; empty also when it does not exist.
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

#endif
