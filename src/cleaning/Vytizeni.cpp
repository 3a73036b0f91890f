#include "cleaning/Vytizeni.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "cleaning/DeepFilter.h"
#include "cleaning/Text.h"

namespace tyrka::CisteniZvuku {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> radek(const fs::path& soubor) {
  std::ifstream f(soubor);
  std::string s;
  if (!f || !std::getline(f, s)) return std::nullopt;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::optional<int64_t> cislo(const fs::path& soubor) {
  const auto s = radek(soubor);
  if (!s || s->empty()) return std::nullopt;
  char* konec = nullptr;
  const long long v = std::strtoll(s->c_str(), &konec, 10);
  if (konec == s->c_str() || *konec != '\0') return std::nullopt;
  return static_cast<int64_t>(v);
}

}  // namespace

std::optional<std::string> vytizeno(double zatez1min, int jader) {
  if (zatez1min > static_cast<double>(jader - 2)) return text("zátěž %.1f na %d jader", zatez1min, jader);
  return std::nullopt;
}

std::optional<std::string> vytizeno() {
  double zatez[3];
  if (::getloadavg(zatez, 3) < 1) return std::nullopt;
  return vytizeno(zatez[0], aktivnichJader());
}

bool prehraty(const std::vector<TeplotaZony>& zony) {
  for (const auto& z : zony)
    if (z.kriticka_mC && z.teplota_mC >= *z.kriticka_mC - kRezervaTeploty_mC) return true;
  return false;
}

std::vector<TeplotaZony> teplotyZon(const fs::path& koren) {
  std::vector<TeplotaZony> zony;
  std::error_code ec;
  for (fs::directory_iterator it(koren, ec), konec; !ec && it != konec; it.increment(ec)) {
    const std::string jmeno = it->path().filename().string();
    if (!jmeno.starts_with("thermal_zone")) continue;
    const auto teplota = cislo(it->path() / "temp");
    if (!teplota) continue;
    TeplotaZony z{*teplota, std::nullopt};
    for (int i = 0; i < 64; ++i) {
      const auto typ = radek(it->path() / ("trip_point_" + std::to_string(i) + "_type"));
      if (!typ) break;
      if (*typ != "critical") continue;
      const auto t = cislo(it->path() / ("trip_point_" + std::to_string(i) + "_temp"));
      if (t && *t > 0 && (!z.kriticka_mC || *t < *z.kriticka_mC)) z.kriticka_mC = t;
    }
    zony.push_back(z);
  }
  return zony;
}

bool prehraty() { return prehraty(teplotyZon()); }

}  // namespace tyrka::CisteniZvuku
