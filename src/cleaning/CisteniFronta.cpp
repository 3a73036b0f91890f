#include "cleaning/CisteniFronta.h"

#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/SdilenyJson.h"

#include <mutex>
#include <system_error>

namespace tyrka {

namespace {
struct Zaznam {
  std::mutex zamek;
  std::vector<CisteniFronta::Zadost> zadosti;
};
// Never destroyed: background makers may still queue while the process exits.
Zaznam& zaznam() {
  static auto* z = new Zaznam;
  return *z;
}
}  // namespace

void CisteniFronta::zarad(const Polozka& polozka, bool prednost) {
  auto& z = zaznam();
  std::lock_guard lock(z.zamek);
  z.zadosti.push_back({polozka, prednost});
}

std::vector<CisteniFronta::Zadost> CisteniFronta::zadosti() {
  auto& z = zaznam();
  std::lock_guard lock(z.zamek);
  return z.zadosti;
}

void CisteniFronta::vymazZadosti() {
  auto& z = zaznam();
  std::lock_guard lock(z.zamek);
  z.zadosti.clear();
}

namespace {
std::filesystem::path souborMeta(const std::filesystem::path& slozka) { return slozka / "metadata.json"; }
}  // namespace

void CisteniFronta::doplnMeta(const std::filesystem::path& slozka, const nlohmann::json& nove) {
  const auto soubor = souborMeta(slozka);
  std::error_code ec;
  // No lock file is left in a folder that has nothing to merge into.
  if (!std::filesystem::is_regular_file(soubor, ec) || !nove.is_object()) return;
  try {
    sys::SdilenyJson::podZamkem(soubor, [&] {
      auto objekt = sys::SdilenyJson::precti(soubor);
      if (!objekt) return;
      for (const auto& [klic, hodnota] : nove.items()) (*objekt)[klic] = hodnota;
      sys::zapisAtomicky(soubor, sys::SdilenyJson::naText(*objekt));
    });
  } catch (...) {
    // Silent by contract: the caller reads the file again when it needs to know.
  }
}

std::optional<nlohmann::json> CisteniFronta::meta(const std::filesystem::path& slozka) {
  return sys::SdilenyJson::precti(souborMeta(slozka));
}

}  // namespace tyrka
