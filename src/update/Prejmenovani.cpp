/*
 * Decides at launch whether a bundle under an earlier name should hand over to the swap helper.
 * skutecne() gathers the facts and the way to start the helper, and zkus() judges them, so other
 * surroundings can be passed in. The time of the last attempt lives in the shared settings and
 * thus survives the restart.
 */
#include "update/Prejmenovani.h"

#include "base/Sluzba.h"
#include "platform/sys/Log.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "update/Balicek.h"
#include "update/VymenaAppky.h"

#include <algorithm>
#include <memory>

namespace tyrka {

namespace fs = std::filesystem;

Prejmenovani::Okoli Prejmenovani::skutecne(std::vector<std::string> argumenty) {
  Okoli o;
  // Outside a bundle the path is empty, which zkus() turns down first.
  o.balicek = balicekAplikace().value_or(fs::path());
  o.argumenty = std::move(argumenty);
  o.vlastniVerze = verzeTyrky();
  o.ted = std::chrono::system_clock::now();
  o.spustPrejmenovani = [](const fs::path& stara, const std::string& akce) {
    // The helper keeps waiting for our end when the object goes; the process quits right after.
    return spustPoKonci(pomocnikVymeny(stara), {"--prejmenovat", akce, "--nainstalovana", stara.string()}) != nullptr;
  };
  return o;
}

bool Prejmenovani::zkus(const Okoli& o) {
  if (o.balicek.empty()) return false;
  const auto& stare = stareNazvyAppky();
  if (std::find(stare.begin(), stare.end(), o.balicek.filename().string()) == stare.end()) return false;
  if (!jeNainstalovany(o.balicek)) return false;  // a bundle in a build folder keeps its name
  for (const auto& a : o.argumenty)
    if (a.rfind("--", 0) == 0) return false;  // a headless mode or a self-test

  auto& nastaveni = sys::UlozisteNastaveni::sdilene();
  const std::string klicPokusu(klic::prejmenovaniPokus);
  const double ted = std::chrono::duration<double>(o.ted.time_since_epoch()).count();
  // A missing time reads as 0, so the first attempt passes; after one at second 10000 the next is
  // possible from 13600.
  if (ted - nastaveni.desetinneCislo(klicPokusu).value_or(0.0) < 3600.0) return false;
  // Stored before the helper starts, so if the rename fails and the old bundle is launched again,
  // that launch carries on instead of quitting once more.
  nastaveni.nastav(klicPokusu, ted);

  const fs::path nova = o.balicek.parent_path() / std::string(nazevAppky);
  // With own build 40, a neighbour of build 38 gives "nahradit-novou", while 40 or 41 gives
  // "spustit-novou"; with no neighbour it stays a plain rename.
  std::string akce = "prejmenovat";
  std::error_code chyba;
  if (fs::exists(fs::symlink_status(nova, chyba)))
    akce = verzeZInfoPlist(infoBalicku(nova)) < o.vlastniVerze ? "nahradit-novou" : "spustit-novou";
  zapisDoLogu("přejmenování: " + o.balicek.string() + " -> " + nova.string() + " (" + akce + ")");
  return o.spustPrejmenovani && o.spustPrejmenovani(o.balicek, akce);
}

}  // namespace tyrka
