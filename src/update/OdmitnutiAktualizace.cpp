/*
 * Stores the latest refusal as one line of text and answers from it whether to log again and
 * whether a build has to wait. Nothing but the path is held in memory, so the bar and the watcher
 * share the state through the file. Each new record replaces the previous one.
 */
#include "update/OdmitnutiAktualizace.h"

#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Log.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace tyrka {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Zaznam {
  std::int64_t verze = 0;
  std::int64_t cas = 0;
  std::string duvod;
};

std::optional<Zaznam> prectiZaznam(const fs::path& soubor) {
  std::ifstream f(soubor);
  std::string radek;
  if (!f || !std::getline(f, radek)) return std::nullopt;
  std::istringstream s(radek);
  Zaznam z;
  // For "412 1700000000<tab>výměna se nepovedla" the two numbers are read up to the tab, and the
  // rest of the line, blanks included, is the reason. A line without two numbers counts as no
  // record.
  if (!(s >> z.verze >> z.cas)) return std::nullopt;
  s.get();  // the separating tab
  std::getline(s, z.duvod);
  return z;
}

std::int64_t sekundy(OdmitnutiAktualizace::Cas t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

constexpr std::int64_t kDen_s = 24 * 3600;

}  // namespace

fs::path OdmitnutiAktualizace::vychoziSoubor() { return sys::domovskaSlozka() / ".config/zrm-tyrka/aktualizace-odmitnuta"; }

OdmitnutiAktualizace::OdmitnutiAktualizace(fs::path soubor) : soubor_(std::move(soubor)) {}

bool OdmitnutiAktualizace::zaznamenej(std::int64_t verze, std::string_view duvod, Cas ted) {
  const auto z = prectiZaznam(soubor_);
  // With a record at second 1000, second 87399 is still silent and 87400 logs again. A silent
  // repeat leaves the stored time alone, so the day runs from the logged refusal. A record dated
  // in the future, after the clock was set back, does not silence anything.
  if (z && z->verze == verze && z->duvod == duvod && sekundy(ted) - z->cas < kDen_s && sekundy(ted) >= z->cas)
    return false;
  zapisDoLogu("aktualizace odmítnuta: " + std::string(duvod));
  // A failed write does not change the result: the refusal was logged, so the caller still gets
  // true.
  try {
    sys::zapisAtomicky(soubor_, std::to_string(verze) + " " + std::to_string(sekundy(ted)) + "\t" + std::string(duvod) + "\n",
                       {.jenProVlastnika = true, .vytvorSlozky = true});
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("aktualizace: záznam odmítnutí nejde uložit: ") + e.what());
  }
  return true;
}

bool OdmitnutiAktualizace::ceka(std::int64_t verze, Cas ted) const {
  const auto z = prectiZaznam(soubor_);
  if (!z || z->verze != verze) return false;
  // Other reasons, such as a bad signature, do not make the build wait; it is tried again on the
  // next run.
  if (z->duvod != duvodOdmitnuti::nespustilaSe && z->duvod != duvodOdmitnuti::vymenaSeNepovedla) return false;
  return sekundy(ted) >= z->cas && sekundy(ted) - z->cas < kDen_s;
}

}  // namespace tyrka

namespace tyrka {

void prevezmiNezdarAktualizace() {
  const char* hodnota = std::getenv("ZRM_AKTUALIZACE_NESPUSTILA");
  if (!hodnota) return;
  std::int64_t verze = 0;
  // Text without a leading number and a number too large both throw and become 0, which is not
  // recorded below.
  try {
    verze = std::stoll(hodnota);
  } catch (const std::exception&) {
    verze = 0;
  }
  ::unsetenv("ZRM_AKTUALIZACE_NESPUSTILA");
  if (verze > 0) OdmitnutiAktualizace().zaznamenej(verze, duvodOdmitnuti::nespustilaSe, std::chrono::system_clock::now());
}

}  // namespace tyrka
