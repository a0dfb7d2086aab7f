// libFuzzer target for the zone reader: any bytes as the zone file that
// every name reaches, any TZ and TZDIR, any instant. It must never crash
// or read outside the bytes (AddressSanitizer), never overflow
// (UndefinedBehaviorSanitizer), and always give a time of day.
//
// The input: one byte of flags (bit 0: the file is seekable; bit 1: TZ is
// unset; bit 2: a set-user-ID run; bit 3: posixrules is missing), eight
// bytes of instant, then TZ up to a zero byte, TZDIR up to the next, and
// the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zone/zone.h"

namespace {

struct Input {
  std::vector<unsigned char> file;
  bool seekable;
  bool posixrules;
};

bool load(void* context, const char* path, zone::File* file) {
  const auto* input = static_cast<const Input*>(context);
  const bool is_posixrules = std::strstr(path, "posixrules") != nullptr;
  if (is_posixrules && !input->posixrules) {
    return false;
  }
  *file = zone::File{input->file.data(), input->file.size(), input->seekable};
  return true;
}

std::string take_string(const std::uint8_t*& data, std::size_t& size) {
  const auto* end =
      static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t length =
      end == nullptr ? size : static_cast<std::size_t>(end - data);
  std::string text(reinterpret_cast<const char*>(data), length);
  const std::size_t used = end == nullptr ? length : length + 1;
  data += used;
  size -= used;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 9) {
    return 0;
  }
  const unsigned flags = data[0];
  std::int64_t instant = 0;
  std::memcpy(&instant, data + 1, sizeof instant);
  data += 9;
  size -= 9;
  const std::string tz = take_string(data, size);
  const std::string tzdir = take_string(data, size);
  // Its own copy, exactly as long, so that a read past it is caught.
  Input input{std::vector<unsigned char>(data, data + size), (flags & 1U) != 0,
              (flags & 8U) == 0};
  const zone::Setting setting{(flags & 2U) != 0 ? nullptr : tz.c_str(),
                              tzdir.c_str(), (flags & 4U) != 0};
  zone::Zone zone{};
  zone::load(setting, &load, &input, &zone);
  const zone::LocalTime local = zone::local_time(zone, instant);
  if (local.hour < 0 || local.hour > 23 || local.minute < 0 ||
      local.minute > 59 || local.second < 0 || local.second > 61) {
    std::abort();
  }
  return 0;
}
