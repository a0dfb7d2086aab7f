// The zone reader: local time of day from TZ, TZDIR and the zone files they
// name, read the way the system's C library (glibc) reads them, so that the
// time shown is the one date shows.
//
// A plain function of its inputs: the setting, the files (through a loader
// the caller provides) and the instant. It allocates nothing, includes no
// system header and never reads outside the bytes it is given.
#ifndef CLOCK12_ZONE_ZONE_H
#define CLOCK12_ZONE_ZONE_H

namespace zone {

using Seconds = long long;  // since 1970-01-01 00:00:00 UTC
using Size = unsigned long long;

// The bytes of a file, as the loader read them. `seekable` is false for a
// pipe or FIFO: glibc can then read only a version 1 file.
struct File {
  const unsigned char* bytes;
  Size length;
  bool seekable;
};

// The kernel refuses longer paths, so they cannot name a file: a path and
// its zero byte fit in this.
const int path_room = 4096;

// The caller's way to the files. The reader keeps no room of its own for a
// path: it writes each one where the loader says, so that a loader with no
// heap can hand out the very room that the file's bytes will go to (the
// path is done with once the file is open) and keep a run's memory on as
// few pages as it needs.
struct Loader {
  // Room for path_room bytes, which the reader writes the next path into
  // just before it calls load_file with it; null when the loader has none
  // left, and then the file cannot be read.
  char* (*path_room)(void* context);
  // Opens and reads the file at `path` whole, or returns false if it
  // cannot. The bytes must stay valid as long as the Zone that loaded them.
  bool (*load_file)(void* context, const char* path, File* file);
  void* context;
};

struct Setting {
  const char* tz;     // nullptr: TZ is unset
  const char* tzdir;  // nullptr: TZDIR is unset
  bool secure;        // set-user-ID or set-group-ID: TZDIR and paths limited
};

// One rule of a POSIX TZ string: when the change into it happens, and the
// offset east of UTC it gives. The fields keep the widths glibc parses them
// into, since its reading of odd rules depends on them.
struct Rule {
  int type;  // day of year from 0, Julian day from 1, or month.week.day
  unsigned short month;
  unsigned short week;
  unsigned short day;
  int seconds;  // time of day of the change, local to the rule before it
  long long offset;
  // Whether the rule was read to its end. glibc counts a rule it could not
  // read as reckoned already for the year 0, with its change at time 0.
  bool parsed;
};

struct Rules {
  Rule rule[2];  // standard, then daylight saving
};

// A zone file, checked, and read in place: where each of its tables starts.
struct ZoneFile {
  const unsigned char* bytes;
  int width;  // bytes in a time: 4 (version 1) or 8
  Size transitions;
  Size types;
  Size leaps;
  Size standard_flags;
  Size universal_flags;
  Size times_at;
  Size indexes_at;
  Size types_at;
  Size leaps_at;
  Size standard_at;
  Size universal_at;
  long long standard_offset;  // of the last standard time transitioned to
  // The footer rule, which covers the instants after the last transition:
  // its names and offsets, read as the file is loaded, and where its dates
  // are (null: none), read only for an instant that needs them.
  bool has_footer;
  Rules footer;
  const char* footer_dates;
  const char* footer_end;
  // A footer that names daylight saving time without dates makes glibc
  // load posixrules in the middle of its reckoning, and take that file's
  // leap seconds from then on; a posixrules whose header it read but whose
  // tables it refused can leave it with none.
  bool footer_leaps_from_posixrules;
  bool footer_without_leaps;
  // posixrules taken for a TZ that names daylight saving time without
  // dates: its changes moved to the offsets that TZ gives.
  bool adapted;
  long long adapted_offset[2];
};

struct Zone {
  bool from_file;
  ZoneFile file;
  ZoneFile posixrules;  // room for the posixrules file that `file` may need
  Rules rules;          // when not from a file
};

// Reads the setting and the files it names into `zone`.
void load(const Setting& setting, const Loader& loader, Zone* zone);

struct LocalTime {
  int hour;
  int minute;
  int second;  // 60 during an inserted leap second
};

LocalTime local_time(const Zone& zone, Seconds instant);

}  // namespace zone

#endif
