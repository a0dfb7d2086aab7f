// TZ values for the zone reader's tests: POSIX rules valid and not, and the
// odd forms that glibc reads in part or in its own way.
#ifndef CLOCK12_TESTS_ZONE_ZONE_RULES_H
#define CLOCK12_TESTS_ZONE_ZONE_RULES_H

#include <string>
#include <vector>

std::vector<std::string> zone_rules();

#endif
