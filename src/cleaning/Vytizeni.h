#pragma once
// Whether the computer can spare the processor for live cleaning right now: the load average against the
// cores this process may use, and the temperature of the thermal zones against their critical trip points.
//
//   if (auto pozn = CisteniZvuku::vytizeno()) odloz(*pozn);   // "zátěž 7.2 na 8 jader"
//   if (CisteniZvuku::prehraty()) vypni("Mac je přehřátý");
//
// Any thread; each call reads the system's files anew.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::CisteniZvuku {

// How close to its critical trip point a zone counts as running hot (the kernel shuts down at the point).
inline constexpr int64_t kRezervaTeploty_mC = 10'000;

// The note when the 1-minute load average exceeds the cores less 2: "zátěž %.1f na %d jader".
std::optional<std::string> vytizeno(double zatez1min, int jader);
// The same for this process now (getloadavg, the cores of its affinity); nothing when the load is unknown.
std::optional<std::string> vytizeno();

struct TeplotaZony {
  int64_t teplota_mC = 0;
  std::optional<int64_t> kriticka_mC;  // nothing: the kernel offers no critical trip point for the zone
};

// Hot: some zone with a critical trip point lies within kRezervaTeploty_mC of it (or beyond). Zones without
// one say nothing; no zone at all is a cool computer.
bool prehraty(const std::vector<TeplotaZony>& zony);
// The zones under `koren` ("thermal_zone*/temp" and their "trip_point_*_type" = "critical" with its
// "trip_point_*_temp"); unreadable zones are left out.
std::vector<TeplotaZony> teplotyZon(const std::filesystem::path& koren = "/sys/class/thermal");
bool prehraty();

}  // namespace tyrka::CisteniZvuku
