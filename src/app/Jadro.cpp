#include "app/Jadro.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "account/OpravneniSystemu.h"
#include "account/PrihlaseniAPI.h"
#include "account/PrihlaseniData.h"
#include "account/PruvodceData.h"
#include "app/DetekceSchuzky.h"
#include "app/DiktatJadra.h"
#include "app/HlidacZaseknuti.h"
#include "app/HlidaniDisku.h"
#include "app/HlidaniNahravky.h"
#include "app/Zobrazeni.h"
#include "app/SondySchuzky.h"
#include "app/SpusteniPriPrihlaseni.h"
#include "app/SluzbaAktualizaci.h"
#include "app/StarePracovniSlozky.h"
#include "app/UklidNahravek.h"
#include "app/CisteniZiveSchuzky.h"
#include "app/Sousedstvi.h"
#include "app/ZivyPrepisSDorucenim.h"
#include "base/AktivniOrg.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "base/TextChyby.h"
#include "cleaning/CisteniFronta.h"
#include "library/FrontaVln.h"
#include "organizations/OrgVyber.h"
#include "cleaning/DeepFilter.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Kos.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "recorder/Nahravac.h"
#include "recorder/ObrazovkaVidea.h"
#include "shell/NastaveniData.h"
#include "app/NastaveniWebKnihovny.h"
#include "web-library/MistniNahravky.h"
#include "speech/SlovnikData.h"
#include "shell/Ucet.h"
#include "speech/ZivyPrepis.h"
#include "upload/ClaudeShrnuti.h"
#include "upload/Odesilac.h"
#include "upload/ZiveSledovani.h"
#include "video-upload/DohanecVidei.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"
#include "update/Balicek.h"
#include "update/Uklid.h"
#include "video-upload/ZiveNahravani.h"
#include "video/SlepeniCasti.h"
#include "video/ZvukVidea.h"

namespace tyrka {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The recorder as the recording control sees it.
class NahravacJadra final : public NahravacRizeni {
 public:
  explicit NahravacJadra(Nahravac& n) : n_(n) {}
  std::optional<RezimNahravani> rezim() const override { return n_.rezim(); }
  bool pozastaveno() const override { return n_.pozastaveno(); }
  bool maPauzuOd() const override { return n_.pauzaOd().has_value(); }
  int delka() const override { return n_.delka(); }
  float spicka() const override { return n_.spicka(); }
  std::optional<Cesta> slozka() const override { return n_.slozka(); }
  std::optional<Cesta> movSchuzky() const override { return n_.movSchuzky(); }
  std::vector<Cesta> samostatneCasti() const override { return n_.samostatneCasti(); }
  uint32_t jenOkno() const override { return n_.jenOkno(); }
  uint64_t nahravka() const override { return n_.nahravka(); }
  bool uklada() const override { return n_.uklada(); }
  void nastavJenOkno(uint32_t okno) override { n_.nastavJenOkno(okno); }
  void spust(RezimNahravani rezim) override { n_.spust(rezim); }
  std::optional<Cesta> zastav() override { return n_.zastav(); }
  void pozastav() override { n_.pozastav(); }
  void pokracuj() override { n_.pokracuj(); }

 private:
  Nahravac& n_;
};

// Whether the summary tool will write a video's summary ("prepis"="mac" when a video upload is finished):
// found and signed in, from its cached answer. Blocking (it may run the tool); a worker thread.
bool shrnutiPripraveno() { return ClaudeShrnuti::zjisti(false).druh == ClaudeShrnuti::Stav::nalezen; }

double sekundy(std::chrono::system_clock::time_point kdy) {
  return std::chrono::duration<double>(kdy.time_since_epoch()).count();
}

}  // namespace

bool Jadro::shrnutiVideaPripraveno() { return shrnutiPripraveno(); }

// ---- the services -----------------------------------------------------------------------------------------

Jadro::Jadro(Zavislosti zavislosti) : z_(std::move(zavislosti)) {
  if (!z_.ukonciSmycku) z_.ukonciSmycku = [](int stav) { QCoreApplication::exit(stav); };
  if (!z_.spustNovouInstanci) z_.spustNovouInstanci = [] { return HlidacZaseknuti::spustNovouInstanci("průvodce"); };
  std::weak_ptr<bool> zije = zije_;
  if (z_.aktualizace) {
    aktualizace_ = std::make_unique<SluzbaAktualizaci>(SluzbaAktualizaci::Okoli{
        .casovace = &casovace_,
        .muzeTed = [klid = klid_] { return klid->load(); },
        .ukonci = [this] { ukonci(0); },
    });
    z_.sousede.prejmenuj = [this] { return aktualizace_->prejmenuj(z_.argumenty); };
    z_.sousede.spustAktualizace = [this] { aktualizace_->spust(); };
    z_.sousede.nainstalujHlidace = [this] { aktualizace_->nainstalujHlidace(); };
    z_.sousede.aktualizujTed = [this](std::function<void(const std::string&)> odpoved) {
      aktualizace_->zkontrolujTed(std::move(odpoved));
    };
  }

  // The dictation: the engine owner every transcription of the process shares is made here, first.
  Diktovani::Zavislosti zd;
  zd.jeKamPsat = [this] { return zobrazeni_ && zobrazeni_->jeKamPsat(); };
  zd.vloz = [this](const std::string& text, bool nechat) { return zobrazeni_ && zobrazeni_->vloz(text, nechat); };
  zd.upozorni = [this](const std::string& titulek, const std::string& text) { upozorneni(titulek, text); };
  zd.bublina = [this](bool ukaz, const std::string& titulek, const std::string& druha) {
    if (zobrazeni_) zobrazeni_->bublinaDiktatu(ukaz, titulek, druha);
  };
  zd.aktualizujVelikost = [this] { aktualizujVelikost(); };
  // While the wizard's key step shows, a finished dictation goes to it instead of another application.
  zd.pruvodceCeka = [] { return PruvodceData::zachytavaDiktat; };
  zd.pruvodceHotov = [](const std::string& text) {
    sys::Sbernice::sdilena().posli(std::string(PruvodceData::diktatHotov), text);
  };
  zd.nahrava = [this] { return nahravac_->rezim().has_value() || nahravac_->uklada(); };
  zd.nabidniZastaveni = [this] { nabidniZastaveni(2, std::nullopt, false, false); };
  zd.hlidac = [this](bool nahrava, double limit_s) -> std::function<void()> {
    auto hlidac = std::make_shared<HlidacZaseknuti>(nahrava, limit_s, ulohy_);
    return [hlidac] { hlidac->hotovo(); };
  };
  diktat_ = std::make_unique<DiktatJadra>(std::move(zd), ulohy_);

  // The cleaning queue and the video side files, which hand work to each other.
  zvukVidea_ = std::make_unique<ZvukVidea::Priprava>(
      [this](const fs::path& film, bool prednost) {
        cisteni_->zarad(CisteniFronta::Polozka::video(film), prednost);
      },
      ulohy_);
  CisteniFronta::Zavislosti zc = z_.cisteni;
  // The queue asks its gate from its own thread and from a running cleaning: it only reads what the main
  // thread publishes (every 60 ms with the mouse watch, from launch step 20 on).
  if (!zc.smiTed) zc.smiTed = [klid = klid_] { return klid->load(); };
  zc.poDokonceni = [this, zije](const CisteniFronta::Polozka&) {
    if (zije.lock()) dohonOdesilani();
  };
  zc.zvukFilmu = zvukFilmu(zvukVidea_.get());
  cisteni_ = std::make_unique<CisteniFronta>(std::move(zc));

  Odesilac::Zavislosti zo;
  zo.naPozadi = Odesilac::naPozadiV(ulohy_);
  zo.zvukHnedSelhal = [this, zije](const std::string&, const std::string& duvod) {
    sys::naHlavnimVlakne([this, zije, duvod] {
      if (zije.lock())
        oznamZvukNedosel("Zvuk schůzky se na server zatím nedostal (" + duvod + "), zkusím to znovu.", 30);
    });
  };
  odesilac_ = std::make_unique<Odesilac>(zavislostiOdesilace(std::move(zo), cisteni_.get(), zvukVidea_.get(), diktat_->prepisovac()));

  Sdileni::Okoli so;
  so.doSchranky = [this](const std::string& text) {
    if (zobrazeni_) zobrazeni_->doSchranky(text);
  };
  so.ulohy = &ulohy_;
  so.shrnutiPripraveno = &shrnutiPripraveno;
  sdileni_ = std::make_unique<Sdileni>(std::move(so));
  zive_ = std::make_unique<ZiveNahravani>();
  // Movies an earlier run made for its players and left behind when it was killed.
  ulohy_.spust("uklid polozek prehravace", [](std::stop_token) { ZvukVidea::uklidPolozky(); });

  // The recorder's neighbours and events. Every event arrives on the main thread; the request to queue a
  // stopped meeting for cleaning goes to the control, which decides whether the meeting is kept first.
  Nahravac::Zavislosti zn;
  zn.zivyPrepis = [this, zije](const ZacatekZivehoPrepisu& zacatek) -> std::shared_ptr<ZivyPrepisNahravky> {
    return novyZivyPrepis(zacatek);
  };
  zn.cisteniZive = [this](const fs::path& slozka) { return noveCisteniZive(slozka); };
  zn.zaradCisteni = [this, zije](const fs::path& slozka, bool prednost) {
    sys::naHlavnimVlakne([this, zije, slozka, prednost] {
      if (zije.lock()) rizeni_->cisteniOdNahravace(slozka, prednost);
    });
  };
  zn.slepCasti = [](const std::vector<fs::path>& casti, std::chrono::system_clock::time_point start) {
    return slepCasti(casti, start);
  };
  zn.movHotov = [this](const fs::path&) { odesilac_->movHned(koren()); };
  // A screen video finished after an interruption gets its sound side file as a stopped one does.
  zn.pripravZvukVidea = [this](const fs::path& film) { zvukVidea_->priprav(film); };
  zn.obnoveno = [this] { rizeni_->obnoveno(); };
  zn.zapisSelhal = [this] { rizeni_->zapisSelhal(); };
  zn.pryc = [this](const std::string& text) { rizeni_->pryc(text); };
  zn.mikrofonVypadl = [this](const std::optional<std::string>& duvod) { rizeni_->mikrofonVypadl(duvod); };
  zn.zdrojZmenen = [this] { aktualizujKameruVidea(); };
  zn.zastavit = [this](uint64_t nahravka, const std::string& duvod) {
    rizeni_->zastavPoChybe(nahravka, [this, duvod](bool ulozeno) {
      rizeni_->pryc(ulozeno ? duvod + Nahravac::kUlozeno : duvod);
    });
  };
  nahravac_ = std::make_unique<Nahravac>(std::move(zn));
  nahravacRizeni_ = std::make_unique<NahravacJadra>(*nahravac_);
  rizeni_ = std::make_unique<RizeniNahravani>(*nahravacRizeni_, static_cast<OkoliRizeni&>(*this), casovace_, panel_);
  panel_.poZmene = [this](const PanelZprav::Stav& s) {
    if (zobrazeni_) zobrazeni_->panelZprav(s);
  };

  // The settings model the settings screen, the onboarding and the web library show; its summary switch and
  // probe are the summary tool's.
  nastaveni_ = std::make_unique<NastaveniData>(NastaveniData::Zavislosti{
      .prepinacClaude = [](bool zapnuto) { ClaudeShrnuti::nastavZapnuto(zapnuto); },
      .sondaClaude =
          [](bool znovu) {
            switch (ClaudeShrnuti::zjisti(znovu).druh) {
              case ClaudeShrnuti::Stav::nalezen:
                return NastaveniData::StavClaude::nalezen;
              case ClaudeShrnuti::Stav::neprihlasen:
                return NastaveniData::StavClaude::neprihlasen;
              case ClaudeShrnuti::Stav::nenalezen:
                break;
            }
            return NastaveniData::StavClaude::nenalezen;
          },
  });
  nastaveni_->poZmeneMotoru = [this] { diktat_->pripravMotor(); };
  nastaveni_->poZmeneCisteni = [this](bool zapnuto) {
    if (zapnuto && cisteniZvuku()) cisteni_->dohon();
  };
  nastaveni_->uvolniMisto = [this] { uklid(true); };
  nastaveni_->otevriFinder = [this] { otevriNahravky(); };
  nastaveni_->odhlas = [this] { odhlas(); };
  nastaveni_->otevriSlovnik = [this] { hlavniStav().otevri(HlavniStav::Obrazovka::slovnik); };
  nastaveni_->otevriPruvodce = [this] { hlavniStav().otevriPruvodce(std::nullopt); };
  nastaveni_->zmenKod = [this] { nabidniPrihlaseni(); };

  // The meeting probes ask the sound server and the X server on their own queue; the recorder's watch of a
  // recorded window goes with them.
  SondySchuzky::Otazky otazky;
  otazky.poKole = [this] { nahravac_->hlidejOkno(); };
  sondy_ = std::make_unique<SondySchuzky>(std::move(otazky));
  detekce_ = std::make_unique<DetekceSchuzky>(
      DetekceSchuzky::Sondy{
          .mikrofonPouzivan = [this] { return sondy_->posledni().mikrofonPouzivan; },
          .hovorovaAplikace = [this] { return sondy_->posledni().hovorovaAplikace; },
          .crmNahrava = [this] { return sondy_->posledni().crmNahrava; },
          .diktuje = [this] { return diktat(); },
          .rezim = [this] { return nahravac_->rezim(); },
          .pozastaveno = [this] { return nahravac_->pozastaveno(); },
          .zastavitPozdeji = [this] { return rizeni_->zastavitPozdeji(); },
          .zapnuto = [](const std::string& klic) { return zapnutoVychozi(klic); },
          .aktualizujVelikost =
              [this] {
                if (zobrazeni_) zobrazeni_->drzetKvuliSchuzce(detekce_->drzetKvuliSchuzce());
                aktualizujVelikost();
              },
          .ukazNabidku =
              [this] {
                if (zobrazeni_) zobrazeni_->ukazNabidku();
              },
          .skryjNabidku = [this] { skryjNabidku(); },
          .pokracuj = [this] { pokracujVNahravani(); },
          .nabidniZastaveni =
              [this](int za, const std::string& zprava, bool pozastavit, bool potichu) {
                nabidniZastaveni(za, zprava, pozastavit, potichu);
              },
      },
      casovace_);
  hlidani_ = std::make_unique<HlidaniNahravky>(
      HlidaniNahravky::Okoli{
          .rezim = [this] { return nahravac_->rezim(); },
          .pozastaveno = [this] { return nahravac_->pozastaveno(); },
          .start = [this] { return sekundy(nahravac_->start()); },
          .signalMikrofonu = [this] { return sekundy(nahravac_->signalMikrofonu()); },
          .signalSystemu = [this] { return sekundy(nahravac_->signalSystemu()); },
          .obnovy = [this] { return nahravac_->obnovy(); },
          .velikostVidea = [this] { return nahravac_->velikostVidea(); },
          .slabyMikrofon =
              [this](double ted) {
                bool slaby = false;
                nahravac_->sSlabym([&](HlidacSlabehoMikrofonu& h) { slaby = h.zkontroluj(ted); });
                return slaby;
              },
          .posledniHlas =
              [this] {
                double kdy = 0;
                nahravac_->sSlabym([&](HlidacSlabehoMikrofonu& h) { kdy = h.posledniHlas; });
                return kdy;
              },
          .chybiDruhaStrana = [this] { return nahravac_->chybiDruhaStrana(); },
          .zachranMikrofon =
              [this](std::function<void(bool, bool)> hotovo) {
                std::weak_ptr<bool> zije = zije_;
                nahravac_->zachranMikrofon([zije, hotovo = std::move(hotovo)](std::pair<bool, bool> v) {
                  sys::naHlavnimVlakne([zije, hotovo, v] {
                    if (zije.lock()) hotovo(v.first, v.second);
                  });
                });
              },
          // A reconnection runs on the repairs' queue; a stop takes the one road of stops.
          .obnov =
              [this](std::function<void(bool)> hotovo) {
                auto napojeno = std::make_shared<bool>(false);
                std::weak_ptr<bool> zije = zije_;
                opravy_->async([this, zije, napojeno, hotovo = std::move(hotovo)] {
                  *napojeno = nahravac_->obnov();
                  sys::naHlavnimVlakne([zije, napojeno, hotovo] {
                    if (zije.lock()) hotovo(*napojeno);
                  });
                });
              },
          .zastav =
              [this](std::function<void(bool)> hotovo) {
                rizeni_->zastavPoChybe(std::nullopt, std::move(hotovo));
              },
          .pryc = [this](const std::string& text) { rizeni_->pryc(text); },
          .hovorovaAplikace = [this] { return sondy_->posledni().hovorovaAplikace; },
          .zastavitPozdeji = [this] { return rizeni_->zastavitPozdeji(); },
          .zapnuto = [](const std::string& klic) { return zapnutoVychozi(klic); },
          .ted = [] { return sekundy(std::chrono::system_clock::now()); },
      },
      panel_, casovace_);
  hlidaniDisku_ = std::make_unique<HlidaniDisku>(HlidaniDisku::Okoli{
      .rezim = [this] { return nahravac_->rezim(); },
      .velikostVidea = [this] { return nahravac_->velikostVidea(); },
      .volneMisto = [] { return sys::volneMisto(sys::domovskaSlozka()); },
      .zastavVideo = [this] { rizeni_->zastavPoChybe(std::nullopt, {}); },
      .upozorneni = [this](const std::string& zprava, const std::string& text) { upozorneni(zprava, text); },
  });
  uklid_ = std::make_unique<UklidNahravek>(UklidNahravek::Okoli{
      .proved =
          [n = nahravac_.get(), c = cisteni_.get()](std::chrono::system_clock::time_point ted) {
            // What the recorder writes now stays, also in a run the user starts during a recording.
            const auto nahravane = [n] {
              std::vector<fs::path> soubory = n->casti();
              if (const auto slozka = n->slozka()) soubory.push_back(*slozka);
              if (const auto mov = n->movSchuzky()) soubory.push_back(*mov);
              return soubory;
            };
            Uklid uklid = UklidNahravek::uklidAplikace(koren(), ted, nahravane, c);
            // The run is a job of the core: the program's end stops it at its next recording or video check.
            uklid.zastaveni = sys::aktualniZastaveni();
            return uklid.proved().smazane;
          },
      .volneMisto = [] { return Uklid::volneMisto(koren()); },
      .lidsky = &Uklid::lidsky,
      // The deletion may take long: a job of its own, not the queue of the recording's starts and stops.
      .naPozadi =
          [this](std::function<void()> prace, std::function<void()> potom) {
            std::weak_ptr<bool> zije = zije_;
            ulohy_.spust("úklid nahrávek", [zije, prace = std::move(prace), potom = std::move(potom)](std::stop_token) {
              prace();
              sys::naHlavnimVlakne([zije, potom] {
                if (zije.lock()) potom();
              });
            });
          },
      .zverejniBezi = [this](bool bezi) { nastaveni_->nastavUklidBezi(bezi); },
      .zverejniHlasku = [this](const std::string& hlaska) { nastaveni_->nastavUklidHlasku(hlaska); },
      .zaneprazdneno = [this] { return nahravac_->rezim().has_value() || diktat(); },
  });

  OrgVyber::Zavislosti zov;
  zov.naPozadi = [this](std::string nazev, std::function<void(std::stop_token)> prace) {
    return ulohy_.spust(std::move(nazev), std::move(prace));
  };
  orgVyber_ = std::make_unique<OrgVyber>(std::move(zov));

  vlny_ = std::make_unique<FrontaVln>();

  prepinani_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.prepinani");
  opravy_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.opravy");
  zotaveni_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.zotaveni");
  zapisNastaveni_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.nastaveni");
}

Jadro::~Jadro() {
  *zije_ = false;
  if (!praceUkoncena_) {
    // Left without the ordered shutdown (a test, an early return): the same steps, without the event loop.
    konci_ = true;
    ulohy_.zastavPrijem();
    if (!cisteni_->ukonci(z_.lhutaUkonceni))
      zapisDoLogu("čištění zvuku: při ukončení se nezastavilo do " + std::to_string(z_.lhutaUkonceni.count()) + " ms");
    ulohy_.pozadejZastaveni();
    for (auto* f : {prepinani_.get(), opravy_.get(), zotaveni_.get()}) f->pozadejZastaveni();
    ulohy_.pockej(std::chrono::steady_clock::now() + z_.lhutaUkonceni);
  }
  zive_->zastav();
  // The queues first (their work still finds the services), then the services in reverse order.
  zapisNastaveni_.reset();
  zotaveni_.reset();
  opravy_.reset();
  prepinani_.reset();
  sondy_.reset();
  // The live transcripts still delivering end here, before the recorder and the services they report to.
  {
    std::lock_guard l(dobihajiciZamek_);
    dobihajici_.clear();
  }
  zastavCisteniZive();
}

std::shared_ptr<CisteniZiveNahravky> Jadro::noveCisteniZive(const fs::path& slozka) {
  // Wanted when the service switches it on and the noise-suppression tool is there.
  if (!cisteniZiveSchuzek() || !CisteniZvuku::deepFilter()) return nullptr;
  CisteniZive::Zavislosti z;
  // The block transcript shares the live transcript's engine and waits while a dictation runs.
  z.rec = recProCisteni(diktat_->prepisovac(), [bezi = diktat_->stavBehu()] { return !bezi->load(); });
  auto cisteni = CisteniZive::vytvor(slozka.filename().string(), std::move(z));
  if (!cisteni) return nullptr;  // logged; the queue cleans the meeting after the call
  cisteni->spust();
  std::weak_ptr<bool> zije = zije_;
  auto schuzky = std::make_shared<CisteniZiveSchuzky>(cisteni, [this, zije](const fs::path& s) {
    sys::naHlavnimVlakne([this, zije, s] {
      if (zije.lock()) rizeni_->cisteniOdNahravace(s, true);
    });
  });
  std::lock_guard l(dobihajiciZamek_);
  std::erase_if(cisteniZive_, [](const auto& c) { return c->dobehlo(); });
  cisteniZive_.push_back(schuzky);
  return schuzky;
}

void Jadro::pockejNaDokonceni(std::chrono::steady_clock::time_point termin, std::function<void()> pak) {
  // A recording saved outside the control (a self-test driving the recorder, which stops it itself) is
  // finished like one the control stops: cut off, it would wait for the next launch's recovery.
  bool bezi = nahravac_->uklada();
  {
    std::lock_guard l(dobihajiciZamek_);
    for (const auto& c : cisteniZive_) bezi = bezi || (c->dokoncuje() && !c->dobehlo());
  }
  if (!bezi || std::chrono::steady_clock::now() >= termin) {
    pak();
    return;
  }
  // A meeting whose live cleaning finishes now is saved cleaned as after any stop; what is not done by the
  // deadline is cancelled and cleaned by the next launch's catch-up (and a recording not saved by then is
  // finished by its recovery).
  std::weak_ptr<bool> zije = zije_;
  casovace_.jednou(std::chrono::milliseconds(200), [this, zije, termin, pak = std::move(pak)]() mutable {
    if (zije.lock()) pockejNaDokonceni(termin, std::move(pak));
  });
}

void Jadro::zastavCisteniZive() {
  std::vector<std::shared_ptr<CisteniZiveSchuzky>> vsechna;
  {
    std::lock_guard l(dobihajiciZamek_);
    vsechna.swap(cisteniZive_);
  }
  // A finish still running stops at its next watchdog question; the meeting has no "cisteni" yet, so the
  // next launch's catch-up cleans it.
  for (const auto& c : vsechna)
    if (!c->dobehlo()) c->zrus();
  for (const auto& c : vsechna) c->pockej();
}

std::shared_ptr<ZivyPrepisNahravky> Jadro::novyZivyPrepis(const ZacatekZivehoPrepisu& zacatek) {
  ZivyPrepisSDorucenim::Zavislosti z;
  z.prepis.prepisovac = diktat_->prepisovac();
  // The transcript waits while a dictation is taken or transcribed.
  z.prepis.smiTed = [bezi = diktat_->stavBehu()] { return !bezi->load(); };
  std::weak_ptr<bool> zije = zije_;
  z.sledovani.naZmenuStavu = [this, zije](bool aktivni) {
    sys::naHlavnimVlakne([this, zije, aktivni] {
      if (!zije.lock() || !zobrazeni_) return;
      zobrazeni_->nastavZive(aktivni && nahravac_->rezim().has_value());
    });
  };
  auto zivy = std::make_shared<ZivyPrepisSDorucenim>(zacatek, std::move(z));
  std::lock_guard l(dobihajiciZamek_);
  dobihajici_.push_back(zivy);
  return zivy;
}

// ---- the ordered shutdown ---------------------------------------------------------------------------------

void Jadro::ukonci(int stav) {
  if (konci_) return;
  konci_ = true;
  zapisDoLogu("ukončení: začíná");
  // The screen is saved at once; nothing new is started from here on.
  if (zobrazeni_) zobrazeni_->ulozRamec();
  ulohy_.zastavPrijem();
  // A start or stop that runs now finishes first; a recording is then stopped like any other.
  const auto dokoncitDo = std::chrono::steady_clock::now() + z_.lhutaUlozeni;
  if (!nahravac_->rezim() && !rizeni_->prepina()) {
    pockejNaDokonceni(dokoncitDo, [this, stav] { ukonciPraci(stav); });
    return;
  }
  // The recording is saved through the control, as after a click: the bar shows it, the live upload ends,
  // and the steps after a stop are queued for the next launch's catch-up.
  panel_.druha = nullptr;
  panel_.ponechat = nullptr;
  panel_.ukaz("Ukládám nahrávku…");
  std::weak_ptr<bool> zije = zije_;
  auto hotovo = std::make_shared<bool>(false);
  rizeni_->zastavPoChybe(std::nullopt, [this, zije, hotovo, stav, dokoncitDo](bool) {
    if (!zije.lock() || *hotovo) return;
    *hotovo = true;
    pockejNaDokonceni(dokoncitDo, [this, stav] { ukonciPraci(stav); });
  });
  casovace_.jednou(std::chrono::duration_cast<std::chrono::milliseconds>(z_.lhutaUlozeni), [this, zije, hotovo, stav] {
    if (!zije.lock() || *hotovo) return;
    *hotovo = true;
    zapisDoLogu("ukončení: nahrávka se do " + std::to_string(z_.lhutaUlozeni.count() / 1000) + " s neuložila");
    ukonciPraci(stav);
  });
}

void Jadro::ukonciPraci(int stav) {
  if (praceUkoncena_) return;
  praceUkoncena_ = true;
  const auto termin = std::chrono::steady_clock::now() + z_.lhutaUkonceni;
  // Stop taking work, then ask the work that runs to stop: a job stopped so counts neither as failed nor
  // as done, and the next launch takes it again.
  ulohy_.zastavPrijem();
  zive_->zastav();
  const bool cisteni = cisteni_->ukonci(z_.lhutaUkonceni);
  zastavCisteniZive();
  ulohy_.pozadejZastaveni();
  for (auto* f : {prepinani_.get(), opravy_.get(), zotaveni_.get()}) f->pozadejZastaveni();
  // Waveforms: waiting requests dropped, running ones interrupted (no cache written), workers joined.
  vlny_.reset();
  const bool ulohy = ulohy_.pockej(termin);
  if (!cisteni || !ulohy) {
    std::string zbyva = cisteni ? "" : " čištění zvuku";
    for (const auto& nazev : ulohy_.bezici()) zbyva += " „" + nazev + "“";
    zapisDoLogu("ukončení: práce se nezastavila do " + std::to_string(z_.lhutaUkonceni.count()) +
                " ms (" + zbyva + "), program končí bez ní");
    // What still runs uses the services: the process ends without destroying them. Everything it had
    // written is in files already, and the next launch takes the rest again.
    std::fflush(nullptr);
    std::_Exit(stav);
  }
  zapisDoLogu("ukončení: hotovo");
  z_.ukonciSmycku(stav);
}

void Jadro::vlna(const Cesta& audio, bool video, std::function<void(std::optional<Vlna>)> hotovo) {
  if (vlny_) vlny_->ziskej(audio, video, std::move(hotovo));
}

// ---- OkoliRizeni ----------------------------------------------------------------------------------------

void Jadro::naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) {
  std::weak_ptr<bool> zije = zije_;
  prepinani_->async([zije, prace = std::move(prace), potom = std::move(potom)]() mutable {
    std::exception_ptr chyba;
    try {
      prace();
    } catch (...) {
      chyba = std::current_exception();
    }
    sys::naHlavnimVlakne([zije, potom = std::move(potom), chyba] {
      if (zije.lock()) potom(chyba);
    });
  });
}

void Jadro::nastavAktivni(RezimNahravani rezim, bool aktivni) {
  if (zobrazeni_) zobrazeni_->nastavAktivni(rezim, aktivni);
}

void Jadro::aktualizujVelikost() {
  if (zobrazeni_) zobrazeni_->aktualizujVelikost();
}

void Jadro::skryjNabidku() {
  if (zobrazeni_) zobrazeni_->skryjNabidku();
}

bool Jadro::bublinaViditelna() const { return zobrazeni_ && zobrazeni_->bublinaViditelna(); }

void Jadro::bublinaStopky(RezimNahravani rezim) {
  if (zobrazeni_) zobrazeni_->bublinaStopky(rezim, nahravac_->delka());
}

void Jadro::nastavPrehrat(bool prehrat) {
  if (zobrazeni_) zobrazeni_->nastavPrehrat(prehrat);
}

void Jadro::indikatorPauza(bool pauza) {
  if (zobrazeni_) zobrazeni_->indikatorPauza(pauza);
}

void Jadro::poPauze() { detekce_->poPauze(); }

void Jadro::upozorneni(const std::string& zprava, const std::string& informace) {
  zapisDoLogu("upozornění: " + zprava);
  if (zobrazeni_) zobrazeni_->upozorneni(zprava, informace);
}

bool Jadro::kameraVidea() const { return tyrka::kameraVidea(); }

void Jadro::ukazKameru() {
  if (zobrazeni_) zobrazeni_->ukazKameru();
}

void Jadro::skryjKameru() {
  if (zobrazeni_) zobrazeni_->skryjKameru();
}

bool Jadro::jenNahravani() const { return JenNahravani::aktivni(); }

bool Jadro::oznameni(const std::string& druh) const {
  if (auto o = Oznameni::z(druh)) return o->zapnuto();
  return true;
}

void Jadro::spustZive(const Cesta& kde, const std::optional<std::string>& id, const std::string& zaklad) {
  zive_->spust(kde, id, zaklad);
  // Without a login the live upload does not start, and no link is asked for after the stop.
  ziveVideo_ = zaklad == "/api/video" && zive_->video().has_value();
}

void Jadro::zastavZive() {
  ziveVideo_ = false;
  zive_->zastav();
}

void Jadro::sdilej(const Cesta& video, const std::string& nazev, int delka,
                   std::function<void(const std::optional<std::string>&)> hotovo,
                   std::function<void(const std::string&)> potiz) {
  sdileni_->sdilej(video, nazev, delka, std::move(hotovo), std::move(potiz));
}

void Jadro::nahrajCast(const Cesta& cast, const std::string& nazev) {
  const auto token = tokenTyrky();
  if (!token) return;
  ulohy_.spust("část videa", [cast, nazev, token = *token](std::stop_token) {
    std::optional<std::int64_t> delka;
    if (const auto s = media::delkaSouboru(cast); s && std::isfinite(*s)) delka = static_cast<std::int64_t>(*s);
    const std::string jmeno = cast.filename().string();
    try {
      const auto odkaz = KusyVidea::dokonci(cast, nazev, delka, token, {}, {}, {}, shrnutiPripraveno);
      if (!KusyVidea::ulozOdkaz(cast, odkaz)) throw Sdileni::Chyba::odpoved();
      zapisDoLogu("video: část " + jmeno + " odeslána");  // the link stays out of the log
    } catch (const std::exception& e) {
      zapisDoLogu("video: část " + jmeno + " se neodeslala (" + Sdileni::lidsky(e) +
                  "), týrka ji zkusí doposlat později");
    }
  });
}

void Jadro::pripravZvukVidea(const Cesta& video) { zvukVidea_->priprav(video); }

OkoliPrehravace Jadro::okoliPrehravace() {
  OkoliPrehravace okoli;
  okoli.vlna = [vlny = vlny_.get()](fs::path audio, bool video, std::function<void(std::optional<Vlna>)> hotovo) {
    vlny->ziskej(std::move(audio), video, std::move(hotovo));
  };
  okoli.polozka = [](const fs::path& video, const fs::path& zvuk, std::stop_token stop) {
    return ZvukVidea::polozka(video, zvuk, stop);
  };
  okoli.odstranPolozku = [](const fs::path& polozka) { ZvukVidea::odstranPolozku(polozka); };
  return okoli;
}

void Jadro::dohonOdesilani() { odesilac_->dohon(koren()); }

void Jadro::zaradCisteni(const Cesta& slozka, bool prednost) {
  cisteni_->zarad(CisteniFronta::Polozka::schuzka(slozka), prednost);
}

void Jadro::doKose(const Cesta& kde) {
  try {
    sys::doKose(kde);
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("zahození: ") + e.what());
  }
}

std::optional<std::string> Jadro::druhChyby(const std::string& text) const {
  if (auto o = Oznameni::proChybu(text)) return std::string(o->surovaHodnota());
  return std::nullopt;
}

bool Jadro::maToken() const { return tokenTyrky().has_value(); }

// ---- what the screen calls --------------------------------------------------------------------------------

void Jadro::prepni(RezimNahravani rezim, uint32_t okno) {
  if (konci_) return;
  rizeni_->prepni(rezim, okno);
}

void Jadro::zastavTlacitkem() { rizeni_->zastavTlacitkem(); }

void Jadro::pozastavNeboPokracuj() {
  if (nahravac_->pozastaveno()) {
    pokracujVNahravani();
  } else {
    pozastavNahravani();
  }
}

void Jadro::pozastavNahravani() { rizeni_->pozastavNahravani(); }
void Jadro::pokracujVNahravani() { rizeni_->pokracujVNahravani(); }
void Jadro::ukonciPauzu() { rizeni_->ukonciPauzu(); }

void Jadro::nabidniZastaveni(int za_s, const std::optional<std::string>& zprava, bool pozastavit, bool potichu) {
  rizeni_->nabidniZastaveni(za_s, zprava, pozastavit, potichu);
}

void Jadro::nahratZNabidky() {
  skryjNabidku();
  if (!nahravac_->rezim()) prepni(RezimNahravani::schuzka, 0);
}

Diktovani& Jadro::diktovani() { return diktat_->diktovani(); }
bool Jadro::diktuje() const { return diktat_->diktovani().diktuje(); }
bool Jadro::prepisuje() const { return diktat_->diktovani().prepisuje(); }

void Jadro::tlacitkoDiktatu() { diktat_->diktovani().tlacitko(); }
void Jadro::zrusDiktat() { diktat_->diktovani().zrus(); }
void Jadro::dokonciDiktat() { diktat_->diktovani().dokonciDiktat(); }

StavListy Jadro::stavListy() const {
  StavListy s;
  s.diktuje = diktuje();
  s.prepisuje = prepisuje();
  const auto r = nahravac_->rezim();
  s.nahrava = r.has_value();
  s.video = r == RezimNahravani::video;
  s.pozastaveno = nahravac_->pozastaveno();
  return s;
}

int Jadro::delka() const { return nahravac_->delka(); }

float Jadro::uroven() const {
  if (diktuje()) return diktat_->diktovac().uroven();
  return std::max({nahravac_->urovenSystem(), nahravac_->urovenMikVidea(), nahravac_->mic().uroven()});
}

StavMenu Jadro::stavMenu() {
  StavMenu s;
  s.jenNahravani = JenNahravani::aktivni();
  s.diktaty = posledniDiktaty();
  // A stale list reloads in the background; this menu shows it as it is now, the next one the reload.
  orgVyber_->nacti(false);
  for (const auto& o : orgVyber_->organizace()) s.organizace.push_back({o.id, o.nazev});
  s.aktivniOrg = orgVyber_->aktivni();
  s.rezim = nahravac_->rezim();
  s.jenOkno = nahravac_->jenOkno();
  if (s.rezim != RezimNahravani::schuzka) s.okna = oknaKNahrani();
  if (!s.rezim) {
    for (const auto& o : ObrazovkaVidea::seznam()) s.obrazovky.push_back({o.uuid, o.nazev, o.id});
    s.obrazovkaVidea = ObrazovkaVidea::displej();
  }
  s.kameraVidea = tyrka::kameraVidea();
  s.verze = verzeTyrky();
  s.prihlasen = tokenTyrky().has_value();
  return s;
}

void Jadro::proved(const PolozkaMenu& p) {
  using A = PolozkaMenu::Akce;
  const auto* text = std::get_if<std::string>(&p.data);
  switch (p.akce) {
    case A::otevriHovory:
      JenNahravani::otevri(ulohy_);
      break;
    case A::otevriKnihovnu:
      ukazOkno(HlavniStav::Obrazovka::knihovna);
      break;
    case A::otevriNastaveni:
      otevriNastaveni();
      break;
    case A::kopirujDiktat:
      if (zobrazeni_ && text) zobrazeni_->doSchranky(*text);
      break;
    case A::vyberOrg:
      if (text) {
        for (const auto& o : orgVyber_->organizace()) {
          if (o.id != *text) continue;
          orgVyber_->vyber(o);
          break;
        }
      }
      break;
    case A::nahrajOkno:
      if (const auto* okno = std::get_if<uint32_t>(&p.data)) nahrajOkno(*okno);
      break;
    case A::vyberObrazovku:
      nastavObrazovkaVidea(text ? std::optional<std::string>(*text) : std::nullopt);
      break;
    case A::prepniKameru:
      nastavKameraVidea(!tyrka::kameraVidea());
      // Unlike the bubble rule, the switch shows the bubble also while one window is recorded.
      if (tyrka::kameraVidea() && nahravac_->rezim() == RezimNahravani::video) {
        ukazKameru();
      } else {
        skryjKameru();
      }
      break;
    case A::aktualizujTed: {
      std::weak_ptr<bool> zije = zije_;
      z_.sousede.aktualizujTed([this, zije](const std::string& veta) {
        if (zije.lock()) oznamAktualizaci(veta);
      });
      break;
    }
    case A::prihlas:
      nabidniPrihlaseni();
      break;
    case A::odhlas:
      odhlas();
      break;
    case A::ukoncit:
      ukonci(0);
      break;
    case A::zadna:
    case A::podmenu:
    case A::oddelovac:
      break;
  }
}

void Jadro::nahrajOkno(uint32_t okno) {
  const auto rezim = nahravac_->rezim();
  if (rezim == RezimNahravani::video) {
    if (okno == nahravac_->jenOkno()) return;
    std::weak_ptr<bool> zije = zije_;
    opravy_->async([this, zije, okno] {
      std::exception_ptr chyba;
      try {
        nahravac_->prepniZdroj(okno);
      } catch (...) {
        chyba = std::current_exception();
      }
      sys::naHlavnimVlakne([this, zije, chyba] {
        if (!zije.lock()) return;
        if (chyba) upozorneni("Okno se nepřepnulo", textChyby(chyba, "Neznámá chyba.") + "\n\nNahrávání běží dál beze změny.");
        aktualizujKameruVidea();
      });
    });
    return;
  }
  if (!rezim && okno != 0) prepni(RezimNahravani::video, okno);
}

void Jadro::znovuOtevreno() {
  if (JenNahravani::aktivni()) return;
  ukazOkno(std::nullopt);
}

void Jadro::ulozRamecListy(std::string ramec) {
  // A slow or stalled disk must not hold the bar while it is dragged.
  zapisNastaveni_->async([ramec = std::move(ramec)] { nastavRamecOkna(ramec); });
}

void Jadro::aktivovano() { Ucet::over(false, ulohy_); }

void Jadro::otevriNastaveni() { ukazOkno(HlavniStav::Obrazovka::nastaveni); }

void Jadro::nabidniPrihlaseni() {
  ukazOkno(std::nullopt);
  hlavniStav().zacniPrihlaseni();
}

void Jadro::ukazOkno(std::optional<HlavniStav::Obrazovka> obrazovka, std::optional<Cesta> vyber) {
  if (zobrazeni_) zobrazeni_->ukazHlavniOkno(obrazovka, std::move(vyber));
}

SlovnikData& Jadro::slovnik() {
  if (!slovnik_) slovnik_ = std::make_unique<SlovnikData>();
  return *slovnik_;
}

HlavniStav& Jadro::hlavniStav() {
  if (hlavni_) return *hlavni_;
  HlavniStav::Sousede s;
  KnihovnaData::Sousede k;
  k.delkaFilmu = [](const Cesta& film) { return media::delkaSouboru(film); };
  s.vytvorKnihovnu = knihovnaOkna(sousedeKnihovny(std::move(k), *cisteni_));
  s.nactiNastaveni = [this] { nastaveni_->nacti(); };
  s.nactiSlovnik = [this] { slovnik().nacti(); };
  s.jenNahravani = [] { return JenNahravani::aktivni(); };
  s.otevriHovory = [this] { JenNahravani::otevri(ulohy_); };
  s.vytvorWeb = [this]() -> std::unique_ptr<WebKnihovnaOkna> {
    return zobrazeni_ ? zobrazeni_->vytvorWebKnihovnu() : nullptr;
  };
  s.spustPruvodce = [this](std::optional<int> od) {
    pruvodce().spustOd(od ? std::optional<std::int64_t>(*od) : std::nullopt);
  };
  s.zastavPruvodce = [this] {
    if (pruvodce_) pruvodce_->zastav();
  };
  s.novePrihlaseni = [this](std::function<void()> hotovo) {
    PrihlaseniData::Zavislosti zp;
    zp.naPozadi = [this](std::string nazev, std::function<void(std::stop_token)> prace) {
      return ulohy_.spust(std::move(nazev), std::move(prace));
    };
    prihlaseni_ = std::make_shared<PrihlaseniData>(std::move(zp));
    prihlaseni_->hotovo = std::move(hotovo);
  };
  hlavni_ = std::make_unique<HlavniStav>(std::move(s));
  hlavni_->poPrihlaseni = [this] { orgVyber_->nacti(true); };
  return *hlavni_;
}

MistniNahravky& Jadro::mistniNahravky() {
  if (!mistni_) mistni_ = std::make_unique<MistniNahravky>(sousedeMistnichNahravek({}, *cisteni_, *sdileni_));
  return *mistni_;
}

MostKnihovny::Sousede Jadro::sousedeMostu() {
  MostKnihovny::Sousede s;
  std::weak_ptr<bool> zije = zije_;
  s = oknoMostu(std::move(s), [this] { return hlavni_.get(); });
  s.nastaveni = [this]() -> ModelNastaveniWebu* {
    if (!hlavni_) return nullptr;
    if (!nastaveniWebu_) nastaveniWebu_ = std::make_unique<NastaveniWebKnihovny>(*nastaveni_);
    return nastaveniWebu_.get();
  };
  s.naPozadi = [this, zije](std::string nazev, std::function<void(std::stop_token)> prace,
                            std::function<void(std::exception_ptr)> potom) {
    ulohy_.spust(std::move(nazev), [prace = std::move(prace), potom = std::move(potom), zije](std::stop_token stop) {
      std::exception_ptr chyba;
      try {
        prace(stop);
      } catch (...) {
        chyba = std::current_exception();
      }
      if (stop.stop_requested()) return;
      sys::naHlavnimVlakne([potom, chyba, zije] {
        if (zije.lock()) potom(chyba);
      });
    });
  };
  s.vlna = [this](const Cesta& audio, bool video, std::function<void(std::optional<Vlna>)> hotovo) {
    vlna(audio, video, std::move(hotovo));
  };
  s.doplnMeta = [](const Cesta& slozka, const nlohmann::json& klice) { CisteniFronta::doplnMeta(slozka, klice); };
  s.dohon = [this] {
    dohonOdesilani();
    dohonVidea();
  };
  s.sdilej = [this](const Cesta& video, const std::string& nazev, std::optional<std::int64_t> delka) {
    sdileni_->sdilej(video, nazev, delka);
  };
  s.prejmenujNaServeru = [this](const Cesta& video, const std::string& nazev) {
    KusyVidea::prejmenuj(video, nazev, ulohy_);
  };
  s.doKose = [](const Cesta& kde) { sys::doKose(kde); };
  s.zmenOrg = [this](const std::string& id) {
    if (id.empty()) {
      sys::UlozisteNastaveni::sdilene().odstran("aktivniOrg");
      orgVyber_->nastavAktivni(std::nullopt);
    } else {
      sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", id);
      orgVyber_->nastavAktivni(id);
    }
    orgVyber_->nacti(true);
    sys::Sbernice::sdilena().posli(std::string(AktivniOrg::zmena));
  };
  s.presun = [this](const std::string& klic, const std::string& org,
                    std::function<void(const std::optional<std::string>&)> hotovo) {
    orgVyber_->presun(klic, org, std::move(hotovo));
  };
  s.aktualizuj = [this](std::function<void(const std::string&)> hotovo) {
    // The page gets the first text the check reports.
    auto jednou = std::make_shared<std::function<void(const std::string&)>>(std::move(hotovo));
    z_.sousede.aktualizujTed([jednou](const std::string& veta) {
      if (auto h = std::exchange(*jednou, nullptr)) h(veta);
    });
  };
  s.odhlas = [this] { odhlas(); };
  s.sondaClaude = [](bool znovu) {
    switch (ClaudeShrnuti::zjisti(znovu).druh) {
      case ClaudeShrnuti::Stav::nalezen:
        return MostKnihovny::StavClaude::nalezen;
      case ClaudeShrnuti::Stav::neprihlasen:
        return MostKnihovny::StavClaude::neprihlasen;
      case ClaudeShrnuti::Stav::nenalezen:
        break;
    }
    return MostKnihovny::StavClaude::nenalezen;
  };
  s.nastavPuvodni = [](bool puvodni) { nastavPuvodniKnihovnu(puvodni); };
  return s;

}

PruvodceData& Jadro::pruvodce() {
  if (pruvodce_) return *pruvodce_;
  const sys::UlohyNaPozadi::Spoustec naPozadi = [this](std::string nazev, std::function<void(std::stop_token)> prace) {
    return ulohy_.spust(std::move(nazev), std::move(prace));
  };
  opravneni_ = std::make_unique<OpravneniSystemu>(naPozadi);
  PruvodceData::Zavislosti z;
  z.opravneni = opravneni_.get();
  z.pozdeji = [this](std::chrono::milliseconds za, std::function<void()> prace) {
    casovace_.jednou(za, std::move(prace));
  };
  z.opakuj = [this](std::chrono::milliseconds kazdych, std::function<void()> prace) -> std::function<void()> {
    const auto id = casovace_.opakovane(kazdych, std::move(prace));
    return [this, id] { casovace_.zrus(id); };
  };
  z.nactiOrganizace = [this] { orgVyber_->nacti(true); };
  z.restartuj = [this] { return restartuj(); };
  pruvodce_ = std::make_unique<PruvodceData>(std::move(z));
  pruvodce_->zavri = [this] { hlavniStav().otevri(HlavniStav::Obrazovka::knihovna); };
  return *pruvodce_;
}

bool Jadro::restartuj() {
  if (nahravac_->rezim().has_value() || nahravac_->uklada() || diktat()) {
    upozorneni("Týrku teď nejde restartovat", "Nejdřív dokonči nahrávání nebo diktování.");
    return false;
  }
  zapisDoLogu("průvodce: restart");
  if (!z_.spustNovouInstanci()) return false;
  ukonci(0);
  return true;
}

void Jadro::odhlas() {
  std::weak_ptr<bool> zije = zije_;
  // The token, the e-mail and recording-only mode go at the job's start; a quit during the request (up to
  // 20 s) stops only the message to the service.
  ulohy_.spust("odhlášení", [this, zije](std::stop_token stop) {
    PrihlaseniAPI::odhlas(stop);
    sys::naHlavnimVlakne([this, zije] {
      if (!zije.lock()) return;
      nastaveni_->nacti();
      hlavniStav().nastavPrihlasovani(false);
      ukazOkno(HlavniStav::Obrazovka::knihovna);
    });
  });
}

void Jadro::otevriNahravky() {
  std::error_code chyba;
  fs::create_directories(koren(), chyba);  // a failure shows in the file browser, nothing more to do
  if (zobrazeni_) zobrazeni_->otevriSlozku(koren());
}

void Jadro::uklid(bool rucne) { uklid_->uklid(rucne); }

void Jadro::aktualizujKameruVidea() {
  if (nahravac_->rezim() != RezimNahravani::video) return;
  if (nahravac_->jenOkno() == 0 && tyrka::kameraVidea()) {
    ukazKameru();
  } else {
    skryjKameru();
  }
}

void Jadro::oznamAktualizaci(const std::string& veta) {
  panel_.ukaz(veta);
  std::weak_ptr<bool> zije = zije_;
  casovace_.jednou(6s, [this, zije, veta] {
    if (zije.lock() && panel_.viditelny() && panel_.text() == veta) panel_.skryj();
  });
}

void Jadro::oznamZvukNedosel(const std::string& veta, int pokusu) {
  if (!Oznameni(Oznameni::spojeni).zapnuto()) return;
  std::weak_ptr<bool> zije = zije_;
  if (panel_.viditelny()) {
    if (pokusu > 1)
      casovace_.jednou(10s, [this, zije, veta, pokusu] {
        if (zije.lock()) oznamZvukNedosel(veta, pokusu - 1);
      });
    return;
  }
  panel_.druha = nullptr;
  panel_.ponechat = nullptr;
  panel_.ukaz(veta);
  casovace_.jednou(8s, [this, zije, veta] {
    if (zije.lock() && panel_.viditelny() && panel_.text() == veta) panel_.skryj();
  });
}

// ---- the launch ---------------------------------------------------------------------------------------------

void Jadro::krok(int cislo, std::string_view nazev) {
  if (z_.poKroku) z_.poKroku(cislo, nazev);
}

void Jadro::testZaseknuti() {
  // The main thread stands still for 6 s under a 2 s watchdog: a fresh instance takes over and this one ends.
  zapisDoLogu("zaseknutí: test, hlavní vlákno stojí 6 s");
  HlidacZaseknuti hlidac(false, 2.0, ulohy_);
  std::this_thread::sleep_for(6s);
  hlidac.hotovo();
}

void Jadro::zverejniKlid() {
  const bool rusno = nahravac_->rezim().has_value() || nahravac_->uklada() || diktat() || rizeni_->zastavitPozdeji();
  klid_->store(!rusno);
}

void Jadro::tikMysi() {
  zverejniKlid();
  if (zobrazeni_) zobrazeni_->hlidejMys();
  if (nahravac_->rezim()) nahravac_->zvysSpicku(uroven());
}

void Jadro::tikSekundy() {
  // Live transcripts whose recording ended and whose last pass and final deliveries are over go now.
  {
    std::lock_guard l(dobihajiciZamek_);
    std::erase_if(dobihajici_, [](const auto& z) { return z.use_count() == 1 && z->dobehlo(); });
  }
  // The probes answer on their own queue: this tick reads their last answer and asks for a fresh one, so a
  // stalled sound or X server never holds the main thread.
  sondy_->obnov();
  detekce_->tik([this] { hlidani_->tik(); });
}

void Jadro::dohonVidea() {
  // A video still being recorded, finished or joined is the recorder's (its own share follows the stop); the
  // next run takes what is left.
  if (nahravac_->rezim() == RezimNahravani::video || nahravac_->uklada()) return;
  const auto token = tokenTyrky();
  if (!token) return;
  // Videos being shared by hand right now are theirs to finish.
  auto preskoc = sdileni_->sdilenaVidea();
  for (const auto& cast : nahravac_->casti()) preskoc.insert(DohanecVidei::klicVidea(cast));
  if (const auto film = nahravac_->slozka()) preskoc.insert(DohanecVidei::klicVidea(*film));
  ulohy_.spustJedinou("dohánění videí", [token = *token, preskoc = std::move(preskoc)](std::stop_token stop) {
    DohanecVidei::dohon(koren(), token, preskoc, stop, shrnutiPripraveno);
  });
}

Jadro::Spusteni Jadro::spust(Zobrazeni& zobrazeni) {
  zobrazeni_ = &zobrazeni;
  const auto& args = z_.argumenty;
  zapisDoLogu("spuštění: verze " + std::to_string(verzeTyrky()) + ", služba " + serverTyrky());
  std::weak_ptr<bool> zije = zije_;
  // A timer's work while the core exists.
  const auto dokud = [zije](std::function<void()> prace) {
    return [zije, prace = std::move(prace)] {
      if (zije.lock()) prace();
    };
  };

  krok(1, "přejmenování");
  if (z_.sousede.prejmenuj()) return Spusteni::konec;

  krok(2, "soukromeNahravani");
  odstranSoukromeNahravani();

  krok(3, "nabídka přihlášení");
  if (!tokenTyrky() && !kodNabidnut() && !potlacujeNabidkuPrihlaseni(args)) {
    nastavKodNabidnut(true);
    casovace_.jednou(3s, dokud([this] { nabidniPrihlaseni(); }));
  }

  krok(4, "průvodce");
  if (auto od = pruvodcePokracovat()) {
    nastavPruvodcePokracovat(std::nullopt);
    casovace_.jednou(500ms, dokud([this, k = *od] {
      ukazOkno(std::nullopt);
      hlavniStav().otevriPruvodce(static_cast<int>(k));
    }));
  }

  krok(5, "test zaseknutí");
  if (maVolbu(args, "--test-zaseknuti")) casovace_.jednou(1s, dokud([this] { testZaseknuti(); }));

  krok(6, "samotest po spuštění");
  if (auto volba = vyberRezimPoSpusteni(args)) {
    zapisDoLogu("spuštění: samotest " + volba->volba + " místo zbytku spuštění");
    samotest_ = *volba;
    // The cleaning queue's gate follows the recorder during a self-test as in the running program, so a
    // meeting a self-test saved is cleaned after it as after a click.
    zverejniKlid();
    casovace_.opakovane(60ms, dokud([this] { zverejniKlid(); }));
    return Spusteni::samotest;
  }

  krok(7, "hlavní menu");
  zobrazeni.postav();

  krok(8, "hlídání videa");
  casovace_.opakovane(5s, dokud([this] { hlidaniDisku_->tik(); }));

  krok(9, "pohled lišty");
  // The bar view and its context menu are built by the screen (step 7).

  krok(10, "hlídání myši");
  casovace_.opakovane(60ms, dokud([this] { tikMysi(); }));

  krok(11, "hlavní tlačítka");
  // The bar holds its three main buttons from its making; their actions follow in step 28.

  krok(12, "malá tlačítka a indikátor");
  // Built with the bar (step 7), each calling the core.

  krok(13, "diktovací klávesa");
  diktat_->spustKlavesu();

  krok(14, "organizace");
  if (tokenTyrky()) orgVyber_->nacti(true);

  krok(15, "dohánění odesílání");
  casovace_.opakovane(600s, dokud([this] {
                        dohonOdesilani();
                        dohonVidea();
                      }));

  krok(16, "brány a živé sledování");
  // The live delivery's state reaches the bar through each recording's delivery (novyZivyPrepis).

  krok(17, "pozorovatelé účtu");
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(zmenaPrihlaseni),
                                                    [this](const auto&) { Ucet::over(true, ulohy_); }));
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(AktivniOrg::zmena),
                                                    [this](const auto&) { Ucet::over(true, ulohy_); }));

  krok(18, "stav účtu");
  Ucet::over(true, ulohy_);

  krok(19, "předání odesílání");
  // The recorder hands finished meeting movies to the uploader (Nahravac::Zavislosti::movHotov).

  krok(20, "dohánění čištění");
  // The queue asks its gate from its own thread and from a running cleaning: it only reads what the
  // main thread publishes here, every 60 ms with the mouse watch.
  zverejniKlid();
  // The queue's gate and its hand-off after each cleaned item are the core's (see the constructor).
  pozorovatelCisteni_ = sys::UlozisteNastaveni::sdilene().pozoruj([this, zije](const std::string& zmeneny) {
    if (zmeneny != klic::cisteniZvuku) return;
    sys::naHlavnimVlakne([this, zije] {
      if (zije.lock()) cisteni_->dohon();
    });
  });
  const auto dohonCisteni = dokud([this] {
    if (cisteniZvuku()) cisteni_->dohon();
  });
  casovace_.jednou(90s, dohonCisteni);
  casovace_.opakovane(3600s, dohonCisteni);

  krok(21, "aktualizace");
  z_.sousede.spustAktualizace();

  krok(22, "přerušené nahrávky");
  // On a queue of its own: a long recovery never holds up a recording the user starts meanwhile.
  casovace_.jednou(z_.zotaveniPo, dokud([this, zije] {
                     zotaveni_->async([this, zije] {
                       uklidStarePracovniSlozky();
                       nahravac_->dokonciPrerusene();
                       sys::naHlavnimVlakne([this, zije] {
                         if (!zije.lock()) return;
                         dohonOdesilani();
                         dohonVidea();
                       });
                     });
                   }));

  krok(23, "úklid");
  casovace_.jednou(300s, dokud([this] { uklid_->uklidKdyzJeCas(); }));
  casovace_.opakovane(3600s, dokud([this] { uklid_->uklidKdyzJeCas(); }));

  krok(24, "diktovací motor");
  diktat_->pripravMotor();

  krok(25, "okno lišty");
  zobrazeni.ukazListu();
  if (aktualizace_) aktualizace_->poZobrazeniListy();

  krok(26, "--test-pauza-ui");
  // Its timed steps run from main (selftest), which starts them after the launch.

  krok(27, "události nahrávače");
  nahravac_->nastavVyloucitOkno(zobrazeni.oknoListy());

  krok(28, "akce hlavních tlačítek");
  // The screen's buttons call the core (prepni, tlacitkoDiktatu) since step 7.

  krok(29, "nabídka schůzky");
  // The offer's "Nahrát" calls nahratZNabidky().

  krok(30, "spuštění při přihlášení");
  SpusteniPriPrihlaseni::zaregistrujBalicek(balicekAplikace());

  krok(31, "hlídač aktualizací");
  z_.sousede.nainstalujHlidace();

  krok(32, "sbalení a přichycení");
  zobrazeni.sbalAPrichyt();

  krok(33, "hlídání mikrofonu");
  casovace_.opakovane(1s, dokud([this] { tikSekundy(); }));
  sondy_->obnov();

  krok(34, "změna zdroje videa");
  // The recorder reports a changed video source through Nahravac::Zavislosti::zdrojZmenen.

  zapisDoLogu("spuštění: lišta u hrany " + zobrazeni.hranaListy());
  return Spusteni::bezi;
}

}  // namespace tyrka
