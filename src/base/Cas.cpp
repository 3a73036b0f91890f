#include "base/Cas.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/sys/Log.h"

namespace tyrka {

std::string celeSekundy(double s) {
  if (!std::isfinite(s)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(s)));
}

std::string casovaZnacka() { return casovaZnacka(std::chrono::system_clock::now()); }

std::string casovaZnacka(std::chrono::system_clock::time_point kdy) {
  const std::time_t t = std::chrono::system_clock::to_time_t(kdy);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d_%H-%M-%S", &tm);
  return buf;
}

std::optional<std::chrono::system_clock::time_point> casZNazvu(const std::string& nazev) {
  std::tm mistni{};
  const char* konec = strptime(nazev.c_str(), "%Y-%m-%d_%H-%M-%S", &mistni);
  if (!konec || *konec != '\0' || nazev.size() != 19) return std::nullopt;
  // The range by the local year: an offset of a few hours at its ends does not matter.
  if (mistni.tm_year + 1900 < kPrvniRokCasu || mistni.tm_year + 1900 >= kRokZaRozsahemCasu) return std::nullopt;
  // The fields read as UTC, then moved by the zone's offset at that moment (asked again where the offset there
  // differs: a time next to a change of summer time). Not mktime: it looks at the zone file again on every call,
  // and the library names hundreds of recordings on every rescan.
  const std::time_t jakoUtc = timegm(&mistni);
  if (jakoUtc == static_cast<std::time_t>(-1)) return std::nullopt;
  const auto posun = [](std::time_t t) -> std::optional<long> {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return tm.tm_gmtoff;
  };
  const auto prvni = posun(jakoUtc);
  if (!prvni) return std::nullopt;
  std::time_t t = jakoUtc - *prvni;
  const auto druhy = posun(t);
  if (!druhy) return std::nullopt;
  if (*druhy != *prvni) t = jakoUtc - *druhy;
  return std::chrono::system_clock::from_time_t(t);
}

std::string casIso(std::chrono::system_clock::time_point kdy) { return sys::iso8601Utc(kdy); }

namespace {

// `n` decimal digits at `i`; nothing when any is not a digit.
std::optional<int> cislice(std::string_view t, std::size_t i, std::size_t n) {
  if (i + n > t.size()) return std::nullopt;
  int v = 0;
  for (std::size_t k = i; k < i + n; ++k) {
    if (t[k] < '0' || t[k] > '9') return std::nullopt;
    v = v * 10 + (t[k] - '0');
  }
  return v;
}

}  // namespace

namespace {

// The moment as whole seconds (which hold any four-digit year), before the range check.
std::optional<std::chrono::sys_seconds> sekundyZIso(std::string_view t) {
  using namespace std::chrono;
  // yyyy-MM-ddTHH:mm:ss is 19 characters; the zone follows.
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
  const auto r = cislice(t, 0, 4), mo = cislice(t, 5, 2), d = cislice(t, 8, 2);
  const auto h = cislice(t, 11, 2), mi = cislice(t, 14, 2), s = cislice(t, 17, 2);
  if (!r || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day den{year{*r}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  if (!den.ok()) return std::nullopt;
  seconds posun{0};
  const std::string_view zona = t.substr(19);
  if (zona != "Z") {
    if (zona[0] != '+' && zona[0] != '-') return std::nullopt;
    std::optional<int> zh, zm;
    if (zona.size() == 6 && zona[3] == ':') {
      zh = cislice(zona, 1, 2);
      zm = cislice(zona, 4, 2);
    } else if (zona.size() == 5) {
      zh = cislice(zona, 1, 2);
      zm = cislice(zona, 3, 2);
    }
    if (!zh || !zm || *zh > 23 || *zm > 59) return std::nullopt;
    posun = hours{*zh} + minutes{*zm};
    if (zona[0] == '-') posun = -posun;
  }
  const sys_seconds mistni = sys_days{den} + hours{*h} + minutes{*mi} + seconds{*s};
  return mistni - posun;
}

bool vRozsahu(std::chrono::sys_seconds s) {
  using namespace std::chrono;
  return s >= sys_days{year{kPrvniRokCasu} / 1 / 1} && s < sys_days{year{kRokZaRozsahemCasu} / 1 / 1};
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> casZIso(std::string_view t) {
  const auto s = sekundyZIso(t);
  if (!s || !vRozsahu(*s)) return std::nullopt;
  return std::chrono::system_clock::time_point{*s};
}

bool isoMimoRozsah(std::string_view t) {
  const auto s = sekundyZIso(t);
  return s && !vRozsahu(*s);
}

std::string formatDelky(std::int64_t sekundy) {
  const long long n = sekundy < 0 ? 0 : static_cast<long long>(sekundy);
  char buf[48];
  if (n < 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld", n / 60, n % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
  return buf;
}

}  // namespace tyrka
