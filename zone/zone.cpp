// The zone reader. Each step follows what glibc 2.36 does (time/tzset.c and
// time/tzfile.c), down to its reading of malformed rules and files, since
// the aim is the time that date shows. Where glibc itself reads outside its
// tables, this reader gives a sound answer instead; those places say so.
#include "zone/zone.h"

namespace zone {
namespace {

const char default_zone[] = "/etc/localtime";
const char default_folder[] = "/usr/share/zoneinfo";
const char default_rules[] = "posixrules";

const Seconds day = 86400;

enum { day_of_year = 0, julian_day = 1, month_week_day = 2 };

const unsigned short days_before_month[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

bool is_leap(long long year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A string that ends at a zero byte or at `end`, whichever comes first: TZ
// is the one, a footer the other.
struct Text {
  const char* at;
  const char* end;
  char peek(int ahead = 0) const { return end - at > ahead ? at[ahead] : '\0'; }
  bool done() const { return peek() == '\0'; }
};

Text text_of(const char* string) {
  const char* end = string;
  while (*end != '\0') {
    ++end;
  }
  return Text{string, end};
}

// strtoul in base 10 from the first digit on: digits only, saturating at
// the largest unsigned long of the machine date runs on (64 bits).
unsigned long long decimal(Text& text) {
  unsigned long long value = 0;
  bool saturated = false;
  while (is_digit(text.peek())) {
    const unsigned long long digit =
        static_cast<unsigned long long>(text.peek() - '0');
    if (value > (~0ULL - digit) / 10) {
      saturated = true;
    }
    value = value * 10 + digit;
    ++text.at;
  }
  return saturated ? ~0ULL : value;
}

// One "%hu" of sscanf: blanks, then an optional sign, then digits, negated
// as strtoul negates, kept in 16 bits. Fails, consuming nothing, without a
// digit.
bool scan_short(Text& text, unsigned short* value) {
  Text scan = text;
  while (is_space(scan.peek())) {
    ++scan.at;
  }
  bool negative = false;
  if (scan.peek() == '+' || scan.peek() == '-') {
    negative = scan.peek() == '-';
    ++scan.at;
  }
  if (!is_digit(scan.peek())) {
    return false;
  }
  unsigned long long number = decimal(scan);
  if (negative && number != ~0ULL) {
    number = 0ULL - number;
  }
  *value = static_cast<unsigned short>(number & 0xffffU);
  text = scan;
  return true;
}

// sscanf(text, "%hu%n:%hu%n:%hu%n", ...): how many fields it converted, with
// `text` moved past the last of them.
int scan_clock(Text& text, unsigned short field[3]) {
  Text scan = text;
  int converted = 0;
  while (converted < 3) {
    if (converted > 0) {
      if (scan.peek() != ':') {
        break;
      }
      ++scan.at;
    }
    if (!scan_short(scan, &field[converted])) {
      break;
    }
    ++converted;
    text = scan;
  }
  return converted;
}

bool parse_name(Text& text) {
  Text scan = text;
  while (is_letter(scan.peek())) {
    ++scan.at;
  }
  if (scan.at - text.at < 3) {
    scan = text;
    if (scan.peek() != '<') {
      return false;
    }
    ++scan.at;
    const char* const start = scan.at;
    while (is_letter(scan.peek()) || is_digit(scan.peek()) ||
           scan.peek() == '+' || scan.peek() == '-') {
      ++scan.at;
    }
    const long length = scan.at - start;
    if (scan.peek() != '>' || length < 3) {
      return false;
    }
    ++scan.at;
  }
  text = scan;
  return true;
}

long long clamped_offset(const unsigned short field[3]) {
  const long long hours = field[0] > 24 ? 24 : field[0];
  const long long minutes = field[1] > 59 ? 59 : field[1];
  const long long seconds = field[2] > 59 ? 59 : field[2];
  return hours * 3600 + minutes * 60 + seconds;
}

// An offset as POSIX writes it, west of UTC, stored east. Standard time
// needs one; daylight saving time defaults to an hour ahead of it.
bool parse_offset(Text& text, Rules& rules, int which) {
  const char first = text.peek();
  if (which == 0 && first != '+' && first != '-' && !is_digit(first)) {
    return false;
  }
  long long sign = -1;
  if (first == '+' || first == '-') {
    sign = first == '-' ? 1 : -1;
    ++text.at;
  }
  unsigned short field[3] = {0, 0, 0};
  if (scan_clock(text, field) > 0) {
    rules.rule[which].offset = sign * clamped_offset(field);
  } else if (which == 0) {
    rules.rule[0].offset = 0;
    return false;
  } else {
    rules.rule[1].offset = rules.rule[0].offset + 3600;
  }
  return true;
}

// One date and time of change. Like glibc, it keeps what it stored before
// it found a fault: the rules that come of that are used as they stand.
bool parse_rule(Text& text, Rules& rules, int which) {
  Rule& rule = rules.rule[which];
  if (text.peek() == ',') {
    ++text.at;
  }
  const char first = text.peek();
  if (first == 'J' || is_digit(first)) {
    rule.type = first == 'J' ? julian_day : day_of_year;
    if (first == 'J') {
      ++text.at;
      if (!is_digit(text.peek())) {
        return false;
      }
    }
    const unsigned long long number = decimal(text);
    if (number > 365 || (rule.type == julian_day && number == 0)) {
      return false;
    }
    rule.day = static_cast<unsigned short>(number);
  } else if (first == 'M') {
    rule.type = month_week_day;
    ++text.at;
    unsigned short* const fields[3] = {&rule.month, &rule.week, &rule.day};
    for (int k = 0; k < 3; ++k) {
      if (k > 0) {
        if (text.peek() != '.') {
          return false;
        }
        ++text.at;
      }
      if (!scan_short(text, fields[k])) {
        return false;
      }
    }
    if (rule.month < 1 || rule.month > 12 || rule.week < 1 || rule.week > 5 ||
        rule.day > 6) {
      return false;
    }
  } else if (first == '\0') {
    // The United States' rules since 2007, as glibc defaults them.
    rule.type = month_week_day;
    rule.month = which == 0 ? 3 : 11;
    rule.week = which == 0 ? 2 : 1;
    rule.day = 0;
  } else {
    return false;
  }

  const char next = text.peek();
  if (next != '\0' && next != '/' && next != ',') {
    return false;
  }
  if (next == '/') {
    // A '/' that ends the value leaves the time as it was: zero, where
    // glibc cleared the rules, and not the 2:00 of a rule with no time.
    ++text.at;
    if (text.done()) {
      return false;
    }
    const bool negative = text.peek() == '-';
    if (negative) {
      ++text.at;
    }
    unsigned short field[3] = {2, 0, 0};
    static_cast<void>(scan_clock(text, field));
    rule.seconds =
        (negative ? -1 : 1) * (field[0] * 3600 + field[1] * 60 + field[2]);
  } else {
    rule.seconds = 2 * 3600;
  }
  rule.parsed = true;
  return true;
}

// Big-endian, as zone files hold them; written out whole, so that the
// compiler makes each one a single load.
long long be32(const unsigned char* b) {
  const unsigned value = static_cast<unsigned>(b[0]) << 24U |
                         static_cast<unsigned>(b[1]) << 16U |
                         static_cast<unsigned>(b[2]) << 8U | b[3];
  return static_cast<int>(value);
}

long long be64(const unsigned char* b) {
  const auto at = [b](int k, unsigned shift) {
    return static_cast<unsigned long long>(b[k]) << shift;
  };
  return static_cast<long long>(at(0, 56) | at(1, 48) | at(2, 40) | at(3, 32) |
                                at(4, 24) | at(5, 16) | at(6, 8) | at(7, 0));
}

long long signed_at(const unsigned char* bytes, int width) {
  return width == 4 ? be32(bytes) : be64(bytes);
}

// A count in the header, widened as glibc widens it: sign first.
Size count_at(const unsigned char* bytes) {
  return static_cast<Size>(signed_at(bytes, 4));
}

// a * b + c, or false where it overflows.
bool product(Size a, Size b, Size c, Size* result) {
  if (b != 0 && a > (~0ULL - c) / b) {
    return false;
  }
  *result = a * b + c;
  return true;
}

struct Header {
  Size universal_flags, standard_flags, leaps, transitions, types, characters;
  char version;
};

bool read_header(const File& file, Size at, Header* header) {
  if (file.length < 44 || at > file.length - 44) {
    return false;
  }
  const unsigned char* const bytes = file.bytes + at;
  if (bytes[0] != 'T' || bytes[1] != 'Z' || bytes[2] != 'i' ||
      bytes[3] != 'f') {
    return false;
  }
  header->version = static_cast<char>(bytes[4]);
  header->universal_flags = count_at(bytes + 20);
  header->standard_flags = count_at(bytes + 24);
  header->leaps = count_at(bytes + 28);
  header->transitions = count_at(bytes + 32);
  header->types = count_at(bytes + 36);
  header->characters = count_at(bytes + 40);
  return header->standard_flags <= header->types &&
         header->universal_flags <= header->types;
}

// Whether any of `count` bytes is `limit` or more: glibc's check that each
// transition names a type. Most of a run's instructions would go here, a
// byte at a time, so it looks at eight at once where the limit allows:
// adding 128 - limit to a byte below 128 sets its high bit just when the
// byte is `limit` or more, and no sum carries into the next byte.
bool any_byte_at_least(const unsigned char* bytes, Size count, Size limit) {
  Size k = 0;
  if (limit >= 1 && limit <= 128) {
    const unsigned long long ones = 0x0101010101010101ULL;
    const unsigned long long add = ones * (128 - limit);
    for (; k + 8 <= count; k += 8) {
      unsigned long long word = 0;
      __builtin_memcpy(&word, bytes + k, sizeof word);
      if ((((word + add) | word) & (ones * 0x80)) != 0) {
        return true;
      }
    }
  }
  for (; k < count; ++k) {
    if (bytes[k] >= limit) {
      return true;
    }
  }
  return false;
}

// Moves `at` past `count` items of `size` bytes, if the file holds them.
bool skip(const File& file, Size& at, Size count, Size size) {
  Size bytes = 0;
  if (!product(count, size, 0, &bytes) || bytes > file.length - at) {
    return false;
  }
  at += bytes;
  return true;
}

// The 64-bit data of a file of version 2 or later begins after the 32-bit
// data, whose length the first header gives. glibc seeks there, which a
// pipe cannot do; its sum wraps as size_t does, and a seek before the start
// fails.
bool seek_64_bit_data(const File& file, const Header& first, Size* at) {
  if (!file.seekable) {
    return false;
  }
  const Size skip_bytes = first.transitions * 5 + first.types * 6 +
                          first.characters + first.leaps * 8 +
                          first.standard_flags + first.universal_flags;
  const long long offset = static_cast<long long>(skip_bytes);
  if (offset < -44 || offset > static_cast<long long>(file.length)) {
    return false;
  }
  *at = static_cast<Size>(44 + offset);
  return true;
}

// How long glibc takes the footer to be, from the file's size, with its
// checks, counting the zero byte it ends it with. Zero: the file is
// refused.
Size footer_room(const File& file, Size after_header, const Header& h) {
  const Size rest = file.length - after_header;
  Size need = 0;
  if (!product(h.transitions, 9, 0, &need) ||
      !product(h.types, 6, need, &need) || ~0ULL - need < h.characters) {
    return 0;
  }
  need += h.characters;
  if (rest < need) {
    return 0;
  }
  Size room = rest - need;
  if (h.leaps > ~0ULL / 12 || room < h.leaps * 12) {
    return 0;
  }
  room -= h.leaps * 12;
  if (room < h.standard_flags) {
    return 0;
  }
  room -= h.standard_flags;
  if (room == 0 || room - 1 < h.universal_flags) {
    return 0;
  }
  return room - (h.universal_flags + 1);
}

struct Reader {
  const Setting* setting;
  const Loader* loader;
};

// What the names and offsets at the start of a TZ string leave to do.
enum Stage { finished, dates, no_dates };

Stage parse_names(Text& text, Rules* rules) {
  *rules = Rules{};
  if (!parse_name(text) || !parse_offset(text, *rules, 0)) {
    return finished;
  }
  if (text.done()) {
    rules->rule[1].offset = rules->rule[0].offset;
    return finished;
  }
  if (parse_name(text)) {
    static_cast<void>(parse_offset(text, *rules, 1));
    if (text.done() || (text.peek() == ',' && text.peek(1) == '\0')) {
      return no_dates;
    }
  }
  return dates;
}

void parse_dates(Text& text, Rules* rules) {
  if (parse_rule(text, *rules, 0)) {
    static_cast<void>(parse_rule(text, *rules, 1));
  }
}

bool starts_with(const char* text, const char* prefix) {
  while (*prefix != '\0') {
    if (*text++ != *prefix++) {
      return false;
    }
  }
  return true;
}

bool same(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') {
      return true;
    }
  }
  return false;
}

bool contains(const char* text, const char* part) {
  for (; *text != '\0'; ++text) {
    if (starts_with(text, part)) {
      return true;
    }
  }
  return false;
}

// The path glibc opens for a zone name, in `path`; false where it refuses
// the name or the path cannot exist.
bool zone_path(const Setting& setting, const char* name, char* path) {
  if (*name == '\0') {
    return false;
  }
  // A set-user-ID program must not read whatever file its user names.
  if (setting.secure && ((*name == '/' && !same(name, default_zone) &&
                          !starts_with(name, default_folder)) ||
                         contains(name, "../"))) {
    return false;
  }
  int length = 0;
  const auto append = [&](const char* part) {
    for (; *part != '\0'; ++part) {
      if (length == path_room - 1) {
        return false;
      }
      path[length++] = *part;
    }
    return true;
  };
  if (*name != '/') {
    const char* folder = setting.secure ? nullptr : setting.tzdir;
    if (folder == nullptr || *folder == '\0') {
      folder = default_folder;
    }
    if (!append(folder) || !append("/")) {
      return false;
    }
  }
  if (!append(name)) {
    return false;
  }
  path[length] = '\0';
  return true;
}

// Checks a zone file as glibc does before it uses it, and notes where its
// tables are.
bool check_zone_file(const File& file, ZoneFile* zone, Text* footer) {
  Header header{};
  if (!read_header(file, 0, &header)) {
    return false;
  }
  Size at = 44;
  zone->width = 4;
  Size footer_length = 0;
  if (header.version != '\0') {
    if (!seek_64_bit_data(file, header, &at)) {
      return false;
    }
    if (!read_header(file, at, &header)) {
      return false;
    }
    at += 44;
    zone->width = 8;
    footer_length = footer_room(file, at, header);
    if (footer_length == 0) {
      return false;
    }
  }
  const Size width = static_cast<Size>(zone->width);
  zone->transitions = header.transitions;
  zone->types = header.types;
  zone->leaps = header.leaps;
  zone->standard_flags = header.standard_flags;
  zone->universal_flags = header.universal_flags;
  zone->times_at = at;
  if (!skip(file, at, header.transitions, width)) {
    return false;
  }
  zone->indexes_at = at;
  if (!skip(file, at, header.transitions, 1)) {
    return false;
  }
  if (any_byte_at_least(file.bytes + zone->indexes_at, header.transitions,
                        header.types)) {
    return false;
  }
  zone->types_at = at;
  if (!skip(file, at, header.types, 6)) {
    return false;
  }
  for (Size k = 0; k < header.types; ++k) {
    const unsigned char* const type = file.bytes + zone->types_at + k * 6;
    if (type[4] > 1 || type[5] > header.characters) {
      return false;
    }
  }
  if (!skip(file, at, header.characters, 1)) {
    return false;
  }
  zone->leaps_at = at;
  if (!skip(file, at, header.leaps, width + 4)) {
    return false;
  }
  zone->standard_at = at;
  if (!skip(file, at, header.standard_flags, 1)) {
    return false;
  }
  zone->universal_at = at;
  if (!skip(file, at, header.universal_flags, 1)) {
    return false;
  }
  // With no local time type at all, glibc reads one from past its table,
  // out of the footer's text. Such a file is no zone.
  if (header.types == 0) {
    return false;
  }
  // The footer: a newline, then the rule up to the file's last byte. A file
  // cut short keeps its tables and loses only the footer.
  *footer = Text{nullptr, nullptr};
  if (footer_length > 0 && at < file.length && file.bytes[at] == '\n' &&
      footer_length - 1 <= file.length - at - 1) {
    const char* const start =
        reinterpret_cast<const char*>(file.bytes + at + 1);
    *footer = Text{start, start + (footer_length - 1)};
  }
  return true;
}

long long time_at(const ZoneFile& zone, Size transition) {
  return signed_at(
      zone.bytes + zone.times_at + transition * static_cast<Size>(zone.width),
      zone.width);
}

Size raw_index(const ZoneFile& zone, Size transition) {
  return zone.bytes[zone.indexes_at + transition];
}

const unsigned char* type_record(const ZoneFile& zone, Size type) {
  return zone.bytes + zone.types_at + type * 6;
}

// Whether a type of the file, as the file gives it, is daylight saving time.
bool file_type_is_dst(const ZoneFile& zone, Size type) {
  return type_record(zone, type)[4] != 0;
}

bool flag(const ZoneFile& zone, Size at, Size count, Size type) {
  return type < count && zone.bytes[at + type] != 0;
}

// The last standard time offset among the transitions, as glibc takes it.
long long last_standard_offset(const ZoneFile& zone) {
  if (zone.transitions == 0) {
    return signed_at(type_record(zone, 0), 4);
  }
  for (Size k = zone.transitions; k-- > 0;) {
    const Size type = raw_index(zone, k);
    if (!file_type_is_dst(zone, type)) {
      return signed_at(type_record(zone, type), 4);
    }
  }
  return 0;
}

bool open_zone_file(const Reader& reader, const char* name, File* file) {
  const Loader& loader = *reader.loader;
  char* const path = loader.path_room(loader.context);
  return path != nullptr && zone_path(*reader.setting, name, path) &&
         loader.load_file(loader.context, path, file);
}

// Whether glibc read a header of a file before it refused it: it then
// counts leap seconds by that header, or by the second one where it read
// that too.
bool header_read(const File& file) {
  return file.length >= 44 && file.bytes[0] == 'T' && file.bytes[1] == 'Z' &&
         file.bytes[2] == 'i' && file.bytes[3] == 'f';
}

bool take_zone_file(const Reader& reader, const File& file, ZoneFile* zone,
                    ZoneFile* posixrules_room);

bool read_zone_file(const Reader& reader, const char* name, ZoneFile* zone,
                    ZoneFile* posixrules_room) {
  File file{};
  return open_zone_file(reader, name, &file) &&
         take_zone_file(reader, file, zone, posixrules_room);
}

bool take_zone_file(const Reader& reader, const File& file, ZoneFile* zone,
                    ZoneFile* posixrules_room) {
  *zone = ZoneFile{};
  zone->bytes = file.bytes;
  Text footer{};
  if (!check_zone_file(file, zone, &footer)) {
    return false;
  }
  zone->standard_offset = last_standard_offset(*zone);
  zone->has_footer = posixrules_room != nullptr && !footer.done();
  if (!zone->has_footer) {
    return true;
  }
  const Stage stage = parse_names(footer, &zone->footer);
  if (stage == no_dates) {
    // glibc frees this file's tables before it reads posixrules, and if it
    // refuses that file, the count of leap seconds it is left with is the
    // count in posixrules' header. Zero: none. More, or no header read at
    // all, and it reads them from freed memory; then the reader keeps none
    // from a header it read, and the zone file's own where it read none.
    File rules_file{};
    const bool opened = open_zone_file(reader, default_rules, &rules_file);
    const bool loaded =
        opened && take_zone_file(reader, rules_file, posixrules_room, nullptr);
    zone->footer_leaps_from_posixrules = loaded;
    zone->footer_without_leaps = opened && !loaded && header_read(rules_file);
    if (loaded && posixrules_room->types >= 2) {
      return true;
    }
  }
  if (stage != finished) {
    zone->footer_dates = footer.at;
    zone->footer_end = footer.end;
  }
  return true;
}

// The local time types of the zone, by the indexes its transitions use.
bool is_dst(const ZoneFile& zone, Size type) {
  return zone.adapted ? type == 1 : file_type_is_dst(zone, type);
}

long long offset_of(const ZoneFile& zone, Size type) {
  return zone.adapted ? zone.adapted_offset[type]
                      : signed_at(type_record(zone, type), 4);
}

Size type_count(const ZoneFile& zone) { return zone.adapted ? 2 : zone.types; }

Size index_of(const ZoneFile& zone, Size transition) {
  const Size type = raw_index(zone, transition);
  return zone.adapted ? static_cast<Size>(file_type_is_dst(zone, type)) : type;
}

// A transition, as glibc holds it: posixrules' changes are moved from that
// file's offsets to the user's, except those it gives in UTC. A fresh
// process has no daylight saving offset of an earlier rule to take off.
long long transition(const ZoneFile& zone, Size k) {
  const long long raw = time_at(zone, k);
  if (!zone.adapted) {
    return raw;
  }
  const Size type = raw_index(zone, k);
  long long shift = 0;
  if (flag(zone, zone.universal_at, zone.universal_flags, type)) {
    shift = 0;
  } else if (k > 0 && file_type_is_dst(zone, raw_index(zone, k - 1)) &&
             !flag(zone, zone.standard_at, zone.standard_flags, type)) {
    shift = zone.adapted_offset[1];
  } else {
    shift = zone.adapted_offset[0] - zone.standard_offset;
  }
  return static_cast<long long>(static_cast<Size>(raw) +
                                static_cast<Size>(shift));
}

// Days from 1970-01-01 to the first of January of `year`, for a year after
// 1970, counted as glibc counts them.
long long days_to_year(long long year) {
  return (year - 1970) * 365 + ((year - 1) / 4 - 1970 / 4) -
         ((year - 1) / 100 - 1970 / 100) + ((year - 1) / 400 - 1970 / 400);
}

// When a rule's change happens in `year`. Before 1971 glibc reckons from
// 1970-01-01 whatever the year.
long long change_in(const Rule& rule, long long year) {
  long long t = year > 1970 ? days_to_year(year) * day : 0;
  const int leap = is_leap(year) ? 1 : 0;
  if (rule.type == julian_day) {
    t += (static_cast<long long>(rule.day) - 1) * day;
    if (rule.day >= 60 && leap != 0) {
      t += day;
    }
  } else if (rule.type == day_of_year) {
    t += static_cast<long long>(rule.day) * day;
  } else {
    const unsigned short* const before = days_before_month[leap];
    const int month = rule.month;
    t += static_cast<long long>(before[month - 1]) * day;
    // Zeller's congruence, as glibc writes it: the weekday of the first.
    const int m1 = (month + 9) % 12 + 1;
    const long long yy0 = month <= 2 ? year - 1 : year;
    const long long yy1 = yy0 / 100;
    const long long yy2 = yy0 % 100;
    long long weekday =
        ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
    if (weekday < 0) {
      weekday += 7;
    }
    long long date = rule.day - weekday;
    if (date < 0) {
      date += 7;
    }
    const int length = before[month] - before[month - 1];
    for (unsigned week = 1; week < rule.week; ++week) {
      if (date + 7 >= length) {
        break;
      }
      date += 7;
    }
    t += date * day;
  }
  return t - rule.offset + rule.seconds;
}

// The year of an instant in UTC, proleptic Gregorian.
long long utc_year(Seconds instant) {
  long long days = instant / day;
  if (instant % day < 0) {
    --days;
  }
  // Counted in eras of 400 years from 0000-03-01.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long of_era = days - era * 146097;
  const long long year_of_era =
      (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long of_year =
      of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long march_based_month = (5 * of_year + 2) / 153;
  return year_of_era + era * 400 + (march_based_month >= 10 ? 1 : 0);
}

bool month_out_of_range(const Rule& rule) {
  return rule.type == month_week_day && (rule.month < 1 || rule.month > 12);
}

// The offset that POSIX rules give at an instant. glibc decides daylight
// saving time by the changes of the instant's year in UTC.
long long rules_offset(const Rules& rules, Seconds instant) {
  // Past the year 5,000,000 glibc's year arithmetic overflows an int, so
  // its answer means nothing there; standard time. Before the epoch it
  // reckons every year an int holds, and so does this.
  const Seconds far = 1'000'000'000'000'000LL;
  if (instant > far) {
    return rules.rule[0].offset;
  }
  const long long year = utc_year(instant);
  // A rule glibc could not read keeps the change it cleared to, time 0,
  // as computed for the year 0: there it reckons nothing, month or not.
  const bool reckoned[2] = {rules.rule[0].parsed || year != 0,
                            rules.rule[1].parsed || year != 0};
  // Otherwise glibc reads its month tables at the month given, 1 to 12 or
  // not; an unknown month has no changes, and standard time holds.
  for (int k = 0; k < 2; ++k) {
    if (reckoned[k] && month_out_of_range(rules.rule[k])) {
      return rules.rule[0].offset;
    }
  }
  const long long into = reckoned[0] ? change_in(rules.rule[0], year) : 0;
  const long long out = reckoned[1] ? change_in(rules.rule[1], year) : 0;
  const bool dst = into > out ? (instant < out || instant >= into)
                              : (instant >= into && instant < out);
  return rules.rule[dst ? 1 : 0].offset;
}

struct Reckoning {
  long long offset;
  const ZoneFile* leaps;  // whose leap seconds apply; nullptr: none
};

// glibc's search for the transition in force: a guess from the time left
// to the last one, then a short walk or a halving.
Size transition_after(const ZoneFile& zone, Seconds instant) {
  const Size count = zone.transitions;
  Size low = 0;
  Size high = count - 1;
  const Size guess = (static_cast<Size>(transition(zone, count - 1)) -
                      static_cast<Size>(instant)) /
                     15778476ULL;
  if (guess < count) {
    Size k = count - 1 - guess;
    if (instant < transition(zone, k)) {
      if (k < 10 || instant >= transition(zone, k - 10)) {
        while (instant < transition(zone, k - 1)) {
          --k;
        }
        return k;
      }
      high = k - 10;
    } else {
      if (k + 10 >= count || instant < transition(zone, k + 10)) {
        while (instant >= transition(zone, k)) {
          ++k;
        }
        return k;
      }
      low = k + 10;
    }
  }
  while (low + 1 < high) {
    const Size middle = (low + high) / 2;
    if (instant < transition(zone, middle)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return high;
}

Reckoning file_offset(const Zone& zone, Seconds instant) {
  const ZoneFile& file = zone.file;
  const Size count = file.transitions;
  if (count == 0 || instant < transition(file, 0)) {
    // Before the first transition: the first standard time type, or the
    // first type if all are daylight saving time.
    Size type = 0;
    while (type < type_count(file) && is_dst(file, type)) {
      ++type;
    }
    if (type == type_count(file)) {
      type = 0;
    }
    return Reckoning{offset_of(file, type), &file};
  }
  if (instant >= transition(file, count - 1)) {
    if (file.has_footer) {
      Rules footer = file.footer;
      if (file.footer_dates != nullptr) {
        Text dates{file.footer_dates, file.footer_end};
        parse_dates(dates, &footer);
      }
      const ZoneFile* leaps = &file;
      if (file.footer_leaps_from_posixrules) {
        leaps = &zone.posixrules;
      } else if (file.footer_without_leaps) {
        leaps = nullptr;
      }
      return Reckoning{rules_offset(footer, instant), leaps};
    }
    return Reckoning{offset_of(file, index_of(file, count - 1)), &file};
  }
  const Size after = transition_after(file, instant);
  return Reckoning{offset_of(file, index_of(file, after - 1)), &file};
}

struct LeapCorrection {
  long long seconds;
  int hit;  // seconds to add at an inserted leap second: 60, not 59
};

LeapCorrection leap_correction(const ZoneFile& file, Seconds instant) {
  const Size width = static_cast<Size>(file.width);
  const auto when = [&](Size k) {
    return signed_at(file.bytes + file.leaps_at + k * (width + 4), file.width);
  };
  const auto change = [&](Size k) {
    return signed_at(file.bytes + file.leaps_at + k * (width + 4) + width, 4);
  };
  LeapCorrection correction{0, 0};
  Size k = file.leaps;
  do {
    if (k-- == 0) {
      return correction;
    }
  } while (instant < when(k));
  correction.seconds = change(k);
  if (instant == when(k) && change(k) > (k == 0 ? 0 : change(k - 1))) {
    correction.hit = 1;
    while (k > 0 && when(k) == when(k - 1) + 1 &&
           change(k) == change(k - 1) + 1) {
      ++correction.hit;
      --k;
    }
  }
  return correction;
}

}  // namespace

void load(const Setting& setting, const Loader& loader, Zone* zone) {
  *zone = Zone{};
  const Reader reader{&setting, &loader};
  const char* name = setting.tz;
  if (name != nullptr && *name == '\0') {
    name = "Universal";
  }
  if (name != nullptr && *name == ':') {
    ++name;
  }
  if (name == nullptr) {
    name = default_zone;
  }
  if (read_zone_file(reader, name, &zone->file, &zone->posixrules)) {
    zone->from_file = true;
    return;
  }
  // No zone file: UTC where none was named, else the name as a POSIX rule.
  if (*name == '\0' || same(name, default_zone)) {
    return;
  }
  Text text = text_of(name);
  const Stage stage = parse_names(text, &zone->rules);
  if (stage == no_dates &&
      read_zone_file(reader, default_rules, &zone->file, &zone->posixrules) &&
      zone->file.types >= 2) {
    zone->file.adapted = true;
    zone->file.adapted_offset[0] = zone->rules.rule[0].offset;
    zone->file.adapted_offset[1] = zone->rules.rule[1].offset;
    zone->from_file = true;
    return;
  }
  if (stage != finished) {
    parse_dates(text, &zone->rules);
  }
}

LocalTime local_time(const Zone& zone, Seconds instant) {
  long long offset = 0;
  LeapCorrection correction{0, 0};
  if (zone.from_file) {
    const Reckoning reckoning = file_offset(zone, instant);
    offset = reckoning.offset;
    if (reckoning.leaps != nullptr) {
      correction = leap_correction(*reckoning.leaps, instant);
    }
  } else {
    offset = rules_offset(zone.rules, instant);
  }
  // As glibc's __offtime: the remainder first, so that nothing overflows.
  long long second_of_day = instant % day + offset - correction.seconds;
  second_of_day %= day;
  if (second_of_day < 0) {
    second_of_day += day;
  }
  return LocalTime{static_cast<int>(second_of_day / 3600),
                   static_cast<int>(second_of_day / 60 % 60),
                   static_cast<int>(second_of_day % 60) + correction.hit};
}

}  // namespace zone
