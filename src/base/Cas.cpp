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
