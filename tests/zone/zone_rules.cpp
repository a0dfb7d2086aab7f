#include "tests/zone/zone_rules.h"

std::vector<std::string> zone_rules() {
  return {
      // Valid, with and without dates, ':' and '<...>' names.
      "UTC0", "JST-9", ":JST-9", "CET-1CEST", "GMT0BST", "AEST-10AEDT",
      "EST5EDT4", "<+0530>-5:30", "XYZ-05:30:07", "EST5EDT,M3.2.0,M11.1.0",
      "NZST-12NZDT,M9.5.0,M4.1.0/3", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
      "IST-1GMT0,M10.5.0,M3.5.0/1", "AAA3BBB,J60/2,J300/2", "AAA3BBB,59,299",
      "EST5EDT,0/0,J365/25", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
      "EST5EDT,M3.2.0/167,M11.1.0/-167", "AAA-1BBB,J1/0,J365/24",
      "AAA+3BBB+2,M2.5.6,M2.1.1", "AAA3BBB,M1.1.0/-25,M12.5.6/49",
      "CST6CDT,M3.2.0/2:00:00,M11.1.0/2:00:00", "AAA3BBB,M3.2.0,",
      // Offsets clamped, wrapped and signed as sscanf reads them.
      "XYZ-30", "XYZ-5:75", "XYZ+25:00", "XYZ99:99:99", "XYZ65536", "XYZ65541",
      "XYZ--5", "XYZ+-5", "XYZ+ 5", "XYZ5:-30", "XYZ5: 30",
      "XYZ18446744073709551617", "AAA3BBB 2,M3.2.0,M11.1.0",
      "AAA3BBB,M 3.2.0,M11.1.0", "AAA3BBB,M65539.2.0,M11.1.0",
      "AAA3BBB,M3.2.0/ 4,M11.1.0/--3", "AAA3BBB,M3.2.0/x,M11.1.0/-x",
      // Invalid or odd: out of range, malformed, empty, or a name only.
      "<>-5", "<A>-1", "AB-1", "EST", "E5", "-5", "5", "EST5EDT,",
      "EST5EDT,M3.2.0", "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,J0,J400",
      "EST5EDT,M3.2", "EST5EDT,M3.2.0x,M11.1.0", "EST5EDT,M3.2.0/2x,M11.1.0",
      "EST5EDT,M3.1.9,M11.1.0", "EST5EDT,J366,J5", "EST5EDT,366,5", "EST 5",
      "EST5,M3.2.0,M11.1.0", "EST5EDT,M3.2.0,M11.1.0,garbage", "\xff\xfe-3",
      "%s%n", "", ":", "::", "/", "Universal", "Asia/Tokyo", ":Asia/Tokyo",
      // Names that are not zones, or reach them oddly.
      "/etc/passwd", "/dev/null", "/nonexistent/zone", "/usr/share/zoneinfo",
      "/usr/share/zoneinfo/Asia/Tokyo", "../../../../usr/share/zoneinfo/UTC",
      "Asia/../Asia/Tokyo", "Asia/Tokyo/", "Asia", "Nowhere/Town",
      std::string(5000, 'A'), "<" + std::string(4990, 'A') + ">-3"};
}
