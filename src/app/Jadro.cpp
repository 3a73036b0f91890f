#include "app/Jadro.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

#include "account/PruvodceData.h"
#include "app/DiktatJadra.h"
#include "app/HlidacZaseknuti.h"
#include "app/KridloAktualizace.h"
#include "app/KridloKnihovny.h"
#include "app/KridloNahravani.h"
#include "app/KridloUctu.h"
#include "app/KrokySpusteni.h"
#include "app/SpusteniPriPrihlaseni.h"
#include "app/Zobrazeni.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "organizations/OrgVyber.h"
#include "platform/sys/Log.h"
#include "platform/sys/Sbernice.h"
#include "recorder/Nahravac.h"
#include "shell/NastaveniData.h"
#include "speech/Diktovani.h"
#include "update/Balicek.h"
#include "upload/ClaudeShrnuti.h"

namespace tyrka {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view kUlohy = "úlohy aplikace";

}  // namespace

bool Jadro::shrnutiVideaPripraveno() { return ClaudeShrnuti::zjisti(false).druh == ClaudeShrnuti::Stav::nalezen; }

// ---- the wings ------------------------------------------------------------------------------------------------

Jadro::Jadro(Zavislosti zavislosti)
    : z_(std::move(zavislosti)),
      konec_({
          .lhuta = z_.lhutaUkonceni,
          .nazevUloh = std::string(kUlohy),
          .beziciUlohy = [this] { return ulohy_.bezici(); },
          .ukonciSmycku =
              [this](int stav) {
                if (z_.ukonciSmycku) {
                  z_.ukonciSmycku(stav);
                } else {
                  QCoreApplication::exit(stav);
                }
              },
          .ukonciProces = z_.ukonciProces,
      }) {
  // The one place the program's service is read from its sources; every wing gets this value.
  if (!z_.sluzba.token) z_.sluzba = SluzbaTyrky::zeSouboru();
  if (!z_.spustNovouInstanci) z_.spustNovouInstanci = [] { return HlidacZaseknuti::spustNovouInstanci("průvodce"); };
  konec_.pridej(std::make_shared<sys::VlastnikZFunkci>(sys::VlastnikZFunkci::Kroky{
      .nazev = std::string(kUlohy),
      .zastavPrijem = [this] { ulohy_.zastavPrijem(); },
      .pozadejZastaveni = [this] { ulohy_.pozadejZastaveni(); },
      .pockej = [this](sys::VlastnikVlaken::Hodiny::time_point termin) { return ulohy_.pockej(termin); },
  }));
  const auto zobrazeni = [this] { return zobrazeni_; };

  // The dictation: the engine owner every transcription of the process shares is made here, first.
  Diktovani::Zavislosti zd;
  zd.jeKamPsat = [this] { return zobrazeni_ && zobrazeni_->jeKamPsat(); };
  zd.vloz = [this](const std::string& text, bool nechat) { return zobrazeni_ && zobrazeni_->vloz(text, nechat); };
  zd.upozorni = [this](const std::string& titulek, const std::string& text) { nahravani_->upozorneni(titulek, text); };
  zd.bublina = [this](bool ukaz, const std::string& titulek, const std::string& druha) {
    if (zobrazeni_) zobrazeni_->bublinaDiktatu(ukaz, titulek, druha);
  };
  zd.aktualizujVelikost = [this] {
    if (zobrazeni_) zobrazeni_->aktualizujVelikost();
  };
  // While the wizard's key step shows, a finished dictation goes to it instead of another application.
  zd.pruvodceCeka = [this] {
    const auto* pruvodce = ucet_ ? ucet_->pruvodceJeLiUz() : nullptr;
    return pruvodce && pruvodce->zachytavaDiktat();
  };
  zd.pruvodceHotov = [](const std::string& text) {
    sys::Sbernice::sdilena().posli(std::string(PruvodceData::diktatHotov), text);
  };
  zd.nahrava = [this] { return nahravani_->nahravaNeboUklada(); };
  zd.nabidniZastaveni = [this] { nahravani_->nabidniZastaveni(2, std::nullopt, false, false); };
  zd.hlidac = [this](bool nahrava, double limit_s) -> std::function<void()> {
    auto hlidac = std::make_shared<HlidacZaseknuti>(nahrava, limit_s, ulohy_);
    return [hlidac] { hlidac->hotovo(); };
  };
  diktat_ = std::make_unique<DiktatJadra>(std::move(zd), ulohy_, z_.sluzba);
  // Built first and stopped last: every transcription of the wings uses its engine until they stopped.
  diktat_->pridejVlastniky(konec_);

  nahravani_ = std::make_unique<KridloNahravani>(KridloNahravani::Zavislosti{
      .ulohy = &ulohy_,
      .casovace = &casovace_,
      .zobrazeni = zobrazeni,
      .prepisovac = diktat_->prepisovac(),
      .diktatBezi = diktat_->stavBehu(),
      .diktuje = [this] { return diktuje(); },
      .prepisuje = [this] { return prepisuje(); },
      .urovenDiktatu = [this] { return diktat_->diktovac().uroven(); },
      .cisteni = z_.cisteni,
      .ukazVKnihovne = [this](const KridloNahravani::Cesta& kde) { knihovna_->ukazOkno(std::nullopt, kde); },
      .uklidBezi = [this](bool bezi) { ucet_->nastaveni().nastavUklidBezi(bezi); },
      .uklidHlaska = [this](const std::string& hlaska) { ucet_->nastaveni().nastavUklidHlasku(hlaska); },
      .konci = [this] { return konci_; },
      .sluzba = z_.sluzba,
  });
  nahravani_->pridejVlastniky(konec_);

  ucet_ = std::make_unique<KridloUctu>(KridloUctu::Zavislosti{
      .ulohy = &ulohy_,
      .casovace = &casovace_,
      .pripravMotor = [this] { diktat_->pripravMotor(); },
      .dohonCisteni = [this] { nahravani_->cisteni().dohon(); },
      .uvolniMisto = [this] { nahravani_->uklid(true); },
      .zaneprazdneno = [this] { return nahravani_->zaneprazdneno(); },
      .otevriNahravky = [this] { knihovna_->otevriNahravky(); },
      .otevriSlovnik = [this] { knihovna_->hlavniStav().otevri(HlavniStav::Obrazovka::slovnik); },
      .otevriPruvodce = [this] { knihovna_->hlavniStav().otevriPruvodce(std::nullopt); },
      .zavriPruvodce = [this] { knihovna_->hlavniStav().otevri(HlavniStav::Obrazovka::knihovna); },
      .nabidniPrihlaseni = [this] { knihovna_->nabidniPrihlaseni(); },
      .poOdhlaseni =
          [this] {
            knihovna_->hlavniStav().nastavPrihlasovani(false);
            knihovna_->ukazOkno(HlavniStav::Obrazovka::knihovna);
          },
      .upozorneni = [this](const std::string& zprava, const std::string& text) { nahravani_->upozorneni(zprava, text); },
      .spustNovouInstanci = z_.spustNovouInstanci,
      .ukonci = [this] { ukonci(0); },
      .sluzba = z_.sluzba,
  });
  ucet_->pridejVlastniky(konec_);

  knihovna_ = std::make_unique<KridloKnihovny>(KridloKnihovny::Zavislosti{
      .ulohy = &ulohy_,
      .zobrazeni = zobrazeni,
      .cisteni = &nahravani_->cisteni(),
      .sdileni = &nahravani_->sdileni(),
      .dohon =
          [this] {
            nahravani_->dohonOdesilani();
            nahravani_->dohonVidea();
          },
      .nastaveni = &ucet_->nastaveni(),
      .spustPruvodce =
          [this](std::optional<int> od) {
            ucet_->pruvodce().spustOd(od ? std::optional<std::int64_t>(*od) : std::nullopt);
          },
      .zastavPruvodce =
          [this] {
            if (auto* p = ucet_->pruvodceJeLiUz()) p->zastav();
          },
      .novePrihlaseni = [this](std::function<void()> hotovo) { ucet_->novePrihlaseni(std::move(hotovo)); },
      .poPrihlaseni = [this] { ucet_->orgVyber().nacti(true); },
      .zmenOrg = [this](const std::string& id) { ucet_->zmenOrg(id); },
      .presun =
          [this](const std::string& klic, const std::string& org,
                 std::function<void(const std::optional<std::string>&)> hotovo) {
            ucet_->orgVyber().presun(klic, org, std::move(hotovo));
          },
      .odhlas = [this] { ucet_->odhlas(); },
      .aktualizuj = [this](std::function<void(const std::string&)> hotovo) {
        aktualizace_->zkontrolujTed(std::move(hotovo));
      },
      .sluzba = z_.sluzba,
  });
  knihovna_->pridejVlastniky(konec_);

  aktualizace_ = std::make_unique<KridloAktualizace>(KridloAktualizace::Zavislosti{
      .casovace = &casovace_,
      .argumenty = z_.argumenty,
      .muzeTed = [klid = nahravani_->klid()] { return klid->load(); },
      .ukonci = [this] { ukonci(0); },
      .zapnuto = z_.aktualizace,
      .sousede = z_.sousede,
      .sluzba = z_.sluzba,
  });

  menu_ = std::make_unique<KontextoveMenu>(KontextoveMenu::Zavislosti{
      .organizace = &ucet_->orgVyber(),
      .rezim = [this] { return nahravani_->nahravac().rezim(); },
      .jenOkno = [this] { return nahravani_->nahravac().jenOkno(); },
      .otevriHovory = [this] { knihovna_->otevriHovory(); },
      .otevriKnihovnu = [this] { knihovna_->ukazOkno(HlavniStav::Obrazovka::knihovna); },
      .otevriNastaveni = [this] { knihovna_->otevriNastaveni(); },
      .doSchranky =
          [this](const std::string& text) {
            if (zobrazeni_) zobrazeni_->doSchranky(text);
          },
      .nahrajOkno = [this](uint32_t okno) { nahravani_->nahrajOkno(okno); },
      .prepniKameru = [this] { nahravani_->prepniKameru(); },
      .aktualizujTed =
          [this] {
            aktualizace_->zkontrolujTed([this, zije = std::weak_ptr<void>(zije_)](const std::string& veta) {
              if (zije.lock()) nahravani_->oznamNaChvili(veta);
            });
          },
      .prihlas = [this] { knihovna_->nabidniPrihlaseni(); },
      .odhlas = [this] { ucet_->odhlas(); },
      .ukoncit = [this] { ukonci(0); },
      .sluzba = z_.sluzba,
  });
}

Jadro::~Jadro() {
  *zije_ = false;
  if (!praceUkoncena_) {
    // Left without the ordered shutdown (a test, an early return): the same stop, without the event loop.
    konci_ = true;
    const auto zbyva = konec_.zastav();
    if (std::find(zbyva.begin(), zbyva.end(), "čištění zvuku") != zbyva.end())
      zapisDoLogu("čištění zvuku: při ukončení se nezastavilo do " + std::to_string(z_.lhutaUkonceni.count()) + " ms");
  }
  // The wings go in reverse order of building.
  menu_.reset();
  aktualizace_.reset();
  knihovna_.reset();
  ucet_.reset();
  nahravani_.reset();
  diktat_.reset();
}

bool Jadro::diktuje() const { return diktat_->diktovani().diktuje(); }
bool Jadro::prepisuje() const { return diktat_->diktovani().prepisuje(); }

// ---- the ordered shutdown ---------------------------------------------------------------------------------

void Jadro::ukonci(int stav) {
  if (konci_) return;
  konci_ = true;
  zapisDoLogu("ukončení: začíná");
  // The screen is saved at once; nothing new is started from here on.
  if (zobrazeni_) zobrazeni_->ulozRamec();
  ulohy_.zastavPrijem();
  nahravani_->ulozPredKoncem(z_.lhutaUlozeni, [this, stav] { ukonciPraci(stav); });
}

void Jadro::ukonciPraci(int stav) {
  if (praceUkoncena_) return;
  praceUkoncena_ = true;
  // Stop taking work, then ask the work that runs to stop: a job stopped so counts neither as failed nor
  // as done, and the next launch takes it again.
  konec_.ukonci(stav);
}

// ---- the launch ---------------------------------------------------------------------------------------------

void Jadro::testZaseknuti() {
  // The main thread stands still for 6 s under a 2 s watchdog: a fresh instance takes over and this one ends.
  zapisDoLogu("zaseknutí: test, hlavní vlákno stojí 6 s");
  HlidacZaseknuti hlidac(false, 2.0, ulohy_);
  std::this_thread::sleep_for(6s);
  hlidac.hotovo();
}

Jadro::Spusteni Jadro::spust(Zobrazeni& zobrazeni) {
  zobrazeni_ = &zobrazeni;
  const auto& args = z_.argumenty;
  zapisDoLogu("spuštění: verze " + std::to_string(verzeTyrky()) + ", služba " + z_.sluzba.adresa);
  // A timer's work while the core exists.
  const auto dokud = [zije = std::weak_ptr<void>(zije_)](std::function<void()> prace) {
    return [zije, prace = std::move(prace)] {
      if (zije.lock()) prace();
    };
  };
  auto& n = *nahravani_;
  auto& c = casovace_;

  AkceSpusteni a;
  a.prejmenuj = [this] { return aktualizace_->prejmenuj(); };
  a.soukromeNahravani = [] { odstranSoukromeNahravani(); };
  a.nabidkaPrihlaseni = [&] {
    if (!z_.sluzba.prihlaseno() && !kodNabidnut() && !potlacujeNabidkuPrihlaseni(args)) {
      nastavKodNabidnut(true);
      c.jednou(3s, dokud([this] { knihovna_->nabidniPrihlaseni(); }));
    }
  };
  a.pruvodce = [&] {
    if (auto od = pruvodcePokracovat()) {
      nastavPruvodcePokracovat(std::nullopt);
      c.jednou(500ms, dokud([this, k = *od] {
                 knihovna_->ukazOkno(std::nullopt);
                 knihovna_->hlavniStav().otevriPruvodce(static_cast<int>(k));
               }));
    }
  };
  a.testZaseknuti = [&] {
    if (maVolbu(args, "--test-zaseknuti")) c.jednou(1s, dokud([this] { testZaseknuti(); }));
  };
  a.samotest = [&] {
    auto volba = vyberRezimPoSpusteni(args);
    if (!volba) return false;
    zapisDoLogu("spuštění: samotest " + volba->volba + " místo zbytku spuštění");
    samotest_ = *volba;
    // The cleaning queue's gate follows the recorder during a self-test as in the running program, so a
    // meeting a self-test saved is cleaned after it as after a click.
    n.zverejniKlid();
    c.opakovane(60ms, dokud([&n] { n.zverejniKlid(); }));
    return true;
  };
  a.hlavniMenu = [&] { zobrazeni.postav(); };
  a.hlidaniVidea = [&] { c.opakovane(5s, dokud([&n] { n.tikDisku(); })); };
  a.hlidaniMysi = [&] { c.opakovane(60ms, dokud([&n] { n.tikMysi(); })); };
  a.diktovaciKlavesa = [this] { diktat_->spustKlavesu(); };
  a.organizace = [this] { ucet_->nactiOrganizace(); };
  a.dohaneniOdesilani = [&] {
    c.opakovane(600s, dokud([&n] {
                  n.dohonOdesilani();
                  n.dohonVidea();
                }));
  };
  a.pozorovateleUctu = [this] { ucet_->pozorujUcet(); };
  a.stavUctu = [this] { ucet_->overUcet(); };
  a.dohaneniCisteni = [&] {
    // The queue asks its gate from its own thread and from a running cleaning: it only reads what the
    // main thread publishes here, every 60 ms with the mouse watch.
    n.zverejniKlid();
    n.pozorujCisteni();
    const auto dohonCisteni = dokud([&n] { n.dohonCisteni(); });
    c.jednou(90s, dohonCisteni);
    c.opakovane(3600s, dohonCisteni);
  };
  a.aktualizace = [this] { aktualizace_->spust(); };
  a.preruseneNahravky = [&] { c.jednou(z_.zotaveniPo, dokud([&n] { n.zotavPrerusene(); })); };
  a.uklid = [&] {
    c.jednou(300s, dokud([&n] { n.uklidKdyzJeCas(); }));
    c.opakovane(3600s, dokud([&n] { n.uklidKdyzJeCas(); }));
  };
  a.diktovaciMotor = [this] { diktat_->pripravMotor(); };
  a.oknoListy = [&] {
    zobrazeni.ukazListu();
    aktualizace_->poZobrazeniListy();
  };
  a.udalostiNahravace = [&] { n.vyloucOkno(zobrazeni.oknoListy()); };
  a.spusteniPriPrihlaseni = [] { SpusteniPriPrihlaseni::zaregistrujBalicek(balicekAplikace()); };
  a.hlidacAktualizaci = [this] { aktualizace_->nainstalujHlidace(); };
  a.sbaleniAPrichyceni = [&] { zobrazeni.sbalAPrichyt(); };
  a.hlidaniMikrofonu = [&] {
    c.opakovane(1s, dokud([&n] { n.tikSekundy(); }));
    n.obnovSondy();
  };

  switch (probehni(krokySpusteni(std::move(a)), z_.poKroku)) {
    case PoKroku::konec:
      return Spusteni::konec;
    case PoKroku::samotest:
      return Spusteni::samotest;
    case PoKroku::dal:
      break;
  }
  zapisDoLogu("spuštění: lišta u hrany " + zobrazeni.hranaListy());
  return Spusteni::bezi;
}

}  // namespace tyrka
