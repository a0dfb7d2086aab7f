// The program file: static, for its own machine, in its byte order.
#include <elf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <string>

#include "tests/posix/clock12_run.h"

namespace {

#if !CLOCK12_SANITIZED
// A field of the file in this machine's byte order: the file's own may be
// either.
template <typename Unsigned>
Unsigned in_host_order(Unsigned value, bool big_endian) {
  if (!big_endian) {
    return value;
  }
  Unsigned swapped = 0;
  for (std::size_t i = 0; i < sizeof value; ++i) {
    swapped = static_cast<Unsigned>((swapped << 8U) | (value & 0xffU));
    value = static_cast<Unsigned>(value >> 8U);
  }
  return swapped;
}

// Shipped static, for its own machine: no interpreter and no dynamic
// section, so one file runs on any Linux of that architecture, nothing is
// looked up or bound at start-up, and no library can be preloaded into it.
template <typename Header, typename Segment>
void expect_static_executable(std::ifstream& in, bool big_endian,
                              unsigned machine) {
  Header header{};
  in.seekg(0);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
  EXPECT_EQ(in_host_order(header.e_machine, big_endian), machine)
      << "built for another machine";
  ASSERT_EQ(in_host_order(header.e_type, big_endian), ET_EXEC)
      << "not a plain (non-PIE) executable";
  in.seekg(
      static_cast<std::streamoff>(in_host_order(header.e_phoff, big_endian)));
  for (int i = 0; i < in_host_order(header.e_phnum, big_endian); ++i) {
    Segment segment{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&segment), sizeof segment));
    const auto type = in_host_order(segment.p_type, big_endian);
    EXPECT_NE(type, static_cast<decltype(type)>(PT_INTERP));
    EXPECT_NE(type, static_cast<decltype(type)>(PT_DYNAMIC));
  }
}

// The program's identification: an ELF file of its machine's width and byte
// order, which say how the rest of it is read.
struct ElfIdent {
  bool elf64;
  bool big_endian;
};

void read_ident(std::ifstream& in, ElfIdent* read) {
  const ElfKind kind = program_kind();
  std::array<unsigned char, EI_NIDENT> ident{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(ident.data()), EI_NIDENT));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(ident.data()), 4),
            ELFMAG);
  ASSERT_EQ(ident[EI_CLASS], kind.elf_class) << "not the expected width";
  ASSERT_EQ(ident[EI_DATA], kind.order) << "not the machine's byte order";
  *read =
      ElfIdent{ident[EI_CLASS] == ELFCLASS64, ident[EI_DATA] == ELFDATA2MSB};
}

TEST_F(Clock12, IsAStaticExecutableForItsMachine) {
  if (!suite_machine.is_static) {
    GTEST_SKIP() << "linked dynamically, with the system's C library";
  }
  std::ifstream in(binary(), std::ios::binary);
  ElfIdent ident{};
  ASSERT_NO_FATAL_FAILURE(read_ident(in, &ident));
  const unsigned machine = program_kind().machine;
  if (ident.elf64) {
    expect_static_executable<Elf64_Ehdr, Elf64_Phdr>(in, ident.big_endian,
                                                     machine);
  } else {
    expect_static_executable<Elf32_Ehdr, Elf32_Phdr>(in, ident.big_endian,
                                                     machine);
  }
}

// Every page a run touches costs it time, and a writable segment with bytes
// in the file costs a page that the kernel maps from the file and copies on
// the first write: the program has no initialised data, and its variables
// take no page but their own. No segment is both writable and executable.
// The ABIs of three machines put addresses in writable data that the
// linker fills in: Alpha's and SH's global offset tables, and 64-bit POWER
// ELFv1's function descriptors.
template <typename Header, typename Segment>
void expect_no_file_backed_data(std::ifstream& in, bool big_endian) {
  Header header{};
  in.seekg(0);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
  const unsigned machine = in_host_order(header.e_machine, big_endian);
  const unsigned flags = in_host_order(header.e_flags, big_endian);
  const bool linker_fills_data = machine == EM_ALPHA || machine == EM_SH ||
                                 (machine == EM_PPC64 && (flags & 3U) != 2U);
  in.seekg(
      static_cast<std::streamoff>(in_host_order(header.e_phoff, big_endian)));
  for (int i = 0; i < in_host_order(header.e_phnum, big_endian); ++i) {
    Segment segment{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&segment), sizeof segment));
    if (in_host_order(segment.p_type, big_endian) != PT_LOAD) {
      continue;
    }
    const auto segment_flags = in_host_order(segment.p_flags, big_endian);
    if ((segment_flags & PF_W) == 0) {
      continue;
    }
    EXPECT_EQ(segment_flags & PF_X, 0U)
        << "segment " << i << " is writable and executable";
    if (!linker_fills_data) {
      EXPECT_EQ(in_host_order(segment.p_filesz, big_endian), 0U)
          << "segment " << i << " holds initialised data";
    }
  }
}

TEST_F(Clock12, HasNoInitialisedDataAndNoWritableCode) {
  if (!suite_machine.freestanding) {
    GTEST_SKIP() << "linked with a C library, whose data it has";
  }
  std::ifstream in(binary(), std::ios::binary);
  ElfIdent ident{};
  ASSERT_NO_FATAL_FAILURE(read_ident(in, &ident));
  if (ident.elf64) {
    expect_no_file_backed_data<Elf64_Ehdr, Elf64_Phdr>(in, ident.big_endian);
  } else {
    expect_no_file_backed_data<Elf32_Ehdr, Elf32_Phdr>(in, ident.big_endian);
  }
}
#endif

}  // namespace
