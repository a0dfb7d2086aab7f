// glibc's own reading of a zone setting, in this process, beside the zone
// reader's: the reference the reader is measured against.
#ifndef CLOCK12_TESTS_ZONE_GLIBC_ZONE_H
#define CLOCK12_TESTS_ZONE_GLIBC_ZONE_H

#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "zone/zone.h"

// TZ and TZDIR; nullopt: unset.
struct ZoneCase {
  std::optional<std::string> tz;
  std::optional<std::string> tzdir;
  std::string label() const;
};

// Files read from disk once and kept, for the reader's loader.
class DiskFiles {
 public:
  static char* room(void* context);
  static bool load(void* context, const char* path, zone::File* file);

 private:
  struct Entry {
    bool found;
    bool seekable;
    std::string bytes;
  };
  std::map<std::string, Entry> cache_;
  char path_[zone::path_room];
};

// The reader's zone for a case. The DiskFiles must outlive it.
zone::Zone reader_zone(const ZoneCase& setting, DiskFiles& files);

// Makes glibc read the case afresh, as a new process would: its cache of the
// last TZ and the offsets it keeps from an earlier posixrules are reset.
void glibc_select(const ZoneCase& setting);

// "H:MM:SS" of an instant, from glibc in the selected setting, and from the
// reader.
std::string glibc_time(std::time_t instant);
std::string reader_time(const zone::Zone& zone, std::time_t instant);

// glibc's offset east of UTC at an instant, in the selected setting.
long glibc_offset(std::time_t instant);

#endif
