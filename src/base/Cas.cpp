#include "base/Cas.h"

#include <cstdio>
#include <ctime>

namespace tyrka {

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
  mistni.tm_isdst = -1;
  const std::time_t t = std::mktime(&mistni);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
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
