// "--test-nastaveni": the settings model (defaults of the switches, bindings that store and re-prepare the
// dictation engine, a new model reading what is stored) and how the cleaning, call-end and cleanup switches
// act on what they govern. Six settings are saved at the start and put back at the end.

#include <QCoreApplication>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Casovace.h"
#include "base/Sluzba.h"
#include "app/DetekceSchuzky.h"
#include "app/Jadro.h"
#include "app/KridloUctu.h"
#include "app/SondySchuzky.h"
#include "app/UklidNahravek.h"
#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/DeepFilter.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/sys/Vlakna.h"
#include "selftest/NastaveniTesty.h"
#include "selftest/Samotest.h"
#include "shell/NastaveniData.h"

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Timers are not needed by the call-end rule; none is ever started.
class ZadneCasovace final : public Casovace {
 public:
  Id jednou(std::chrono::milliseconds, std::function<void()>) override { return 0; }
  Id opakovane(std::chrono::milliseconds, std::function<void()>) override { return 0; }
  void zrus(Id) override {}
};

std::string ano(bool b) { return b ? "true" : "false"; }

}  // namespace

int testNastaveni() {
  int argc = 1;
  char nazev[] = "ZRMTyrka";
  char* argv[] = {nazev, nullptr};
  std::unique_ptr<QCoreApplication> aplikace;
  if (!QCoreApplication::instance()) aplikace = std::make_unique<QCoreApplication>(argc, argv);

  auto& ul = sys::UlozisteNastaveni::sdilene();
  const auto s = [](std::string_view k) { return std::string(k); };
  const std::vector<std::string> ulozene{s(klic::klavesa), s(klic::prepisDiktovani), s(klic::cisteniZvuku),
                                         s(klic::samoZastavitPoHovoru), s(klic::automatickyUklid),
                                         s(klic::posledniUklid)};
  std::map<std::string, std::optional<nlohmann::json>> puvodni;
  for (const auto& k : ulozene) puvodni[k] = ul.hodnota(k);

  int chyb = 0;
  const auto over = [&chyb](bool prosla, const std::string& text) { overTiskem(prosla, text, chyb); };

  for (auto k : {klic::cisteniZvuku, klic::samoZastavitPoHovoru, klic::automatickyUklid}) ul.odstran(s(k));
  over(cisteniZvuku() && samoZastavitPoHovoru() && automatickyUklid(),
       "nové přepínače jsou bez uložené hodnoty zapnuté");

  // The settings model as the account wing builds and wires it (its summary neighbours, its cleaning catch-up),
  // as the settings screen uses it. The wing's two neighbours that would start real work here (the dictation
  // engine's preparation, the cleaning catch-up over the user's recordings) only count while the test runs.
  Jadro::Zavislosti zavislosti;
  zavislosti.argumenty = {"ZRMTyrka"};
  Jadro jadro(std::move(zavislosti));
  int motor = 0;
  int dohonu = 0;
  sys::Vlakna ulohyUctu("úlohy účtu");
  KridloUctu ucet({.ulohy = &ulohyUctu,
                   .pripravMotor = [&motor] { ++motor; },
                   .dohonCisteni = [&dohonu] { ++dohonu; },
                   .uvolniMisto = [] {},
                   .zaneprazdneno = [] { return false; }});
  NastaveniData& model = ucet.nastaveni();
  model.nacti();
  model.bKlavesa().nastav(DiktovaciKlavesa::fn);
  over(ul.text(s(klic::klavesa)) == "fn" && motor == 1, "klávesa fn -> klavesa=fn, motor připraven");
  model.bKlavesa().nastav(DiktovaciKlavesa::vypnuto);
  over(ul.text(s(klic::klavesa)) == "vypnuto", "klávesa vypnuto -> klavesa=vypnuto");

  ul.odstran(s(klic::prepisDiktovani));
  over(prepisDiktovani() == PrepisDiktovani::automaticky, "přepis diktování bez uložené hodnoty = Automaticky");
  for (auto rezim : {PrepisDiktovani::pocitac, PrepisDiktovani::server, PrepisDiktovani::automaticky}) {
    const int pred = motor;
    model.bPrepis().nastav(rezim);
    const std::string surova(surovaHodnota(rezim));
    over(ul.text(s(klic::prepisDiktovani)) == surova && prepisDiktovani() == rezim && motor == pred + 1,
         "přepis diktování " + surova + " -> uloženo, motor připraven");
  }

  for (bool hodnota : {true, false}) {
    const std::string h = ano(hodnota);
    model.bCisteni().nastav(hodnota);
    over(ul.logicka(s(klic::cisteniZvuku)) == hodnota, "čištění " + h + " -> cisteniZvuku=" + h);
    model.bSamoZastavit().nastav(hodnota);
    over(ul.logicka(s(klic::samoZastavitPoHovoru)) == hodnota, "samo zastavit " + h + " -> samoZastavitPoHovoru=" + h);
    model.bUklid().nastav(hodnota);
    over(ul.logicka(s(klic::automatickyUklid)) == hodnota, "úklid " + h + " -> automatickyUklid=" + h);
  }
  over(dohonu == 1, "čištění zapnuto -> dohánění čištění jednou, vypnuto -> nic");

  ul.nastav(s(klic::soukromeNahravani), true);
  odstranSoukromeNahravani();
  over(!ul.obsahuje(s(klic::soukromeNahravani)), "soukromé nahrávání se po spuštění vypne");

  NastaveniData druhy({.sluzba = SluzbaTyrky::zeSouboru()});
  druhy.nacti();
  over(druhy.klavesa() == DiktovaciKlavesa::vypnuto && druhy.prepis() == PrepisDiktovani::automaticky &&
           !druhy.cisteni() && !druhy.samoZastavit() && !druhy.uklid(),
       "okno po otevření načte uložené hodnoty");

  // A fake finished meeting in a folder of its own (left for a look afterwards).
  const auto slozka = docasnaSlozkaTestu("zrm-test-nastaveni-");
  nlohmann::json meta = nlohmann::json::object();
  if (slozka) {
    try {
      sys::zapisAtomicky(*slozka / "metadata.json", R"({"status":"completed"})");
      sys::zapisAtomicky(*slozka / "mic.m4a", "");
      sys::zapisAtomicky(*slozka / "smichano.m4a", "");
    } catch (const std::exception&) {
    }
    meta = CisteniFronta::meta(*slozka).value_or(nlohmann::json::object());
  }
  const fs::path schuzka = slozka.value_or(fs::path());

  nastavCisteniZvuku(true);
  if (!CisteniZvuku::deepFilter()) {
    vypis("—     deep-filter chybí (spuštěno mimo .app), srovnání se zapnutým čištěním vynecháno");
  } else {
    over(CisteniFronta::maOdesilaniCekat(schuzka, meta), "čištění zapnuto: odeslání čeká na vyčištění");
  }
  nastavCisteniZvuku(false);
  over(!CisteniFronta::maOdesilaniCekat(schuzka, meta), "čištění vypnuto: odeslání nečeká");
  CisteniFronta& fronta = jadro.nahravani().cisteni();  // the core's queue, the one the switch governs
  fronta.zarad(CisteniFronta::Polozka::schuzka(schuzka), true);
  over(fronta.stavProTest() == std::pair<int, bool>{0, false}, "čištění vypnuto: nová nahrávka se do fronty nezařadí");
  fronta.dohon();
  over(fronta.stavProTest() == std::pair<int, bool>{0, false}, "čištění vypnuto: starší nahrávky se nedohánějí");
  std::this_thread::sleep_for(1s);
  const auto poTom = CisteniFronta::meta(schuzka);
  over(!poTom || (!poTom->contains("cisteni") && !poTom->contains("cisteni_chyba")),
       "čištění vypnuto: schůzka zůstala nedotčená");

  // The call-end rule as the application runs it, on a meeting recording. Whether a call was seen is set up
  // through the rule itself, with the call application answered here; then the computer is asked.
  ZadneCasovace casovace;
  bool hovorTed = false;
  bool zastaveno = false;
  DetekceSchuzky detekce(
      DetekceSchuzky::Sondy{
          .mikrofonPouzivan = [] { return mikrofonPouzivan(); },
          .hovorovaAplikace =
              [&hovorTed]() -> std::optional<std::string> {
                if (hovorTed) return std::string("us.zoom.xos");
                return hovorovaAplikaceSMikrofonem();
              },
          .crmNahrava = [] { return false; },
          .diktuje = [] { return false; },
          .rezim = [] { return std::optional<RezimNahravani>(RezimNahravani::schuzka); },
          .pozastaveno = [] { return false; },
          .zastavitPozdeji = [&zastaveno] { return zastaveno; },
          .zapnuto = [](const std::string& k) { return zapnutoVychozi(k); },
          .aktualizujVelikost = [] {},
          .ukazNabidku = [] {},
          .skryjNabidku = [] {},
          .pokracuj = [] {},
          .nabidniZastaveni = [&zastaveno](int, const std::string&, bool, bool) { zastaveno = true; },
      },
      casovace);
  // A call application seen during the meeting: the rule then counts ticks without one.
  const auto videlHovor = [&] {
    nastavSamoZastavitPoHovoru(true);
    hovorTed = true;
    detekce.hlidejKonecHovoru(RezimNahravani::schuzka);
    hovorTed = false;
  };
  videlHovor();
  for (int i = 0; i < 3; ++i) detekce.hlidejKonecHovoru(RezimNahravani::schuzka);
  nastavSamoZastavitPoHovoru(false);
  detekce.hlidejKonecHovoru(RezimNahravani::schuzka);
  over(!detekce.hovorBezel() && detekce.hovorKonecSekund() == 0 && !zastaveno,
       "konec hovoru vypnuto: nic nepočítá ani nezastavuje");
  videlHovor();
  detekce.hlidejKonecHovoru(RezimNahravani::schuzka);
  over(detekce.hovorKonecSekund() == 1 || hovorovaAplikaceSMikrofonem().has_value(),
       "konec hovoru zapnuto: odpočítává (" + std::to_string(detekce.hovorKonecSekund()) + " s)");

  int spusteno = 0;
  UklidNahravek uklid({
      .proved =
          [&spusteno](std::chrono::system_clock::time_point) {
            ++spusteno;
            return std::vector<UklidNahravek::Smazany>{};
          },
      .volneMisto = [] { return std::optional<int64_t>(); },
      .lidsky = [](int64_t b) { return std::to_string(b); },
      .naPozadi = [](std::function<void()> prace, std::function<void()> potom) {
        prace();
        potom();
      },
      .zverejniBezi = [](bool) {},
      .zverejniHlasku = [](const std::string&) {},
      .zaneprazdneno = [] { return false; },
  });
  nastavPosledniUklid(std::chrono::system_clock::time_point{});
  nastavAutomatickyUklid(true);
  over(uklid.jeCasNaUklid(), "úklid zapnuto: po 24 h je čas uklízet");
  nastavAutomatickyUklid(false);
  over(!uklid.jeCasNaUklid(), "úklid vypnuto: automaticky neběží");
  uklid.uklidKdyzJeCas();
  over(!uklid.uklidBezi() && spusteno == 0, "úklid vypnuto: uklidKdyzJeCas nic nespustí");

  for (const auto& [k, hodnota] : puvodni) {
    if (hodnota) {
      ul.nastav(k, *hodnota);
    } else {
      ul.odstran(k);
    }
  }
  vypis(souhrn(chyb));
  return stavUkonceni(chyb);
}

}  // namespace tyrka::samotest
