// CLOCK12.COM on an emulated 8086: the image runs in real mode on Unicorn
// with this test as DOS, and every instruction, whether it runs or only
// stands in the code, must be one that an 8086 or 8088 has.
#include <capstone/capstone.h>
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twelve_hour.h"

namespace {

// Where this DOS loads the program: its segment, the .COM at offset 100h
// after the program segment prefix, and SP at the top with a zero word
// pushed, as DOS leaves it.
constexpr std::uint16_t program_segment = 0x1000;
constexpr std::uint64_t segment_base = std::uint64_t{program_segment} * 16;
constexpr std::uint16_t load_offset = 0x100;
constexpr std::uint16_t initial_sp = 0xFFFE;
constexpr std::size_t memory_size = std::size_t{1024} * 1024;
// Flags, CS and IP, pushed on the program's stack by each interrupt call.
constexpr int interrupt_frame = 6;
constexpr int stack_limit = 256;
// Far more than 10 characters take; a loop that runs away stops here.
constexpr std::uint64_t instruction_limit = 10'000;

std::string image_path() { return test_setting("CLOCK12_COM", CLOCK12_COM); }

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hex(unsigned value, int digits) {
  char text[16];
  static_cast<void>(std::snprintf(text, sizeof text, "%0*X", digits, value));
  return text;
}

std::string hex_bytes(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) {
      text += ' ';
    }
    text += hex(bytes[i], 2);
  }
  return text;
}

// Empty when `bytes` is one instruction of the 8086 (and 8088), else what it
// needs instead. The opcodes that later processors added, and the prefixes
// of the 386, are told by their first bytes; an 8087 is not assumed either.
std::string needs_beyond_8086(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t prefix = bytes[at];
    if (prefix == 0x66 || prefix == 0x67) {
      return "a 386 (operand or address size prefix)";
    }
    if (prefix == 0x64 || prefix == 0x65) {
      return "a 386 (FS or GS segment prefix)";
    }
    if (prefix != 0xF0 && prefix != 0xF2 && prefix != 0xF3 && prefix != 0x26 &&
        prefix != 0x2E && prefix != 0x36 && prefix != 0x3E) {
      break;
    }
    ++at;
  }
  if (at == size) {
    return "a whole instruction (prefixes only)";
  }
  const std::uint8_t opcode = bytes[at];
  if (opcode == 0x0F) {
    return "a 286 or later (two-byte opcode)";
  }
  if (opcode >= 0x60 && opcode <= 0x6F) {
    return "an 80186 (pusha, popa, bound, push or imul immediate, ins, outs)";
  }
  if (opcode == 0xC0 || opcode == 0xC1) {
    return "an 80186 (shift by an immediate count)";
  }
  if (opcode == 0xC8 || opcode == 0xC9) {
    return "an 80186 (enter, leave)";
  }
  if (opcode == 0xD6 || opcode == 0xF1) {
    return "an undocumented opcode";
  }
  if (opcode >= 0xD8 && opcode <= 0xDF) {
    return "an 8087 coprocessor";
  }
  if ((opcode == 0xD4 || opcode == 0xD5) &&
      (at + 1 >= size || bytes[at + 1] != 0x0A)) {
    return "an Intel 8086 (aam or aad with a base other than 10)";
  }
  return "";
}

TEST(Needs8086Only, TellsLaterInstructionsFromThe8086s) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool on_8086;
  };
  const Case cases[] = {
      {{0xB4, 0x2C}, true},         // mov ah,2Ch
      {{0xCD, 0x29}, true},         // int 29h
      {{0xD4, 0x0A}, true},         // aam
      {{0xF3, 0xA4}, true},         // rep movsb
      {{0x2E, 0x8A, 0x07}, true},   // mov al,cs:[bx]
      {{0x66, 0x31, 0xC0}, false},  // xor eax,eax
      {{0x67, 0x8A, 0x00}, false},  // mov al,[eax]
      {{0x0F, 0xB6, 0xC0}, false},  // movzx ax,al
      {{0x64, 0x8A, 0x07}, false},  // mov al,fs:[bx]
      {{0x60}, false},              // pusha
      {{0x6A, 0x00}, false},        // push 0
      {{0xC1, 0xE0, 0x04}, false},  // shl ax,4
      {{0xC9}, false},              // leave
      {{0xD9, 0xE8}, false},        // fld1
      {{0xD4, 0x10}, false},        // aam 16
      {{0xF3, 0x66, 0xA5}, false},  // rep movsd
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needs_beyond_8086(c.bytes.data(), c.bytes.size()).empty(),
              c.on_8086)
        << hex_bytes(c.bytes.data(), c.bytes.size());
  }
}

struct Segment {
  std::string name;
  std::uint32_t start = 0;  // from the start of the program segment
  std::uint32_t size = 0;
};

// The segments that the linker's map lists, with their places.
std::vector<Segment> map_segments() {
  std::istringstream map(
      read_bytes(test_setting("CLOCK12_COM_MAP", CLOCK12_COM_MAP)));
  std::vector<Segment> segments;
  std::string line;
  bool in_table = false;
  while (std::getline(map, line)) {
    if (line.rfind("=======", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) {
      continue;
    }
    if (line.empty()) {
      if (segments.empty()) {
        continue;
      }
      break;
    }
    std::istringstream fields(line);
    std::string name;
    std::string class_name;
    std::string group;
    std::string address;
    std::string size;
    fields >> name >> class_name >> group >> address >> size;
    // SEGMENT:OFFSET in hexadecimal, as 001b:0006.
    char* end = nullptr;
    const unsigned long paragraph = std::strtoul(address.c_str(), &end, 16);
    if (*end != ':') {
      ADD_FAILURE() << "map line not understood: " << line;
      continue;
    }
    const unsigned long offset = std::strtoul(end + 1, &end, 16);
    segments.push_back(
        Segment{name, static_cast<std::uint32_t>(paragraph * 16 + offset),
                static_cast<std::uint32_t>(std::stoul(size, nullptr, 16))});
  }
  return segments;
}

// The whole image, not only what runs: a sweep over the code from its first
// byte to its last.
TEST(Clock12ComImage, EveryInstructionInTheCodeIsAn8086Instruction) {
  const std::string image = read_bytes(image_path());
  ASSERT_FALSE(image.empty()) << image_path();
  const std::vector<Segment> segments = map_segments();
  const Segment* code = nullptr;
  for (const Segment& segment : segments) {
    if (segment.name == "_TEXT") {
      code = &segment;
    }
  }
  ASSERT_NE(code, nullptr) << "no _TEXT in " << CLOCK12_COM_MAP;
  ASSERT_EQ(code->start, load_offset);
  ASSERT_LE(code->size, image.size());

  csh disassembler = 0;
  ASSERT_EQ(cs_open(CS_ARCH_X86, CS_MODE_16, &disassembler), CS_ERR_OK);
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(image.data());
  std::size_t at = 0;
  int instructions = 0;
  while (at < code->size) {
    cs_insn* insn = nullptr;
    const std::size_t decoded = cs_disasm(
        disassembler, bytes + at, code->size - at, load_offset + at, 1, &insn);
    const auto address = static_cast<unsigned>(load_offset + at);
    ASSERT_EQ(decoded, 1U) << "no instruction at " << hex(address, 4) << ": "
                           << hex_bytes(bytes + at, 1);
    const std::string needs = needs_beyond_8086(insn->bytes, insn->size);
    EXPECT_EQ(needs, "") << hex(address, 4) << ": " << insn->mnemonic << ' '
                         << insn->op_str << " ("
                         << hex_bytes(insn->bytes, insn->size) << ")";
    at += insn->size;
    ++instructions;
    cs_free(insn, 1);
  }
  cs_close(&disassembler);
  EXPECT_EQ(at, code->size) << "the last instruction runs past the code";
  EXPECT_GT(instructions, 10);
}

// DOS clears nothing past the end of the file, so every static, zeroed ones
// too, must be inside it.
TEST(Clock12ComImage, HoldsEveryStaticInsideTheFile) {
  const std::string image = read_bytes(image_path());
  ASSERT_FALSE(image.empty()) << image_path();
  const std::vector<Segment> segments = map_segments();
  ASSERT_FALSE(segments.empty());
  for (const Segment& segment : segments) {
    EXPECT_LE(segment.start + segment.size, load_offset + image.size())
        << segment.name << " lies past the end of the file";
  }
}

// What the program did through DOS in one run on the emulated CPU.
struct DosRun {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
  std::uint16_t image_size = 0;

  std::string console;
  int clock_calls = 0;
  int terminations = 0;
  int return_code = -1;
  int deepest_stack = 0;  // bytes below the initial SP, interrupts included
  std::uint64_t instructions = 0;
  std::vector<std::string> faults;
  // Bytes that DOS or the program itself has set; reading any other is
  // relying on what an earlier program left in memory.
  std::vector<bool> set;
};

std::uint16_t read_register(uc_engine* uc, int which) {
  std::uint16_t value = 0;
  uc_reg_read(uc, which, &value);
  return value;
}

void write_register(uc_engine* uc, int which, std::uint16_t value) {
  uc_reg_write(uc, which, &value);
}

std::string where(uc_engine* uc) {
  return hex(read_register(uc, UC_X86_REG_CS), 4) + ':' +
         hex(read_register(uc, UC_X86_REG_IP), 4);
}

void note_stack(uc_engine* uc, DosRun& run, int extra) {
  const int depth = initial_sp - read_register(uc, UC_X86_REG_SP) + extra;
  if (depth > run.deepest_stack) {
    run.deepest_stack = depth;
  }
}

void on_instruction(uc_engine* uc, std::uint64_t address, std::uint32_t size,
                    void* data) {
  DosRun& run = *static_cast<DosRun*>(data);
  ++run.instructions;
  note_stack(uc, run, 0);
  std::uint8_t bytes[16] = {};
  if (size > sizeof bytes ||
      uc_mem_read(uc, address, bytes, size) != UC_ERR_OK) {
    run.faults.push_back("unreadable instruction at " + where(uc));
    uc_emu_stop(uc);
    return;
  }
  const std::uint64_t offset = address - segment_base;
  if (offset < load_offset ||
      offset >= std::uint64_t{load_offset} + run.image_size) {
    run.faults.push_back("ran outside the image at " + where(uc));
    uc_emu_stop(uc);
    return;
  }
  const std::string needs = needs_beyond_8086(bytes, size);
  if (!needs.empty()) {
    run.faults.push_back("needs " + needs + " at " + where(uc) + ": " +
                         hex_bytes(bytes, size));
    uc_emu_stop(uc);
  }
}

void on_read(uc_engine* uc, uc_mem_type /*type*/, std::uint64_t address,
             int size, std::int64_t /*value*/, void* data) {
  DosRun& run = *static_cast<DosRun*>(data);
  const auto end = address + static_cast<std::uint64_t>(size);
  for (std::uint64_t byte = address; byte < end; ++byte) {
    if (byte >= run.set.size() || !run.set[byte]) {
      run.faults.push_back("read memory that nothing set, at " +
                           hex(static_cast<unsigned>(byte), 5) + ", from " +
                           where(uc));
      uc_emu_stop(uc);
      return;
    }
  }
}

void on_write(uc_engine* /*uc*/, uc_mem_type /*type*/, std::uint64_t address,
              int size, std::int64_t /*value*/, void* data) {
  DosRun& run = *static_cast<DosRun*>(data);
  const auto end = address + static_cast<std::uint64_t>(size);
  for (std::uint64_t byte = address; byte < end && byte < run.set.size();
       ++byte) {
    run.set[byte] = true;
  }
}

// This test's DOS: the three services that the program may use, as MS-DOS 2
// gives them, and nothing else.
void on_interrupt(uc_engine* uc, std::uint32_t number, void* data) {
  DosRun& run = *static_cast<DosRun*>(data);
  note_stack(uc, run, interrupt_frame);
  const std::uint16_t ax = read_register(uc, UC_X86_REG_AX);
  const unsigned function = ax >> 8;
  if (number == 0x21 && function == 0x2C) {
    ++run.clock_calls;
    if (!run.console.empty()) {
      run.faults.push_back("read the clock after writing");
    }
    write_register(uc, UC_X86_REG_CX,
                   static_cast<std::uint16_t>(run.hour << 8 | run.minute));
    write_register(
        uc, UC_X86_REG_DX,
        static_cast<std::uint16_t>(run.second << 8 | run.hundredths));
    return;
  }
  if (number == 0x29) {
    run.console += static_cast<char>(ax & 0xFF);
    // Early DOS passes the character on to the BIOS without saving BX.
    write_register(uc, UC_X86_REG_BX, 0xDEAD);
    return;
  }
  if (number == 0x21 && function == 0x4C) {
    ++run.terminations;
    run.return_code = ax & 0xFF;
    uc_emu_stop(uc);
    return;
  }
  run.faults.push_back("interrupt " + hex(number, 2) + "h with AH " +
                       hex(function, 2) + "h at " + where(uc));
  uc_emu_stop(uc);
}

struct ErrorText {
  uc_err error;
};

std::ostream& operator<<(std::ostream& out, ErrorText e) {
  return out << uc_strerror(e.error);
}

// Loads the image as DOS would and runs it to its end, or to the first
// fault. Every register DOS makes no promise about starts as garbage, the
// direction flag included, and every byte outside the program segment
// prefix and the image is garbage too.
DosRun run_image(std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                 std::uint8_t hundredths) {
  DosRun run;
  run.hour = hour;
  run.minute = minute;
  run.second = second;
  run.hundredths = hundredths;
  run.set.assign(memory_size, false);

  const std::string image = read_bytes(image_path());
  if (image.empty() || image.size() > initial_sp - load_offset - stack_limit) {
    run.faults.push_back("no image of a size that fits, at " + image_path());
    return run;
  }
  run.image_size = static_cast<std::uint16_t>(image.size());

  uc_engine* raw = nullptr;
  const uc_err opened = uc_open(UC_ARCH_X86, UC_MODE_16, &raw);
  if (opened != UC_ERR_OK) {
    run.faults.push_back(std::string("uc_open: ") + uc_strerror(opened));
    return run;
  }
  const std::unique_ptr<uc_engine, decltype(&uc_close)> uc(raw, &uc_close);
  uc_mem_map(uc.get(), 0, memory_size, UC_PROT_ALL);
  const std::vector<std::uint8_t> garbage(memory_size, 0xA5);
  uc_mem_write(uc.get(), 0, garbage.data(), garbage.size());

  // The program segment prefix: INT 20h at its start, and a command tail
  // that the program must not read but may find there.
  std::uint8_t psp[load_offset] = {0xCD, 0x20};
  const char tail[] = " /? hello";
  psp[0x80] = sizeof tail - 1;
  for (std::size_t i = 0; i + 1 < sizeof tail; ++i) {
    psp[0x81 + i] = static_cast<std::uint8_t>(tail[i]);
  }
  psp[0x81 + sizeof tail - 1] = '\r';
  uc_mem_write(uc.get(), segment_base, psp, sizeof psp);
  uc_mem_write(uc.get(), segment_base + load_offset, image.data(),
               image.size());
  const std::uint8_t return_address[2] = {0, 0};
  uc_mem_write(uc.get(), segment_base + initial_sp, return_address, 2);
  for (std::uint64_t a = 0; a < load_offset + image.size(); ++a) {
    run.set[segment_base + a] = true;
  }
  run.set[segment_base + initial_sp] = true;
  run.set[segment_base + initial_sp + 1] = true;

  for (const int segment_register :
       {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
    write_register(uc.get(), segment_register, program_segment);
  }
  write_register(uc.get(), UC_X86_REG_SP, initial_sp);
  const int garbage_registers[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX,
                                   UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
                                   UC_X86_REG_BP};
  std::uint16_t value = 0x9C5B;
  for (const int r : garbage_registers) {
    write_register(uc.get(), r, value);
    value = static_cast<std::uint16_t>(value * 31 + 0x1234);
  }
  const std::uint16_t direction_flag = 0x0400;
  write_register(uc.get(), UC_X86_REG_FLAGS, 0x0002 | direction_flag);

  uc_hook hooks[4] = {};
  uc_hook_add(uc.get(), &hooks[0], UC_HOOK_CODE,
              reinterpret_cast<void*>(&on_instruction), &run, 1, 0);
  uc_hook_add(uc.get(), &hooks[1], UC_HOOK_INTR,
              reinterpret_cast<void*>(&on_interrupt), &run, 1, 0);
  uc_hook_add(uc.get(), &hooks[2], UC_HOOK_MEM_READ,
              reinterpret_cast<void*>(&on_read), &run, 1, 0);
  uc_hook_add(uc.get(), &hooks[3], UC_HOOK_MEM_WRITE,
              reinterpret_cast<void*>(&on_write), &run, 1, 0);

  const uc_err ran = uc_emu_start(uc.get(), segment_base + load_offset, 0, 0,
                                  instruction_limit);
  if (ran != UC_ERR_OK) {
    std::ostringstream text;
    text << "stopped at " << where(uc.get()) << ": " << ErrorText{ran};
    run.faults.push_back(text.str());
  }
  if (run.terminations == 0 && run.faults.empty()) {
    run.faults.push_back("did not end within " +
                         std::to_string(instruction_limit) + " instructions");
  }
  return run;
}

struct TimeCase {
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t hundredths;
  const char* shown;
};

void PrintTo(const TimeCase& c, std::ostream* out) {
  *out << int{c.hour} << ':' << int{c.minute} << ':' << int{c.second} << '.'
       << int{c.hundredths} << " -> " << c.shown;
}

class Clock12ComOn8086 : public testing::TestWithParam<TimeCase> {};

TEST_P(Clock12ComOn8086, ShowsTheTimeWithOneClockCallAndEndsWithZero) {
  const TimeCase& c = GetParam();
  const DosRun run = run_image(c.hour, c.minute, c.second, c.hundredths);
  for (const std::string& fault : run.faults) {
    ADD_FAILURE() << fault;
  }
  EXPECT_EQ(run.console, c.shown);
  EXPECT_EQ(run.clock_calls, 1);
  EXPECT_EQ(run.terminations, 1);
  EXPECT_EQ(run.return_code, 0);
  EXPECT_LE(run.deepest_stack, stack_limit);
  RecordProperty("instructions", static_cast<int>(run.instructions));
  RecordProperty("stack_bytes", run.deepest_stack);
}

INSTANTIATE_TEST_SUITE_P(
    TellingTimes, Clock12ComOn8086,
    testing::Values(TimeCase{0, 0, 0, 0, "12:00.00am"},
                    TimeCase{0, 5, 7, 99, "12:05.07am"},
                    TimeCase{9, 5, 7, 50, "9:05.07am"},
                    TimeCase{10, 20, 30, 1, "10:20.30am"},
                    TimeCase{11, 59, 59, 99, "11:59.59am"},
                    TimeCase{12, 0, 0, 0, "12:00.00pm"},
                    TimeCase{13, 30, 45, 12, "1:30.45pm"},
                    TimeCase{21, 5, 7, 0, "9:05.07pm"},
                    TimeCase{23, 59, 59, 99, "11:59.59pm"}),
    [](const testing::TestParamInfo<TimeCase>& param_info) {
      return shows_name(param_info.param.shown);
    });

}  // namespace
