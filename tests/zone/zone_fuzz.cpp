// libFuzzer target for the zone reader: its answer against glibc's
// localtime_r, in this process, on zone files, posixrules files and TZ
// values built from the input, at instants around the changes they name.
// The reader must give glibc's time of day wherever glibc's own answer is
// defined (glibc_undefined below lists where it is not), and never crash,
// read outside its bytes or overflow (AddressSanitizer and UBSan).
//
// The input is a stream of choices, one byte each (a byte past the end
// reads as zero): any bytes make a case, most of them a well-formed one.
// On a difference it prints the case as commands that show it with date,
// and aborts, so that libFuzzer keeps the input.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/zone_files.h"
#include "tests/zone/glibc_zone.h"
#include "zone/zone.h"

namespace {

class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size)
      : at_(data), end_(data + size) {}
  // A number below `n`.
  unsigned pick(unsigned n) {
    const unsigned byte = at_ < end_ ? *at_++ : 0U;
    return n == 0 ? 0 : byte % n;
  }
  // True one time in `n`.
  bool one_in(unsigned n) { return pick(n) == 0; }
  std::uint64_t bits(int bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) {
      value = value << 8U | pick(256);
    }
    return value;
  }
  // Bytes up to a zero byte or the end, at most `limit`.
  std::string text(std::size_t limit) {
    std::string bytes;
    while (at_ < end_ && *at_ != 0 && bytes.size() < limit) {
      bytes += static_cast<char>(*at_++);
    }
    if (at_ < end_) {
      ++at_;
    }
    return bytes;
  }
  std::string rest() {
    std::string bytes(reinterpret_cast<const char*>(at_),
                      static_cast<std::size_t>(end_ - at_));
    at_ = end_;
    return bytes;
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

template <typename T, std::size_t N>
const T& one_of(Choices& c, const T (&items)[N]) {
  return items[c.pick(N)];
}

// TZ values, from POSIX's grammar and the ways glibc reads past it.

std::string name_text(Choices& c) {
  static const char* const odd[] = {"AB", "<>",    "<A>", "<+05",
                                    "",   "<EST>", "E5",  "<a-b+c9>"};
  switch (c.pick(8)) {
    case 0:
      return one_of(c, odd);
    case 1: {
      std::string name = "<";
      name += c.one_in(2) ? '+' : '-';
      name += std::to_string(c.pick(25));
      return name + (c.one_in(2) ? std::to_string(c.pick(60)) : "") + ">";
    }
    default: {
      // Few letters: glibc keeps every name it has seen, for good, in a
      // list it searches from the start each time.
      static const char letters[] = "ESTDXz";
      std::string name;
      const unsigned length = 3 + c.pick(3);
      for (unsigned k = 0; k < length; ++k) {
        name += letters[c.pick(sizeof letters - 1)];
      }
      return name;
    }
  }
}

std::string number_text(Choices& c, unsigned usual) {
  static const char* const odd[] = {"24",    "25",    "99",
                                    "65535", "65536", "65541",
                                    "167",   "168",   "18446744073709551617",
                                    "00",    " 5",    "-5"};
  if (c.one_in(5)) {
    return one_of(c, odd);
  }
  return std::to_string(c.pick(usual));
}

std::string clock_text(Choices& c, unsigned hours) {
  std::string text = number_text(c, hours);
  if (c.one_in(3)) {
    text += ":" + number_text(c, 60);
    if (c.one_in(2)) {
      text += ":" + number_text(c, 60);
    }
  }
  return text;
}

std::string offset_text(Choices& c) {
  static const char* const signs[] = {"", "", "+", "-", "--", "+-"};
  if (c.one_in(10)) {
    return "";
  }
  return one_of(c, signs) + clock_text(c, 26);
}

std::string date_text(Choices& c) {
  static const char* const odd[] = {"",   "x",    "M3.2", "J0",      "J",
                                    "M",  "Mx",   "366",  "M3.2.0x", "J366",
                                    "M0", "M3.0", "M3.6", "M3.1.7",  "M13.1.0"};
  switch (c.pick(8)) {
    case 0:
      return one_of(c, odd);
    case 1:
      return "J" + number_text(c, 367);
    case 2:
      return number_text(c, 367);
    default: {
      const std::string month =
          c.one_in(12) ? number_text(c, 14) : std::to_string(1 + c.pick(12));
      const std::string week =
          c.one_in(12) ? number_text(c, 7) : std::to_string(1 + c.pick(5));
      const std::string day =
          c.one_in(12) ? number_text(c, 8) : std::to_string(c.pick(7));
      return "M" + month + "." + week + "." + day;
    }
  }
}

std::string time_text(Choices& c) {
  switch (c.pick(8)) {
    case 0:
      return "/";
    case 1:
      return "/-" + clock_text(c, 168);
    case 2:
      return c.one_in(2) ? "/x" : "/-";
    case 3:
    case 4:
      return "/" + clock_text(c, 168);
    default:
      return "";
  }
}

std::string rule_text(Choices& c) {
  std::string tz = name_text(c) + offset_text(c);
  if (c.one_in(4)) {
    return tz;  // standard time only
  }
  tz += name_text(c);
  if (c.one_in(2)) {
    tz += offset_text(c);
  }
  switch (c.pick(8)) {
    case 0:
      return tz;  // daylight saving time without dates
    case 1:
      return tz + ",";
    case 2:
      return tz + "," + date_text(c) + time_text(c);
    case 3:
      return tz + "," + date_text(c) + time_text(c) + "," +
             (c.one_in(2) ? "x" : "");
    default:
      tz +=
          "," + date_text(c) + time_text(c) + "," + date_text(c) + time_text(c);
      if (c.one_in(8)) {
        tz += c.one_in(2) ? "," : "x";
      }
      return tz;
  }
}

// Zone files. Times sit near a base that ranges from before any year a
// clock reads to far past today.
const std::int64_t bases[] = {
    -62150000000,
    -62135596800,  // 0001-01-01
    -12219292800,  // 1582-10-15
    -2208988800,      -1000000000, -86400,     0,
    1000000000,       1700000000,  2147483647, 4102444800,
    253402300800,  // 10000-01-01
    -1000000000000001};

std::int64_t near_base(Choices& c) {
  static const std::int64_t steps[] = {0,      1,        3600,     86400,
                                       604800, 15778476, 31556952, 1000000000};
  const std::int64_t base = one_of(c, bases);
  const std::int64_t step = one_of(c, steps);
  return base + step * (static_cast<std::int64_t>(c.pick(9)) - 4);
}

// Glibc's names of abbreviations: four of them, zero-terminated.
const char names[] = "AAA\0BBB\0CCCC\0D\0";

ZoneParts made_zone(Choices& c) {
  static const char versions[] = {'\0', '2', '2', '3', '3', '4', '1'};
  static const std::int32_t offsets[] = {
      0,      3600,  -3600, 32400, -18000, 19800,  -10800, 20700,
      -86400, 86400, 89999, 1,     -25200, 123456, 45296,  -3601};
  ZoneParts parts;
  parts.version = one_of(c, versions);
  const unsigned types = 1 + c.pick(4);
  for (unsigned k = 0; k < types; ++k) {
    const std::int32_t offset = c.one_in(16)
                                    ? static_cast<std::int32_t>(c.bits(4))
                                    : one_of(c, offsets);
    unsigned char abbreviation = static_cast<unsigned char>(4 * c.pick(3));
    if (c.one_in(16)) {
      abbreviation = static_cast<unsigned char>(c.pick(sizeof names));
    }
    parts.types.push_back(ZoneType{offset, c.one_in(2), abbreviation});
  }
  parts.names.assign(names, sizeof names - 1);
  if (c.one_in(16)) {
    parts.names.resize(c.pick(static_cast<unsigned>(parts.names.size())));
  }
  std::int64_t when = near_base(c);
  const unsigned transitions = c.pick(9);
  for (unsigned k = 0; k < transitions; ++k) {
    static const std::int64_t gaps[] = {1, 3600, 2629746, 15778476, 100000000};
    when += one_of(c, gaps) * (1 + c.pick(3));
    unsigned index = c.pick(types);
    if (c.one_in(32)) {
      index = types;
    }
    parts.transitions.emplace_back(when, static_cast<unsigned char>(index));
  }
  // A correction may also stay as it was: a version 4 file marks when its
  // table expires so, and a truncated one may start at any correction.
  static const std::int32_t leap_steps[] = {-1, 0, 1, 1};
  const unsigned leaps = c.one_in(3) ? 1 + c.pick(3) : 0;
  std::int64_t leap_when = near_base(c);
  std::int32_t correction = 0;
  for (unsigned k = 0; k < leaps; ++k) {
    leap_when += c.one_in(2) ? 1 : 15778476 * (1 + c.pick(4));
    correction += one_of(c, leap_steps);
    parts.leaps.emplace_back(leap_when, correction);
  }
  if (c.one_in(3)) {
    for (unsigned k = 0; k < types; ++k) {
      parts.standard_flags += static_cast<char>(c.pick(2));
    }
  }
  if (c.one_in(3)) {
    for (unsigned k = 0; k < types; ++k) {
      parts.universal_flags += static_cast<char>(c.pick(2));
    }
  }
  switch (c.pick(8)) {
    case 0:
      parts.footer = "";
      break;
    case 1:
      parts.footer = "\n\n";
      break;
    case 2:
      parts.footer = "\n" + rule_text(c);  // no final newline
      break;
    default:
      parts.footer = "\n" + rule_text(c) + "\n";
  }
  return parts;
}

const char* const system_zones[] = {
    "Asia/Tokyo",        "America/New_York", "Europe/Paris",
    "Australia/Sydney",  "right/UTC",        "Europe/London",
    "America/Sao_Paulo", "Pacific/Chatham",  "Africa/Casablanca",
    "Asia/Kolkata",      "America/St_Johns", "Europe/Dublin",
    "Antarctica/Troll",  "Pacific/Apia",     "right/Europe/Berlin",
    "Asia/Tehran"};

std::string broken(Choices& c, std::string bytes) {
  if (bytes.empty()) {
    return bytes;
  }
  const auto place = [&] {
    return static_cast<std::size_t>(c.bits(2)) % bytes.size();
  };
  switch (c.pick(4)) {
    case 0:
      bytes.resize(place());
      break;
    case 1:
      bytes[place()] = static_cast<char>(c.pick(256));
      break;
    case 2:
      // A count in a header: the first or, in a version 2 file, often the
      // second.
      if (bytes.size() >= 44) {
        bytes[20 + c.pick(24)] = static_cast<char>(c.pick(256));
      }
      break;
    default:
      bytes.erase(place(), 1 + c.pick(8));
  }
  return bytes;
}

// A zone file's bytes, with the times it names.
struct Made {
  std::string bytes;
  std::vector<std::int64_t> times;
};

Made zone_bytes(Choices& c) {
  Made made;
  switch (c.pick(8)) {
    case 0: {
      made.bytes = file_bytes(zoneinfo / one_of(c, system_zones));
      if (c.one_in(2)) {
        // Its footer replaced.
        const std::size_t cut = made.bytes.rfind('\n', made.bytes.size() - 2);
        if (cut != std::string::npos) {
          made.bytes.resize(cut);
          made.bytes += "\n" + rule_text(c) + (c.one_in(4) ? "" : "\n");
        }
      }
      break;
    }
    case 1:
      made.bytes = c.one_in(4) ? c.rest() : "";
      break;
    default: {
      const ZoneParts parts = made_zone(c);
      made.bytes = zone_file(parts);
      for (const auto& transition : parts.transitions) {
        made.times.push_back(transition.first);
      }
      for (const auto& leap : parts.leaps) {
        made.times.push_back(leap.first);
      }
    }
  }
  if (c.one_in(8)) {
    made.bytes = broken(c, made.bytes);
  }
  return made;
}

// What glibc reads from a file, as far as the cases it leaves undefined
// need: the counts of the last header it read, and whether it took the
// file.
struct GlibcFile {
  bool header = false;  // a header read: its leap second count stands
  bool taken = false;
  std::uint64_t leaps = 0;
  std::uint64_t types = 0;
  std::uint64_t transitions = 0;
  std::int64_t last = 0;  // the last transition
  // For moving posixrules' transitions to a TZ's offsets: each one's
  // time, and its type's flags, as __tzfile_default reads them.
  struct Transition {
    std::int64_t time;
    bool dst, standard, universal;
  };
  std::vector<Transition> times;
  std::int64_t rule_stdoff = 0;
  std::optional<std::string> footer;
  bool names_run_on = false;  // an abbreviation with no zero byte after it
  bool huge = false;  // glibc would ask malloc for more than it can give
};

std::uint64_t be(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int k = 0; k < width; ++k) {
    value = value << 8U |
            static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  }
  return value;
}

// A header's count, widened as glibc widens it: sign first.
std::uint64_t header_count(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(be(bytes, at, 4)))));
}

// Sums as glibc's size_t sums, with its checks where it has them.
bool add(std::uint64_t& sum, std::uint64_t a, std::uint64_t b) {
  if (b != 0 && a > (~0ULL - sum) / b) {
    return false;
  }
  sum += a * b;
  return true;
}

GlibcFile glibc_file(const std::string& path) {
  GlibcFile file;
  // A folder opens but cannot be read: no header either.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return file;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::size_t at = 0;
  int width = 4;
  for (;;) {
    if (bytes.size() < at + 44 || bytes.compare(at, 4, "TZif") != 0) {
      return file;
    }
    file.header = true;
    file.transitions = header_count(bytes, at + 32);
    file.types = header_count(bytes, at + 36);
    file.leaps = header_count(bytes, at + 28);
    const std::uint64_t chars = header_count(bytes, at + 40);
    const std::uint64_t isstd = header_count(bytes, at + 24);
    const std::uint64_t isut = header_count(bytes, at + 20);
    if (isstd > file.types || isut > file.types) {
      return file;
    }
    if (width == 4 && bytes[at + 4] != '\0') {
      width = 8;
      const std::uint64_t skip = file.transitions * 5 + file.types * 6 + chars +
                                 file.leaps * 8 + isstd + isut;
      const auto to =
          static_cast<std::int64_t>(at + 44) + static_cast<std::int64_t>(skip);
      if (to < 0) {
        return file;
      }
      at = static_cast<std::size_t>(to);
      continue;
    }
    if (width == 4) {
      // A version 1 file's counts are not checked against its size before
      // glibc allocates its tables.
      const std::uint64_t total =
          file.transitions * 9 + file.leaps * 16 + file.types * 8 + chars;
      file.huge = total > (64U << 20U);
    }
    at += 44;
    std::uint64_t need = 0;
    if (!add(need, file.transitions, static_cast<std::uint64_t>(width) + 1) ||
        !add(need, file.types, 6) || !add(need, chars, 1) ||
        !add(need, file.leaps, static_cast<std::uint64_t>(width) + 4) ||
        !add(need, isstd, 1) || !add(need, isut, 1) ||
        need > bytes.size() - at) {
      return file;
    }
    // After the tables, glibc wants room for a newline and at least one
    // byte that it ends with a zero byte, read or not.
    const std::uint64_t room = bytes.size() - at - need;
    if (width == 8 && room < 2) {
      return file;
    }
    const std::size_t times = at;
    const std::size_t indexes = times + file.transitions * width;
    const std::size_t types = indexes + file.transitions;
    const std::size_t zone_names = types + file.types * 6;
    for (std::uint64_t k = 0; k < file.transitions; ++k) {
      if (static_cast<unsigned char>(bytes[indexes + k]) >= file.types) {
        return file;
      }
    }
    for (std::uint64_t k = 0; k < file.types; ++k) {
      if (static_cast<unsigned char>(bytes[types + 6 * k + 4]) > 1 ||
          static_cast<unsigned char>(bytes[types + 6 * k + 5]) > chars) {
        return file;
      }
    }
    const std::size_t after = at + need;
    if (width == 8 && bytes[after] == '\n') {
      // The room less the newline and the zero byte glibc ends it with.
      const std::string text = bytes.substr(after + 1, room - 2);
      file.footer = text.substr(0, text.find('\0'));
    }
    for (std::uint64_t k = 0; k < file.types; ++k) {
      const std::size_t start =
          zone_names + static_cast<unsigned char>(bytes[types + 6 * k + 5]);
      if (bytes.find('\0', start) >= zone_names + chars && !file.footer) {
        file.names_run_on = true;
      }
    }
    const std::size_t standard =
        zone_names + chars + file.leaps * (static_cast<std::size_t>(width) + 4);
    const std::size_t universal = standard + isstd;
    const auto offset_of = [&](std::size_t type) {
      return static_cast<std::int64_t>(static_cast<std::int32_t>(
          static_cast<std::uint32_t>(be(bytes, types + 6 * type, 4))));
    };
    for (std::uint64_t k = 0; k < file.transitions; ++k) {
      const std::uint64_t raw =
          be(bytes, times + k * static_cast<std::size_t>(width), width);
      const std::size_t type = static_cast<unsigned char>(bytes[indexes + k]);
      file.times.push_back(GlibcFile::Transition{
          width == 4 ? static_cast<std::int64_t>(static_cast<std::int32_t>(
                           static_cast<std::uint32_t>(raw)))
                     : static_cast<std::int64_t>(raw),
          bytes[types + 6 * type + 4] != 0,
          type < isstd && bytes[standard + type] != 0,
          type < isut && bytes[universal + type] != 0});
    }
    if (file.transitions > 0) {
      file.last = file.times.back().time;
      for (std::size_t k = file.times.size(); k-- > 0;) {
        const std::size_t type = static_cast<unsigned char>(bytes[indexes + k]);
        if (bytes[types + 6 * type + 4] == 0) {
          file.rule_stdoff = offset_of(type);
          break;
        }
      }
    }
    if (file.footer && file.footer->empty()) {
      file.footer.reset();
    }
    file.taken = true;
    return file;
  }
}

// How glibc's __tzset_parse_tz reads the start of a value: its names and
// offsets, with sscanf as it uses it; the rest is left in `tz`.
bool parse_name(const char*& tz) {
  const char* p = tz;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
    ++p;
  }
  if (p - tz < 3) {
    p = tz;
    if (*p++ != '<') {
      return false;
    }
    const char* const start = p;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
           (*p >= '0' && *p <= '9') || *p == '+' || *p == '-') {
      ++p;
    }
    if (*p++ != '>' || p - start < 4) {
      return false;
    }
  }
  tz = p;
  return true;
}

// Stores the offset east of UTC in `offset`.
bool parse_offset(const char*& tz, bool standard, std::int64_t& offset) {
  if (standard && *tz != '+' && *tz != '-' && (*tz < '0' || *tz > '9')) {
    return false;
  }
  const std::int64_t sign = *tz == '-' ? 1 : -1;
  if (*tz == '+' || *tz == '-') {
    ++tz;
  }
  unsigned short hh = 0;
  unsigned short mm = 0;
  unsigned short ss = 0;
  int consumed = 0;
  // NOLINTNEXTLINE(cert-err34-c): glibc's own reading, as it does it
  if (std::sscanf(tz, "%hu%n:%hu%n:%hu%n", &hh, &consumed, &mm, &consumed, &ss,
                  &consumed) <= 0) {
    if (standard) {
      return false;
    }
    offset += 3600;  // an hour ahead of standard time
    return true;
  }
  offset = sign * (std::min<std::int64_t>(hh, 24) * 3600 +
                   std::min<std::int64_t>(mm, 59) * 60 +
                   std::min<std::int64_t>(ss, 59));
  tz += consumed;
  return true;
}

enum class Names { no_rules, no_dates, dates };

struct Offsets {
  std::int64_t standard = 0;
  std::int64_t daylight = 0;
};

Names parse_names(const char*& tz, Offsets* offsets = nullptr) {
  Offsets own{};
  Offsets& found = offsets != nullptr ? *offsets : own;
  if (!parse_name(tz) || !parse_offset(tz, true, found.standard) ||
      *tz == '\0') {
    return Names::no_rules;
  }
  if (parse_name(tz)) {
    found.daylight = found.standard;
    parse_offset(tz, false, found.daylight);
    if (*tz == '\0' || (tz[0] == ',' && tz[1] == '\0')) {
      return Names::no_dates;
    }
  }
  return Names::dates;
}

// One rule, as glibc's parse_rule reads it; `bad_month` where it leaves a
// month outside 1 to 12 behind, which compute_change would read its
// tables at.
bool parse_rule(const char*& tz, bool& bad_month) {
  if (*tz == ',') {
    ++tz;
  }
  if (*tz == 'J' || (*tz >= '0' && *tz <= '9')) {
    const bool julian = *tz == 'J';
    if (julian && (*++tz < '0' || *tz > '9')) {
      return false;
    }
    char* end = nullptr;
    const unsigned long day = std::strtoul(tz, &end, 10);
    if (end == tz || day > 365 || (julian && day == 0)) {
      return false;
    }
    tz = end;
  } else if (*tz == 'M') {
    unsigned short m = 0;
    unsigned short n = 0;
    unsigned short d = 0;
    int consumed = 0;
    // NOLINTNEXTLINE(cert-err34-c): glibc's own reading, as it does it
    const int got = std::sscanf(tz, "M%hu.%hu.%hu%n", &m, &n, &d, &consumed);
    bad_month = bad_month || m < 1 || m > 12;
    if (got != 3 || m < 1 || m > 12 || n < 1 || n > 5 || d > 6) {
      return false;
    }
    tz += consumed;
  } else if (*tz != '\0') {
    return false;
  }
  if (*tz != '\0' && *tz != '/' && *tz != ',') {
    return false;
  }
  if (*tz == '/') {
    if (*++tz == '\0') {
      return false;
    }
    if (*tz == '-') {
      ++tz;
    }
    unsigned short hh = 0;
    unsigned short mm = 0;
    unsigned short ss = 0;
    int consumed = 0;
    // NOLINTNEXTLINE(cert-err34-c): glibc's own reading, as it does it
    static_cast<void>(std::sscanf(tz, "%hu%n:%hu%n:%hu%n", &hh, &consumed, &mm,
                                  &consumed, &ss, &consumed));
    tz += consumed;
  }
  return true;
}

bool month_out_of_range(const char* tz) {
  bool bad = false;
  if (parse_rule(tz, bad)) {
    static_cast<void>(parse_rule(tz, bad));
  }
  return bad;
}

struct Case {
  std::string folder;
  std::optional<std::string> tz;
  std::optional<std::string> tzdir;
  // As glibc reads them: the file TZ names, and posixrules.
  GlibcFile named;
  GlibcFile posixrules;
  std::string name;  // TZ as glibc takes it, "" for UTC with no file
};

void read_as_glibc(Case& c) {
  const std::string folder =
      c.tzdir && !c.tzdir->empty() ? *c.tzdir : "/usr/share/zoneinfo";
  const auto path_of = [&](const std::string& name) {
    return name.starts_with("/") ? name : folder + "/" + name;
  };
  c.name = c.tz ? *c.tz : "/etc/localtime";
  if (c.name.empty()) {
    c.name = "Universal";
  } else if (c.name.starts_with(":")) {
    c.name.erase(0, 1);
  }
  if (!c.name.empty()) {
    c.named = glibc_file(path_of(c.name));
  }
  c.posixrules = glibc_file(path_of("posixrules"));
}

// 00:00 UTC on the first of January of `year`, proleptic Gregorian.
std::time_t year_start(long long year) {
  const long long y = year - 1;  // counted from March, as 1 March year - 1
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long of_era = y - era * 400;
  const long long days =
      era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + 306 - 719468;
  return static_cast<std::time_t>(days * 86400);
}

// The year of `instant` in UTC, as __tz_compute reckons a rule's changes
// for it: from the instant alone (__offtime with no leap correction). Not
// gmtime_r's year: in this process, that takes off the leap seconds of
// whatever zone glibc read last, and a leap second in the year 0 moves the
// first second of the year 1 back into it.
long long utc_year(std::time_t instant) {
  const auto average = static_cast<long long>(instant) / 31'556'952;
  long long year = 1970 + average;
  while (year_start(year) > instant) {
    --year;
  }
  while (year_start(year + 1) <= instant) {
    ++year;
  }
  return year;
}

// Where glibc's own answer is undefined, why; nullptr where it is defined.
// Each names the place in glibc 2.36 (time/tzfile.c, time/tzset.c) that
// makes it so; CONTRIBUTING repeats them.
const char* glibc_undefined(const Case& c, std::time_t instant) {
  std::tm utc{};
  if (gmtime_r(&instant, &utc) == nullptr) {
    return "no time";  // __offtime fails: localtime_r gives none
  }
  const long long year = utc_year(instant);
  if (c.name.empty()) {
    return nullptr;  // UTC, with no file tried
  }
  GlibcFile file = c.named;
  std::optional<std::string> rules;
  if (!file.taken) {
    if (c.name == "/etc/localtime") {
      return nullptr;  // UTC
    }
    const char* text = c.name.c_str();
    Offsets offsets;
    if (parse_names(text, &offsets) == Names::no_dates && c.posixrules.taken &&
        c.posixrules.types >= 2) {
      // __tzfile_default moves posixrules' transitions to the offsets
      // given; a fresh process has no daylight saving offset to take off.
      file = c.posixrules;
      bool dst = false;
      for (GlibcFile::Transition& t : file.times) {
        std::int64_t shift = offsets.standard - file.rule_stdoff;
        if (t.universal) {
          shift = 0;
        } else if (dst && !t.standard) {
          shift = offsets.daylight;
        }
        t.time = static_cast<std::int64_t>(static_cast<std::uint64_t>(t.time) +
                                           static_cast<std::uint64_t>(shift));
        dst = t.dst;
      }
      if (!file.times.empty()) {
        file.last = file.times.back().time;
      }
    }
    if (!file.taken) {
      rules = c.name;
    }
  }
  if (file.taken) {
    // __tzfile_read: with no types, rule_stdoff reads types[0], past its
    // table; __tzstring's strlen runs past an unterminated last name.
    if (file.types == 0) {
      return "a zone file with no local time type";
    }
    if (file.names_run_on) {
      return "an abbreviation unterminated, with no footer behind it";
    }
    if (file.transitions == 0 || instant < file.last || !file.footer) {
      return nullptr;
    }
    const char* text = file.footer->c_str();
    if (parse_names(text) == Names::no_dates) {
      // __tzfile_default, called from __tzset_parse_tz in the middle of
      // __tzfile_compute: __tzfile_read frees the tables, and refusing
      // posixrules leaves num_leaps over freed memory.
      const GlibcFile& posixrules = c.posixrules;
      if (posixrules.taken && posixrules.types == 0) {
        return "a posixrules with no local time type";
      }
      if (posixrules.taken && posixrules.names_run_on) {
        return "a posixrules abbreviation unterminated";
      }
      const std::uint64_t leaps =
          posixrules.header ? posixrules.leaps : file.leaps;
      if (!posixrules.taken && leaps > 0) {
        return "leap seconds read from freed tables";
      }
    }
    rules = *file.footer;
  }
  // compute_change: __mon_yday[leap][m] for any month the rule left, in
  // every year but the year 0, which it takes as already reckoned.
  const char* text = rules->c_str();
  if (parse_names(text) != Names::no_rules && year != 0 &&
      month_out_of_range(text)) {
    return "a month out of range read from __mon_yday";
  }
  // compute_change: (year - 1970) * 365 + ... in int arithmetic.
  if (year > 5'000'000) {
    return "the year of a rule change past an int";
  }
  return nullptr;
}

// The files of one case, read from disk as the program reads them.
struct Loaded {
  std::deque<std::string> files;
  char path[zone::path_room];
  static char* room(void* context) {
    return static_cast<Loaded*>(context)->path;
  }
  static bool load(void* context, const char* path, zone::File* file) {
    std::ifstream in(path, std::ios::binary);
    struct stat status {};
    if (!in || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
      return false;
    }
    auto& files = static_cast<Loaded*>(context)->files;
    files.emplace_back(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
    *file =
        zone::File{reinterpret_cast<const unsigned char*>(files.back().data()),
                   files.back().size(), true};
    return true;
  }
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char ch : text) {
    out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return out + "'";
}

std::string printf_command(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return "";
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::string command = "printf '";
  for (const char ch : bytes) {
    char escape[8];
    static_cast<void>(std::snprintf(escape, sizeof escape, "\\x%02x",
                                    static_cast<unsigned char>(ch)));
    command += escape;
  }
  return command + "' > " + quoted(path) + "\n";
}

[[noreturn]] void report(const Case& c, std::time_t instant,
                         const std::string& reader, const std::string& glibc) {
  std::string text = "clock12 zone fuzz: the reader and glibc differ\n";
  text += "  at " + std::to_string(instant) + ": reader " + reader +
          ", glibc " + glibc + "\n";
  text += "To see it with date:\n  mkdir -p " + quoted(c.folder) + "\n";
  for (const char* name : {"/zone", "/posixrules"}) {
    const std::string command = printf_command(c.folder + name);
    if (!command.empty()) {
      text += "  " + command;
    }
  }
  text += "  ";
  text += c.tz ? "TZ=" + quoted(*c.tz) : std::string("unset TZ;");
  text += c.tzdir ? " TZDIR=" + quoted(*c.tzdir) : std::string(" ");
  text += " date -d @" + std::to_string(instant) + " +%T\n";
  static_cast<void>(std::fputs(text.c_str(), stderr));
  std::abort();
}

// Seconds into the UTC day that a time of day "H:MM:SS" is ahead by.
long ahead(const std::string& shown, std::time_t instant) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  // NOLINTNEXTLINE(cert-err34-c): our own text, read back
  if (std::sscanf(shown.c_str(), "%d:%d:%d", &hour, &minute, &second) != 3) {
    return -1;
  }
  const long day = 86400;
  const long utc = static_cast<long>(((instant % day) + day) % day);
  return ((hour * 3600L + minute * 60L + second - utc) % day + day) % day;
}

// Instants where the offset changes between `low` and `high`, as found by
// halving on `offset_at`: each change and a second either side.
template <typename OffsetAt>
void changes(std::time_t low, std::time_t high, OffsetAt offset_at,
             std::vector<std::time_t>& found) {
  const long at_low = offset_at(low);
  if (offset_at(high) == at_low) {
    return;
  }
  while (high - low > 1) {
    const std::time_t middle = low + (high - low) / 2;
    (offset_at(middle) == at_low ? low : high) = middle;
  }
  found.insert(found.end(), {high - 1, high, high + 1});
}

std::string fresh_folder() {
  static const std::string root = [] {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("clock12-zone-fuzz-" + std::to_string(getpid())))
                           .string();
    std::filesystem::create_directories(path);
    return path;
  }();
  static unsigned long long cases = 0;
  std::string folder = root + "/" + std::to_string(++cases);
  std::filesystem::create_directories(folder);
  return folder;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) {
    static_cast<void>(std::fprintf(stderr, "cannot write %s\n", path.c_str()));
    std::abort();
  }
}

// What a run did, printed as it ends: cases, instants compared, and
// instants left out, by reason.
struct Tally {
  unsigned long long cases = 0;
  unsigned long long reader_only = 0;
  unsigned long long compared = 0;
  std::vector<std::pair<const char*, unsigned long long>> left_out;
  void leave_out(const char* reason) {
    for (auto& [name, count] : left_out) {
      if (name == reason) {
        ++count;
        return;
      }
    }
    left_out.emplace_back(reason, 1);
  }
  ~Tally() {
    std::string text = "zone fuzz: " + std::to_string(cases) + " cases (" +
                       std::to_string(reader_only) + " by the reader alone), " +
                       std::to_string(compared) + " instants compared";
    for (const auto& [name, count] : left_out) {
      text += "; " + std::to_string(count) + " left out: " + name;
    }
    static_cast<void>(std::fprintf(stderr, "%s\n", text.c_str()));
  }
};

Tally tally;

}  // namespace

// glibc's own malloc, which AddressSanitizer stands in for, may be asked
// for more than it can give by a zone file's counts; glibc then refuses
// the file, as it does outside this process.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Choices c(data, size);
  Case setting;
  setting.folder = fresh_folder();
  const std::string zone_path = setting.folder + "/zone";
  std::vector<std::time_t> instants;

  // TZ: a value from the grammar, or given whole, or naming the file.
  const unsigned tz_kind = c.pick(10);
  if (tz_kind == 0) {
    setting.tz = c.text(300);
  } else if (tz_kind <= 3) {
    setting.tz = (c.one_in(8) ? ":" : "") + rule_text(c);
  } else if (tz_kind == 4) {
    setting.tz = c.one_in(4) ? std::optional<std::string>{}
                             : std::optional<std::string>{""};
  } else {
    static const char* const forms[] = {"", ":", "", ":"};
    const char* const form = one_of(c, forms);
    setting.tz = form + (c.one_in(2) ? zone_path : std::string("zone"));
  }
  // TZDIR: the case's folder, with or without posixrules, or unset, or
  // empty (the system's folder).
  if (c.one_in(16)) {
    setting.tzdir = "";
  } else if (!c.one_in(8)) {
    setting.tzdir = setting.folder;
    switch (c.pick(6)) {
      case 0:
        break;  // no posixrules
      case 1:
        write_file(setting.folder + "/posixrules",
                   file_bytes(zoneinfo / one_of(c, system_zones)));
        break;
      case 2:
        write_file(setting.folder + "/posixrules",
                   broken(c, file_bytes(zoneinfo / "America/New_York")));
        break;
      default: {
        const Made posixrules = zone_bytes(c);
        write_file(setting.folder + "/posixrules", posixrules.bytes);
        for (const std::int64_t t : posixrules.times) {
          instants.insert(instants.end(), {t - 1, t, t + 1});
        }
      }
    }
  }
  const Made zone_file_made = zone_bytes(c);
  write_file(zone_path, zone_file_made.bytes);
  for (const std::int64_t t : zone_file_made.times) {
    instants.insert(instants.end(), {t - 1, t, t + 1});
  }

  // Instants: at the files' times, a second either side, and at the
  // changes glibc and the reader show in a few years, far and near.
  Loaded loaded;
  const zone::Setting of{setting.tz ? setting.tz->c_str() : nullptr,
                         setting.tzdir ? setting.tzdir->c_str() : nullptr,
                         false};
  zone::Zone zone{};
  zone::load(of, zone::Loader{&Loaded::room, &Loaded::load, &loaded}, &zone);
  read_as_glibc(setting);
  // glibc would ask for gigabytes, or a size that wrapped, for such a file
  // before it refused it, beyond this process's memory limit; or its
  // strlen would run past a name as it reads the file. The reader alone,
  // for its memory safety.
  const auto unsafe = [](const GlibcFile& file) {
    return file.huge || (file.taken && file.names_run_on);
  };
  ++tally.cases;
  if (unsafe(setting.named) || unsafe(setting.posixrules)) {
    ++tally.reader_only;
    for (const std::int64_t t : zone_file_made.times) {
      static_cast<void>(zone::local_time(zone, t));
    }
    static_cast<void>(zone::local_time(zone, 0));
    std::filesystem::remove_all(setting.folder);
    return 0;
  }
  glibc_select(ZoneCase{setting.tz, setting.tzdir});
  const auto glibc_ahead = [&setting](std::time_t t) {
    return glibc_undefined(setting, t) != nullptr ? -2
                                                  : ahead(glibc_time(t), t);
  };
  const auto reader_ahead = [&zone](std::time_t t) {
    return ahead(reader_time(zone, t), t);
  };
  static const long long years[] = {
      -2147481748, -1000000, -1,   0,    1,    1582, 1900, 1969, 1970,
      1971,        2000,     2023, 2024, 2037, 2038, 2100, 9999, 4999999};
  const unsigned year_count = 1 + c.pick(3);
  for (unsigned k = 0; k < year_count; ++k) {
    const long long year =
        c.one_in(4) ? static_cast<long long>(c.bits(2)) - 30000 + 2000
                    : one_of(c, years);
    const std::time_t start = year_start(year);
    std::time_t month = start;
    for (int m = 1; m <= 12; ++m) {
      const std::time_t next = start + (year_start(year + 1) - start) * m / 12;
      changes(month, next, glibc_ahead, instants);
      changes(month, next, reader_ahead, instants);
      month = next;
    }
  }
  for (unsigned k = c.pick(3); k > 0; --k) {
    instants.push_back(static_cast<std::time_t>(c.bits(8)));
  }
  if (instants.size() > 60) {
    instants.resize(60);
  }

  // Each with glibc afresh, as a new process (date) has it.
  for (const std::time_t t : instants) {
    if (const char* const reason = glibc_undefined(setting, t)) {
      tally.leave_out(reason);
      continue;
    }
    glibc_select(ZoneCase{setting.tz, setting.tzdir});
    const std::string expected = glibc_time(t);
    const std::string shown = reader_time(zone, t);
    if (expected == "(no time)") {
      tally.leave_out("no time");
      continue;
    }
    ++tally.compared;
    if (shown != expected) {
      report(setting, t, shown, expected);
    }
  }
  std::filesystem::remove_all(setting.folder);
  return 0;
}
