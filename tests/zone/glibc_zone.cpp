#include "tests/zone/glibc_zone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::string ZoneCase::label() const {
  std::string text =
      tz ? "TZ=" + (tz->size() > 60 ? tz->substr(0, 40) + "..." : *tz)
         : "TZ unset";
  if (tzdir) {
    text += " TZDIR=" + *tzdir;
  }
  return text;
}

char* DiskFiles::room(void* context) {
  return static_cast<DiskFiles*>(context)->path_;
}

bool DiskFiles::load(void* context, const char* path, zone::File* file) {
  auto& cache = static_cast<DiskFiles*>(context)->cache_;
  auto found = cache.find(path);
  if (found == cache.end()) {
    Entry entry{false, false, {}};
    // As the program reads it: open, then read to the end; a folder opens
    // but cannot be read.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && fstat(fd, &status) == 0) {
      char chunk[65536];
      ssize_t got = 0;
      while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        entry.bytes.append(chunk, static_cast<std::size_t>(got));
      }
      entry.found = got == 0;
      entry.seekable = S_ISREG(status.st_mode);
    }
    if (fd >= 0) {
      static_cast<void>(close(fd));
    }
    found = cache.emplace(path, std::move(entry)).first;
  }
  const Entry& entry = found->second;
  if (!entry.found) {
    return false;
  }
  *file = zone::File{reinterpret_cast<const unsigned char*>(entry.bytes.data()),
                     entry.bytes.size(), entry.seekable};
  return true;
}

zone::Zone reader_zone(const ZoneCase& setting, DiskFiles& files) {
  const zone::Setting of{setting.tz ? setting.tz->c_str() : nullptr,
                         setting.tzdir ? setting.tzdir->c_str() : nullptr,
                         false};
  zone::Zone zone{};
  zone::load(of, zone::Loader{&DiskFiles::room, &DiskFiles::load, &files},
             &zone);
  return zone;
}

namespace {

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::string clock_text(int hour, int minute, int second) {
  char text[32];
  static_cast<void>(
      std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, minute, second));
  return text;
}

}  // namespace

void glibc_select(const ZoneCase& setting) {
  // A rule with no dates and a daylight saving offset of zero: glibc takes
  // posixrules for it and keeps that zero for the next such rule, as a new
  // process has it. Its TZ differs from any case's, so the case is read
  // again whatever came before it.
  unsetenv("TZDIR");
  setenv("TZ", "<RSTa>0<RSTb>0", 1);
  tzset();
  set_or_unset("TZDIR", setting.tzdir);
  set_or_unset("TZ", setting.tz);
  tzset();
}

std::string glibc_time(std::time_t instant) {
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) {
    return "(no time)";
  }
  return clock_text(local.tm_hour, local.tm_min, local.tm_sec);
}

long glibc_offset(std::time_t instant) {
  std::tm local{};
  return localtime_r(&instant, &local) == nullptr ? 0 : local.tm_gmtoff;
}

std::string reader_time(const zone::Zone& zone, std::time_t instant) {
  const zone::LocalTime local = zone::local_time(zone, instant);
  return clock_text(local.hour, local.minute, local.second);
}
