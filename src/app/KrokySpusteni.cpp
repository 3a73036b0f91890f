#include "app/KrokySpusteni.h"

#include <utility>

namespace tyrka {

namespace {

// A step whose work only runs.
std::function<PoKroku()> jen(std::function<void()> prace) {
  if (!prace) return {};
  return [prace = std::move(prace)] {
    prace();
    return PoKroku::dal;
  };
}

// A step whose work may end the launch with `jinak`.
std::function<PoKroku()> neboKonec(std::function<bool()> prace, PoKroku jinak) {
  if (!prace) return {};
  return [prace = std::move(prace), jinak] { return prace() ? jinak : PoKroku::dal; };
}

}  // namespace

std::vector<KrokSpusteni> krokySpusteni(AkceSpusteni a) {
  return {
      {1, "přejmenování", neboKonec(std::move(a.prejmenuj), PoKroku::konec)},
      {2, "soukromeNahravani", jen(std::move(a.soukromeNahravani))},
      {3, "nabídka přihlášení", jen(std::move(a.nabidkaPrihlaseni))},
      {4, "průvodce", jen(std::move(a.pruvodce))},
      {5, "test zaseknutí", jen(std::move(a.testZaseknuti))},
      {6, "samotest po spuštění", neboKonec(std::move(a.samotest), PoKroku::samotest)},
      {7, "hlavní menu", jen(std::move(a.hlavniMenu))},
      {8, "hlídání videa", jen(std::move(a.hlidaniVidea))},
      // The bar view and its context menu are built by the screen (step 7).
      {9, "pohled lišty", {}},
      {10, "hlídání myši", jen(std::move(a.hlidaniMysi))},
      // The bar holds its three main buttons from its making; their actions follow in step 28.
      {11, "hlavní tlačítka", {}},
      // Built with the bar (step 7), each calling the core.
      {12, "malá tlačítka a indikátor", {}},
      {13, "diktovací klávesa", jen(std::move(a.diktovaciKlavesa))},
      {14, "organizace", jen(std::move(a.organizace))},
      {15, "dohánění odesílání", jen(std::move(a.dohaneniOdesilani))},
      // The live delivery's state reaches the bar through each recording's delivery.
      {16, "brány a živé sledování", {}},
      {17, "pozorovatelé účtu", jen(std::move(a.pozorovateleUctu))},
      {18, "stav účtu", jen(std::move(a.stavUctu))},
      // The recorder hands finished meeting movies to the uploader (the recording wing's movHotov).
      {19, "předání odesílání", {}},
      {20, "dohánění čištění", jen(std::move(a.dohaneniCisteni))},
      {21, "aktualizace", jen(std::move(a.aktualizace))},
      {22, "přerušené nahrávky", jen(std::move(a.preruseneNahravky))},
      {23, "úklid", jen(std::move(a.uklid))},
      {24, "diktovací motor", jen(std::move(a.diktovaciMotor))},
      {25, "okno lišty", jen(std::move(a.oknoListy))},
      // Its timed steps run from main (selftest), which starts them after the launch.
      {26, "--test-pauza-ui", {}},
      {27, "události nahrávače", jen(std::move(a.udalostiNahravace))},
      // The screen's buttons call the wings since step 7.
      {28, "akce hlavních tlačítek", {}},
      // The offer's "Nahrát" calls the recording wing's nahratZNabidky().
      {29, "nabídka schůzky", {}},
      {30, "spuštění při přihlášení", jen(std::move(a.spusteniPriPrihlaseni))},
      {31, "hlídač aktualizací", jen(std::move(a.hlidacAktualizaci))},
      {32, "sbalení a přichycení", jen(std::move(a.sbaleniAPrichyceni))},
      {33, "hlídání mikrofonu", jen(std::move(a.hlidaniMikrofonu))},
      // The recorder reports a changed video source through its zdrojZmenen event.
      {34, "změna zdroje videa", {}},
  };
}

PoKroku probehni(const std::vector<KrokSpusteni>& kroky,
                 const std::function<void(int cislo, std::string_view nazev)>& poKroku) {
  for (const auto& k : kroky) {
    if (poKroku) poKroku(k.cislo, k.nazev);
    if (!k.akce) continue;
    if (const auto dal = k.akce(); dal != PoKroku::dal) return dal;
  }
  return PoKroku::dal;
}

}  // namespace tyrka
