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
#include "tests/support/report_cases.h"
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

struct Section {
  std::string name;
  std::uint32_t start = 0;  // from the start of the program segment
  std::uint32_t size = 0;
};

// The sections that nasm's map lists, with their places: the summary table's
// rows of Vstart, Start, Stop and Length in hexadecimal, Class and Name.
std::vector<Section> map_sections() {
  std::istringstream map(
      read_bytes(test_setting("CLOCK12_COM_MAP", CLOCK12_COM_MAP)));
  std::vector<Section> sections;
  std::string line;
  bool in_table = false;
  while (std::getline(map, line)) {
    if (line.rfind("Vstart", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) {
      continue;
    }
    if (line.empty()) {
      break;
    }
    std::istringstream fields(line);
    std::string vstart;
    std::string start;
    std::string stop;
    std::string length;
    std::string class_name;
    std::string name;
    if (!(fields >> vstart >> start >> stop >> length >> class_name >> name)) {
      ADD_FAILURE() << "map line not understood: " << line;
      break;
    }
    sections.push_back(Section{
        name, static_cast<std::uint32_t>(std::stoul(start, nullptr, 16)),
        static_cast<std::uint32_t>(std::stoul(length, nullptr, 16))});
  }
  return sections;
}

// The whole image, not only what runs: a sweep over the code from its first
// byte to its last.
TEST(Clock12ComImage, EveryInstructionInTheCodeIsAn8086Instruction) {
  const std::string image = read_bytes(image_path());
  ASSERT_FALSE(image.empty()) << image_path();
  const std::vector<Section> sections = map_sections();
  const Section* code = nullptr;
  for (const Section& section : sections) {
    if (section.name == ".text") {
      code = &section;
    }
  }
  ASSERT_NE(code, nullptr) << "no .text in " << CLOCK12_COM_MAP;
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

// DOS clears nothing past the end of the file, so every variable, zeroed
// ones too, must be inside it.
TEST(Clock12ComImage, HoldsEveryStaticInsideTheFile) {
  const std::string image = read_bytes(image_path());
  ASSERT_FALSE(image.empty()) << image_path();
  const std::vector<Section> sections = map_sections();
  ASSERT_FALSE(sections.empty());
  for (const Section& section : sections) {
    EXPECT_LE(section.start + section.size, load_offset + image.size())
        << section.name << " lies past the end of the file";
  }
}

// What the program did through DOS in one run on the emulated CPU.
struct DosRun {
  std::string console;
  int clock_calls = 0;
  int terminations = 0;
  int return_code = -1;
  int deepest_stack = 0;  // bytes below the initial SP, interrupts included
  std::uint64_t instructions = 0;
  std::vector<std::string> faults;
};

// The state that the hooks see: the clock that this DOS hands out, the run
// being recorded, and which bytes hold something that DOS or the program
// itself set; reading any other is relying on what an earlier program left
// in memory.
struct Emulation {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
  std::uint16_t image_size = 0;
  DosRun run;
  std::vector<bool> set;
  std::vector<std::uint64_t> set_by_the_program;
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
  Emulation& emulation = *static_cast<Emulation*>(data);
  DosRun& run = emulation.run;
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
      offset >= std::uint64_t{load_offset} + emulation.image_size) {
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
  Emulation& emulation = *static_cast<Emulation*>(data);
  const auto end = address + static_cast<std::uint64_t>(size);
  for (std::uint64_t byte = address; byte < end; ++byte) {
    if (byte >= emulation.set.size() || !emulation.set[byte]) {
      emulation.run.faults.push_back("read memory that nothing set, at " +
                                     hex(static_cast<unsigned>(byte), 5) +
                                     ", from " + where(uc));
      uc_emu_stop(uc);
      return;
    }
  }
}

void on_write(uc_engine* /*uc*/, uc_mem_type /*type*/, std::uint64_t address,
              int size, std::int64_t /*value*/, void* data) {
  Emulation& emulation = *static_cast<Emulation*>(data);
  const auto end = address + static_cast<std::uint64_t>(size);
  for (std::uint64_t byte = address; byte < end && byte < emulation.set.size();
       ++byte) {
    if (!emulation.set[byte]) {
      emulation.set[byte] = true;
      emulation.set_by_the_program.push_back(byte);
    }
  }
}

// This test's DOS: the three services that the program may use, as MS-DOS 2
// gives them, and nothing else.
void on_interrupt(uc_engine* uc, std::uint32_t number, void* data) {
  Emulation& emulation = *static_cast<Emulation*>(data);
  DosRun& run = emulation.run;
  note_stack(uc, run, interrupt_frame);
  const std::uint16_t ax = read_register(uc, UC_X86_REG_AX);
  const unsigned function = ax >> 8;
  if (number == 0x21 && function == 0x2C) {
    ++run.clock_calls;
    if (!run.console.empty()) {
      run.faults.push_back("read the clock after writing");
    }
    write_register(
        uc, UC_X86_REG_CX,
        static_cast<std::uint16_t>(emulation.hour << 8 | emulation.minute));
    write_register(uc, UC_X86_REG_DX,
                   static_cast<std::uint16_t>(emulation.second << 8 |
                                              emulation.hundredths));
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

constexpr std::uint8_t garbage = 0xA5;

// One emulated PC with this DOS, which loads the image afresh for each run,
// as DOS would. Every register DOS makes no promise about starts as garbage,
// the direction flag included, and every byte outside the program segment
// prefix and the image is garbage too. The engine, its memory and the code
// it has translated are kept from one run to the next, and only the bytes a
// run changed are put back, so that a whole day of runs takes seconds.
class Dos8086 {
 public:
  Dos8086() : image_(read_bytes(image_path())) {
    if (image_.empty() ||
        image_.size() > initial_sp - load_offset - stack_limit) {
      fault_ = "no image of a size that fits, at " + image_path();
      return;
    }
    emulation_.image_size = static_cast<std::uint16_t>(image_.size());
    emulation_.set.assign(memory_size, false);
    uc_engine* raw = nullptr;
    const uc_err opened = uc_open(UC_ARCH_X86, UC_MODE_16, &raw);
    if (opened != UC_ERR_OK) {
      fault_ = std::string("uc_open: ") + uc_strerror(opened);
      return;
    }
    uc_.reset(raw);
    uc_mem_map(raw, 0, memory_size, UC_PROT_ALL);
    const std::vector<std::uint8_t> filled(memory_size, garbage);
    uc_mem_write(raw, 0, filled.data(), filled.size());

    // The program segment prefix: INT 20h at its start, and a command tail
    // that the program must not read but may find there.
    const char tail[] = " /? hello";
    psp_[0] = 0xCD;
    psp_[1] = 0x20;
    psp_[0x80] = sizeof tail - 1;
    for (std::size_t i = 0; i + 1 < sizeof tail; ++i) {
      psp_[0x81 + i] = static_cast<std::uint8_t>(tail[i]);
    }
    psp_[0x81 + sizeof tail - 1] = '\r';
    for (std::uint64_t a = 0; a < load_offset + image_.size(); ++a) {
      emulation_.set[segment_base + a] = true;
    }
    emulation_.set[segment_base + initial_sp] = true;
    emulation_.set[segment_base + initial_sp + 1] = true;

    uc_hook hooks[4] = {};
    uc_hook_add(raw, &hooks[0], UC_HOOK_CODE,
                reinterpret_cast<void*>(&on_instruction), &emulation_, 1, 0);
    uc_hook_add(raw, &hooks[1], UC_HOOK_INTR,
                reinterpret_cast<void*>(&on_interrupt), &emulation_, 1, 0);
    uc_hook_add(raw, &hooks[2], UC_HOOK_MEM_READ,
                reinterpret_cast<void*>(&on_read), &emulation_, 1, 0);
    uc_hook_add(raw, &hooks[3], UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(&on_write), &emulation_, 1, 0);
  }

  // Runs the image to its end, or to the first fault, with the clock at the
  // given time.
  DosRun run(std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
             std::uint8_t hundredths) {
    if (!fault_.empty()) {
      DosRun failed;
      failed.faults.push_back(fault_);
      return failed;
    }
    uc_engine* const uc = uc_.get();
    for (const std::uint64_t byte : emulation_.set_by_the_program) {
      emulation_.set[byte] = false;
      uc_mem_write(uc, byte, &garbage, 1);
    }
    emulation_.set_by_the_program.clear();
    uc_mem_write(uc, segment_base, psp_, sizeof psp_);
    uc_mem_write(uc, segment_base + load_offset, image_.data(), image_.size());
    const std::uint8_t return_address[2] = {0, 0};
    uc_mem_write(uc, segment_base + initial_sp, return_address, 2);

    for (const int segment_register :
         {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
      write_register(uc, segment_register, program_segment);
    }
    write_register(uc, UC_X86_REG_SP, initial_sp);
    const int garbage_registers[] = {
        UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
        UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP};
    std::uint16_t value = 0x9C5B;
    for (const int r : garbage_registers) {
      write_register(uc, r, value);
      value = static_cast<std::uint16_t>(value * 31 + 0x1234);
    }
    const std::uint16_t direction_flag = 0x0400;
    write_register(uc, UC_X86_REG_FLAGS, 0x0002 | direction_flag);

    emulation_.hour = hour;
    emulation_.minute = minute;
    emulation_.second = second;
    emulation_.hundredths = hundredths;
    emulation_.run = DosRun{};
    DosRun& run = emulation_.run;
    const uc_err ran =
        uc_emu_start(uc, segment_base + load_offset, 0, 0, instruction_limit);
    if (ran != UC_ERR_OK) {
      std::ostringstream text;
      text << "stopped at " << where(uc) << ": " << ErrorText{ran};
      run.faults.push_back(text.str());
    }
    if (run.terminations == 0 && run.faults.empty()) {
      run.faults.push_back("did not end within " +
                           std::to_string(instruction_limit) + " instructions");
    }
    return run;
  }

 private:
  std::string image_;
  std::string fault_;
  std::unique_ptr<uc_engine, decltype(&uc_close)> uc_{nullptr, &uc_close};
  std::uint8_t psp_[load_offset] = {};
  Emulation emulation_;
};

// Everything a run must do, whatever the time: no fault, one clock call
// before the first character, one end with return code 0, and no more stack
// than DOS gives.
void expect_sound(const DosRun& run, const std::string& at) {
  for (const std::string& fault : run.faults) {
    ADD_FAILURE() << at << ": " << fault;
  }
  EXPECT_EQ(run.clock_calls, 1) << at;
  EXPECT_EQ(run.terminations, 1) << at;
  EXPECT_EQ(run.return_code, 0) << at;
  EXPECT_LE(run.deepest_stack, stack_limit) << at;
}

std::string clock_text(int hour, int minute, int second, int hundredths) {
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d",
                                  hour, minute, second, hundredths));
  return text;
}

class Clock12ComOn8086 : public testing::TestWithParam<ReportCase> {};

TEST_P(Clock12ComOn8086, ShowsTheTimeWithOneClockCallAndEndsWithZero) {
  const ReportCase& c = GetParam();
  Dos8086 dos;
  const DosRun run = dos.run(static_cast<std::uint8_t>(c.hour),
                             static_cast<std::uint8_t>(c.minute),
                             static_cast<std::uint8_t>(c.second),
                             static_cast<std::uint8_t>(c.hundredths));
  expect_sound(run, clock_text(c.hour, c.minute, c.second, c.hundredths));
  EXPECT_EQ(run.console, c.shown);
  RecordProperty("instructions", static_cast<int>(run.instructions));
  RecordProperty("stack_bytes", run.deepest_stack);
}

INSTANTIATE_TEST_SUITE_P(
    TellingTimes, Clock12ComOn8086, testing::ValuesIn(report_cases),
    [](const testing::TestParamInfo<ReportCase>& param_info) {
      return shows_name(param_info.param.shown);
    });

// The DOS program shares no code with the C++ report, so it is held to the
// same oracle at every second of the day, as the report is.
TEST(Clock12ComWholeDay, EverySecondMatchesStrftime) {
  Dos8086 dos;
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      for (int second = 0; second < 60; ++second) {
        const DosRun run = dos.run(static_cast<std::uint8_t>(hour),
                                   static_cast<std::uint8_t>(minute),
                                   static_cast<std::uint8_t>(second), 50);
        const std::string at = clock_text(hour, minute, second, 50);
        expect_sound(run, at);
        ASSERT_EQ(run.console, shown_by_strftime(hour, minute, second)) << at;
        ASSERT_FALSE(testing::Test::HasFailure()) << at;
      }
    }
  }
}

// Every hundredths value that DOS may hand over, at the edges of the day and
// of noon: none of them shows.
TEST(Clock12ComHundredths, NeverChangeTheText) {
  Dos8086 dos;
  for (const ReportCase& c : report_cases) {
    for (int hundredths = 0; hundredths <= 99; ++hundredths) {
      const DosRun run = dos.run(static_cast<std::uint8_t>(c.hour),
                                 static_cast<std::uint8_t>(c.minute),
                                 static_cast<std::uint8_t>(c.second),
                                 static_cast<std::uint8_t>(hundredths));
      const std::string at = clock_text(c.hour, c.minute, c.second, hundredths);
      expect_sound(run, at);
      ASSERT_EQ(run.console, c.shown) << at;
    }
  }
}

}  // namespace
