#include "app/KridloNahravani.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/CisteniZiveSchuzky.h"
#include "app/DetekceSchuzky.h"
#include "app/HlidaniDisku.h"
#include "app/HlidaniNahravky.h"
#include "app/SondySchuzky.h"
#include "app/Sousedstvi.h"
#include "app/StarePracovniSlozky.h"
#include "app/UklidNahravek.h"
#include "app/ZastaveniPrace.h"
#include "app/Zobrazeni.h"
#include "app/ZivyPrepisSDorucenim.h"
#include "base/JenNahravani.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "base/TextChyby.h"
#include "cleaning/DeepFilter.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Kos.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Vlakna.h"
#include "recorder/Nahravac.h"
#include "speech/ZivyPrepis.h"
#include "upload/ClaudeShrnuti.h"
#include "upload/Odesilac.h"
#include "upload/ZiveSledovani.h"
#include "update/Uklid.h"
#include "video-upload/DohanecVidei.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"
#include "video-upload/ZiveNahravani.h"
#include "video/SlepeniCasti.h"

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
  std::optional<ZaznamNahravky> aktualni() const override { return n_.aktualni(); }

 private:
  Nahravac& n_;
};

// Whether the summary tool will write a video's summary ("prepis"="mac" when a video upload is finished):
// found and signed in, from its cached answer. Blocking (it may run the tool); a worker thread.
bool shrnutiPripraveno() { return ClaudeShrnuti::zjisti(false).druh == ClaudeShrnuti::Stav::nalezen; }

double sekundy(std::chrono::system_clock::time_point kdy) {
  return std::chrono::duration<double>(kdy.time_since_epoch()).count();
}

// A timer's work while its owner exists.
std::function<void()> dokud(std::weak_ptr<void> zije, std::function<void()> prace) {
  return [zije = std::move(zije), prace = std::move(prace)] {
    if (zije.lock()) prace();
  };
}

}  // namespace

// ---- OkoliNahravani ------------------------------------------------------------------------------------------

void OkoliNahravani::nastavAktivni(RezimNahravani rezim, bool aktivni) {
  if (auto* z = zob()) z->nastavAktivni(rezim, aktivni);
}

void OkoliNahravani::aktualizujVelikost() {
  if (auto* z = zob()) z->aktualizujVelikost();
}

void OkoliNahravani::skryjNabidku() {
  if (auto* z = zob()) z->skryjNabidku();
}

bool OkoliNahravani::bublinaViditelna() const {
  auto* z = zob();
  return z && z->bublinaViditelna();
}

void OkoliNahravani::bublinaStopky(RezimNahravani rezim) {
  if (auto* z = zob()) z->bublinaStopky(rezim, z_.delka());
}

void OkoliNahravani::nastavPrehrat(bool prehrat) {
  if (auto* z = zob()) z->nastavPrehrat(prehrat);
}

void OkoliNahravani::indikatorPauza(bool pauza) {
  if (auto* z = zob()) z->indikatorPauza(pauza);
}

bool OkoliNahravani::kameraVidea() const { return tyrka::kameraVidea(); }

void OkoliNahravani::ukazKameru() {
  if (auto* z = zob()) z->ukazKameru();
}

void OkoliNahravani::skryjKameru() {
  if (auto* z = zob()) z->skryjKameru();
}

bool OkoliNahravani::jenNahravani() const { return JenNahravani::aktivni(); }

bool OkoliNahravani::oznameni(const std::string& druh) const {
  if (auto o = Oznameni::z(druh)) return o->zapnuto();
  return true;
}

void OkoliNahravani::doKose(const Cesta& kde) {
  try {
    sys::doKose(kde);
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("zahození: ") + e.what());
  }
}

std::optional<std::string> OkoliNahravani::druhChyby(const std::string& text) const {
  if (auto o = Oznameni::proChybu(text)) return std::string(o->surovaHodnota());
  return std::nullopt;
}

bool OkoliNahravani::maToken() const { return z_.sluzba.prihlaseno(); }

// ---- the services ----------------------------------------------------------------------------------------------

KridloNahravani::KridloNahravani(Zavislosti zavislosti) : z_(std::move(zavislosti)) {
  sys::Vlakna& ulohy = *z_.ulohy;
  Casovace& casovace = *z_.casovace;

  // The cleaning queue and the video side files, which hand work to each other.
  zvukVidea_ = std::make_unique<ZvukVidea::Priprava>(
      [this](const fs::path& film, bool prednost) {
        cisteni_->zarad(CisteniFronta::Polozka::video(film), prednost);
      },
      ulohy);
  CisteniFronta::Zavislosti zc = z_.cisteni;
  // The queue asks its gate from its own thread and from a running cleaning: it only reads what the main
  // thread publishes (every 60 ms with the mouse watch, from launch step 20 on).
  if (!zc.smiTed) zc.smiTed = [klid = klid_] { return klid->load(); };
  zc.poDokonceni = [this, zije = std::weak_ptr<void>(zije_)](const CisteniFronta::Polozka& polozka) {
    if (zije.lock()) okoli_->poVycisteni(polozka.nahravka);
  };
  zc.zvukFilmu = zvukFilmu(zvukVidea_.get());
  cisteni_ = std::make_unique<CisteniFronta>(std::move(zc));

  Odesilac::Zavislosti zo;
  zo.naPozadi = Odesilac::naPozadiV(ulohy);
  zo.vypisSchuzky = z_.vypisSchuzek;
  zo.sluzba = z_.sluzba;
  zo.zvukHnedSelhal = sys::zpetNaHlavni<const std::string&, const std::string&>(
      zije_, [this](const std::string&, const std::string& duvod) {
        oznamZvukNedosel("Zvuk schůzky se na server zatím nedostal (" + duvod + "), zkusím to znovu.", 30);
      });
  odesilac_ = std::make_unique<Odesilac>(zavislostiOdesilace(std::move(zo), cisteni_.get(), zvukVidea_.get(), z_.prepisovac));

  Sdileni::Okoli so;
  so.doSchranky = [this](const std::string& text) {
    if (auto* z = zob()) z->doSchranky(text);
  };
  so.ulohy = &ulohy;
  so.shrnutiPripraveno = &shrnutiPripraveno;
  so.sluzba = z_.sluzba;
  sdileni_ = std::make_unique<Sdileni>(std::move(so));
  zive_ = std::make_unique<ZiveNahravani>(z_.sluzba);
  // Movies an earlier run made for its players and left behind when it was killed.
  ulohy.spust("uklid polozek prehravace", [](std::stop_token) { ZvukVidea::uklidPolozky(); });

  // The recorder's neighbours and events. Every event arrives on the main thread; the request to queue a
  // stopped meeting for cleaning goes to the control, which decides whether the meeting is kept first.
  Nahravac::Zavislosti zn;
  zn.zivyPrepis = [this](const ZacatekZivehoPrepisu& zacatek) -> std::shared_ptr<ZivyPrepisNahravky> {
    return novyZivyPrepis(zacatek);
  };
  zn.cisteniZive = [this](const fs::path& slozka) { return noveCisteniZive(slozka); };
  // The value is taken on the recorder's thread (the folder's side file is read there, never on the main thread).
  zn.zaradCisteni = [this, naHlavni = sys::zpetNaHlavni<const ZaznamNahravky&, bool>(
                               zije_, [this](const ZaznamNahravky& nahravka, bool prednost) {
                                 rizeni_->cisteniOdNahravace(nahravka, prednost);
                               })](const fs::path& slozka, bool prednost) {
    naHlavni(zaznamSchuzky(slozka), prednost);
  };
  zn.slepCasti = [](const std::vector<fs::path>& casti, std::chrono::system_clock::time_point start) {
    return slepCasti(casti, start);
  };
  zn.movHotov = [this](const ZaznamNahravky& nahravka) { okoli_->movHotov(nahravka); };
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

  okoli_ = std::make_unique<OkoliNahravani>(OkoliNahravani::Zavislosti{
      .naPozadi = [this](std::function<void()> prace,
                         std::function<void(std::exception_ptr)> potom) { naPozadi(std::move(prace), std::move(potom)); },
      .zobrazeni = z_.zobrazeni,
      .delka = [this] { return nahravac_->delka(); },
      .diktat = [this] { return diktat(); },
      .poPauze = [this] { detekce_->poPauze(); },
      .upozorneni = [this](const std::string& zprava, const std::string& text) { upozorneni(zprava, text); },
      .ukazVKnihovne = z_.ukazVKnihovne,
      .spustZive =
          [this](const Cesta& kde, const std::optional<std::string>& id, const std::string& zaklad) {
            // The recording that just started: its organisation goes with every piece.
            const auto nahravka = nahravac_->aktualni();
            zive_->spust(kde, id, zaklad, nahravka ? nahravka->org : std::nullopt);
            // Without a login the live upload does not start, and no link is asked for after the stop.
            return zaklad == "/api/video" && zive_->video().has_value();
          },
      .zastavZive = [this] { zive_->zastav(); },
      .pripravZvukVidea = [this](const Cesta& video) { zvukVidea_->priprav(video); },
      .odesliMov = [this](const ZaznamNahravky& nahravka) { odesilac_->movHned(nahravka); },
      .dohonOdesilani = [this] { dohonOdesilani(); },
      .zaradCisteni =
          [this](const ZaznamNahravky& nahravka, bool prednost) {
            cisteni_->zarad(CisteniFronta::Polozka::z(nahravka), prednost);
          },
      .sdilej =
          [this](const Cesta& video, const std::string& nazev, int delka,
                 std::function<void(const std::optional<std::string>&)> hotovo,
                 std::function<void(const std::string&)> potiz) {
            sdileni_->sdilej(video, nazev, delka, std::move(hotovo), std::move(potiz));
          },
      .nahrajCast = [this](const Cesta& cast, const std::string& nazev) { nahrajCast(cast, nazev); },
      .odesliNahravku = [this](const ZaznamNahravky& nahravka) { odesilac_->dohon(nahravka); },
      .sluzba = z_.sluzba,
  });
  rizeni_ = std::make_unique<RizeniNahravani>(*nahravacRizeni_, *okoli_, casovace, panel_);
  panel_.poZmene = [this](const PanelZprav::Stav& s) {
    if (auto* z = zob()) z->panelZprav(s);
  };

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
                if (auto* z = zob()) z->drzetKvuliSchuzce(detekce_->drzetKvuliSchuzce());
                okoli_->aktualizujVelikost();
              },
          .ukazNabidku =
              [this] {
                if (auto* z = zob()) z->ukazNabidku();
              },
          .skryjNabidku = [this] { okoli_->skryjNabidku(); },
          .pokracuj = [this] { pokracujVNahravani(); },
          .nabidniZastaveni =
              [this](int za, const std::string& zprava, bool pozastavit, bool potichu) {
                nabidniZastaveni(za, zprava, pozastavit, potichu);
              },
      },
      casovace);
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
                auto zpet = sys::zpetNaHlavni<bool, bool>(zije_, std::move(hotovo));
                nahravac_->zachranMikrofon([zpet](std::pair<bool, bool> v) { zpet(v.first, v.second); });
              },
          // A reconnection runs on the repairs' queue; a stop takes the one road of stops.
          .obnov =
              [this](std::function<void(bool)> hotovo) {
                auto zpet = sys::zpetNaHlavni<bool>(zije_, std::move(hotovo));
                opravy_->async([n = nahravac_.get(), zpet] { zpet(n->obnov()); });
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
      panel_, casovace);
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
            auto zpet = sys::zpetNaHlavni<>(zije_, std::move(potom));
            z_.ulohy->spust("úklid nahrávek", [prace = std::move(prace), zpet](std::stop_token) {
              prace();
              zpet();
            });
          },
      .zverejniBezi = [this](bool bezi) { z_.uklidBezi(bezi); },
      .zverejniHlasku = [this](const std::string& hlaska) { z_.uklidHlaska(hlaska); },
      .zaneprazdneno = [this] { return nahravac_->rezim().has_value() || diktat(); },
  });

  prepinani_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.prepinani");
  opravy_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.opravy");
  zotaveni_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.zotaveni");
}

KridloNahravani::~KridloNahravani() {
  *zije_ = false;
  zive_->zastav();
  // The queues first (their work still finds the services), then the services in reverse order.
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

void KridloNahravani::pridejVlastniky(ZastaveniPrace& konec) {
  using Hodiny = sys::VlastnikVlaken::Hodiny;
  // The cleaning queue: a job stopped at quit counts neither as failed nor as done; the next launch's
  // catch-up takes it again.
  konec.pridej(std::make_shared<sys::VlastnikZFunkci>(sys::VlastnikZFunkci::Kroky{
      .nazev = "čištění zvuku",
      // Asked at once (nothing starts, the running job is interrupted), waited for with the others.
      .pozadejZastaveni = [this] { cisteni_->ukonci(std::chrono::milliseconds(0)); },
      .pockej =
          [this](Hodiny::time_point termin) {
            const auto zbyva = std::chrono::duration_cast<std::chrono::milliseconds>(termin - Hodiny::now());
            return cisteni_->ukonci(std::max(zbyva, std::chrono::milliseconds(0)));
          },
  }));
  konec.pridej(*zive_);
  // Live transcripts of recordings that ended and still deliver: each stops after the segment it transcribes.
  const auto dobihajici = [this] {
    std::lock_guard l(dobihajiciZamek_);
    return dobihajici_;
  };
  konec.pridej(std::make_shared<sys::VlastnikZFunkci>(sys::VlastnikZFunkci::Kroky{
      .nazev = "živé přepisy",
      .zastavPrijem =
          [dobihajici] {
            for (const auto& z : dobihajici()) z->zastavPrijem();
          },
      .pozadejZastaveni =
          [dobihajici] {
            for (const auto& z : dobihajici()) z->pozadejZastaveni();
          },
      .pockej =
          [dobihajici](Hodiny::time_point termin) {
            bool vse = true;
            for (const auto& z : dobihajici()) vse = z->pockej(termin) && vse;
            return vse;
          },
  }));
  konec.pridej(*nahravac_);
  // Live cleanings still finishing stop at their next watchdog question; the meeting has no "cisteni" yet,
  // so the next launch's catch-up cleans it.
  konec.pridej(std::make_shared<sys::VlastnikZFunkci>(sys::VlastnikZFunkci::Kroky{
      .nazev = "čištění během hovoru",
      .pozadejZastaveni =
          [this] {
            std::lock_guard l(dobihajiciZamek_);
            for (const auto& c : cisteniZive_)
              if (!c->dobehlo()) c->zrus();
          },
      .pockej =
          [this](Hodiny::time_point) {
            zastavCisteniZive();
            return true;
          },
  }));
  konec.pridej(*sondy_);
  // The queues: asked to stop; what they hold still finishes when the wing goes, while the services exist.
  for (auto* f : {prepinani_.get(), opravy_.get(), zotaveni_.get()})
    konec.pridej(std::make_shared<sys::VlastnikZFunkci>(sys::VlastnikZFunkci::Kroky{
        .nazev = "fronta",
        .pozadejZastaveni = [f] { f->pozadejZastaveni(); },
    }));
}

std::shared_ptr<CisteniZiveNahravky> KridloNahravani::noveCisteniZive(const fs::path& slozka) {
  // Wanted when the service switches it on and the noise-suppression tool is there.
  if (!cisteniZiveSchuzek() || !CisteniZvuku::deepFilter()) return nullptr;
  CisteniZive::Zavislosti z;
  // The block transcript shares the live transcript's engine and waits while a dictation runs.
  z.rec = recProCisteni(z_.prepisovac, [bezi = z_.diktatBezi] { return !bezi->load(); });
  auto cisteni = CisteniZive::vytvor(slozka.filename().string(), std::move(z));
  if (!cisteni) return nullptr;  // logged; the queue cleans the meeting after the call
  cisteni->spust();
  // The meeting's value as the recorder made it at the start goes with a hand-off to the queue.
  auto schuzky = std::make_shared<CisteniZiveSchuzky>(
      cisteni, sys::zpetNaHlavni<const fs::path&>(zije_, [this, nahravka = zaznamSchuzky(slozka)](const fs::path&) {
        rizeni_->cisteniOdNahravace(nahravka, true);
      }));
  std::lock_guard l(dobihajiciZamek_);
  std::erase_if(cisteniZive_, [](const auto& c) { return c->dobehlo(); });
  cisteniZive_.push_back(schuzky);
  return schuzky;
}

void KridloNahravani::pockejNaDokonceni(std::chrono::steady_clock::time_point termin, std::function<void()> pak) {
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
  z_.casovace->jednou(std::chrono::milliseconds(200), dokud(zije_, [this, termin, pak = std::move(pak)] {
                        pockejNaDokonceni(termin, pak);
                      }));
}

void KridloNahravani::zastavCisteniZive() {
  std::vector<std::shared_ptr<CisteniZiveSchuzky>> vsechna;
  {
    std::lock_guard l(dobihajiciZamek_);
    vsechna.swap(cisteniZive_);
  }
  for (const auto& c : vsechna)
    if (!c->dobehlo()) c->zrus();
  for (const auto& c : vsechna) c->pockej();
}

std::shared_ptr<ZivyPrepisNahravky> KridloNahravani::novyZivyPrepis(const ZacatekZivehoPrepisu& zacatek) {
  ZivyPrepisSDorucenim::Zavislosti z;
  z.prepis.prepisovac = z_.prepisovac;
  // The transcript waits while a dictation is taken or transcribed.
  z.prepis.smiTed = [bezi = z_.diktatBezi] { return !bezi->load(); };
  z.sledovani.sluzba = z_.sluzba;
  z.sledovani.naZmenuStavu = sys::zpetNaHlavni<bool>(zije_, [this](bool aktivni) {
    if (auto* zob = this->zob()) zob->nastavZive(aktivni && nahravac_->rezim().has_value());
  });
  auto zivy = std::make_shared<ZivyPrepisSDorucenim>(zacatek, std::move(z));
  std::lock_guard l(dobihajiciZamek_);
  dobihajici_.push_back(zivy);
  return zivy;
}

void KridloNahravani::ulozPredKoncem(std::chrono::milliseconds lhuta, std::function<void()> pak) {
  // A start or stop that runs now finishes first; a recording is then stopped like any other.
  const auto dokoncitDo = std::chrono::steady_clock::now() + lhuta;
  if (!nahravac_->rezim() && !rizeni_->prepina()) {
    pockejNaDokonceni(dokoncitDo, std::move(pak));
    return;
  }
  // The recording is saved through the control, as after a click: the bar shows it, the live upload ends,
  // and the steps after a stop are queued for the next launch's catch-up.
  panel_.druha = nullptr;
  panel_.ponechat = nullptr;
  panel_.ukaz("Ukládám nahrávku…");
  auto hotovo = std::make_shared<bool>(false);
  std::weak_ptr<void> zije = zije_;
  rizeni_->zastavPoChybe(std::nullopt, [this, zije, hotovo, dokoncitDo, pak](bool) {
    if (!zije.lock() || *hotovo) return;
    *hotovo = true;
    pockejNaDokonceni(dokoncitDo, pak);
  });
  z_.casovace->jednou(lhuta, dokud(zije_, [hotovo, lhuta, pak] {
                        if (*hotovo) return;
                        *hotovo = true;
                        zapisDoLogu("ukončení: nahrávka se do " + std::to_string(lhuta.count() / 1000) + " s neuložila");
                        pak();
                      }));
}

ZaznamNahravky KridloNahravani::zaznamSchuzky(const Cesta& slozka) const {
  if (const auto n = nahravac_->aktualni(); n && n->cesta == slozka) return *n;
  return ZaznamNahravky::schuzky(slozka);
}

void KridloNahravani::naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) {
  auto zpet = sys::zpetNaHlavni<std::exception_ptr>(zije_, std::move(potom));
  prepinani_->async([prace = std::move(prace), zpet = std::move(zpet)]() mutable {
    std::exception_ptr chyba;
    try {
      prace();
    } catch (...) {
      chyba = std::current_exception();
    }
    zpet(chyba);
  });
}

void KridloNahravani::nahrajCast(const Cesta& cast, const std::string& nazev) {
  const auto token = z_.sluzba.tokenTed();
  if (!token) return;
  // A part of the video that just stopped: it goes up under that recording's organisation.
  KusyVidea::Zavislosti kusy;
  if (const auto nahravka = nahravac_->aktualni()) kusy.org = nahravka->org;
  z_.ulohy->spust("část videa", [cast, nazev, adresa = z_.sluzba.adresa, token = *token, kusy](std::stop_token) {
    std::optional<std::int64_t> delka;
    if (const auto s = media::delkaSouboru(cast); s && std::isfinite(*s)) delka = static_cast<std::int64_t>(*s);
    const std::string jmeno = cast.filename().string();
    try {
      const auto odkaz = KusyVidea::dokonci(cast, nazev, delka, adresa, token, {}, {}, {}, shrnutiPripraveno, kusy);
      if (!KusyVidea::ulozOdkaz(cast, odkaz)) throw Sdileni::Chyba::odpoved();
      zapisDoLogu("video: část " + jmeno + " odeslána");  // the link stays out of the log
    } catch (const std::exception& e) {
      zapisDoLogu("video: část " + jmeno + " se neodeslala (" + Sdileni::lidsky(e) +
                  "), týrka ji zkusí doposlat později");
    }
  });
}

// ---- what the screen calls ------------------------------------------------------------------------------

void KridloNahravani::prepni(RezimNahravani rezim, uint32_t okno) {
  if (z_.konci && z_.konci()) return;
  rizeni_->prepni(rezim, okno);
}

void KridloNahravani::zastavTlacitkem() { rizeni_->zastavTlacitkem(); }

void KridloNahravani::pozastavNeboPokracuj() {
  if (nahravac_->pozastaveno()) {
    pokracujVNahravani();
  } else {
    pozastavNahravani();
  }
}

void KridloNahravani::pozastavNahravani() { rizeni_->pozastavNahravani(); }
void KridloNahravani::pokracujVNahravani() { rizeni_->pokracujVNahravani(); }
void KridloNahravani::ukonciPauzu() { rizeni_->ukonciPauzu(); }

void KridloNahravani::nabidniZastaveni(int za_s, const std::optional<std::string>& zprava, bool pozastavit,
                                       bool potichu) {
  rizeni_->nabidniZastaveni(za_s, zprava, pozastavit, potichu);
}

void KridloNahravani::nahratZNabidky() {
  okoli_->skryjNabidku();
  if (!nahravac_->rezim()) prepni(RezimNahravani::schuzka, 0);
}

void KridloNahravani::nahrajOkno(uint32_t okno) {
  const auto rezim = nahravac_->rezim();
  if (rezim == RezimNahravani::video) {
    if (okno == nahravac_->jenOkno()) return;
    auto zpet = sys::zpetNaHlavni<std::exception_ptr>(zije_, [this](std::exception_ptr chyba) {
      if (chyba) upozorneni("Okno se nepřepnulo", textChyby(chyba, "Neznámá chyba.") + "\n\nNahrávání běží dál beze změny.");
      aktualizujKameruVidea();
    });
    opravy_->async([n = nahravac_.get(), okno, zpet] {
      std::exception_ptr chyba;
      try {
        n->prepniZdroj(okno);
      } catch (...) {
        chyba = std::current_exception();
      }
      zpet(chyba);
    });
    return;
  }
  if (!rezim && okno != 0) prepni(RezimNahravani::video, okno);
}

void KridloNahravani::prepniKameru() {
  nastavKameraVidea(!tyrka::kameraVidea());
  // Unlike the bubble rule, the switch shows the bubble also while one window is recorded.
  if (tyrka::kameraVidea() && nahravac_->rezim() == RezimNahravani::video) {
    okoli_->ukazKameru();
  } else {
    okoli_->skryjKameru();
  }
}

void KridloNahravani::aktualizujKameruVidea() {
  if (nahravac_->rezim() != RezimNahravani::video) return;
  if (nahravac_->jenOkno() == 0 && tyrka::kameraVidea()) {
    okoli_->ukazKameru();
  } else {
    okoli_->skryjKameru();
  }
}

void KridloNahravani::hlasChybuKamery(const std::string& text) {
  upozorneni("Kamera se nezapnula",
             text + "\n\nZkontroluj v Nastavení systému → Soukromí a zabezpečení → Kamera, že má Uxo Týrka povolený přístup.");
}

void KridloNahravani::upozorneni(const std::string& zprava, const std::string& informace) {
  zapisDoLogu("upozornění: " + zprava);
  if (auto* z = zob()) z->upozorneni(zprava, informace);
}

void KridloNahravani::oznamNaChvili(const std::string& veta) {
  panel_.ukaz(veta);
  z_.casovace->jednou(6s, dokud(zije_, [this, veta] {
                        if (panel_.viditelny() && panel_.text() == veta) panel_.skryj();
                      }));
}

void KridloNahravani::oznamZvukNedosel(const std::string& veta, int pokusu) {
  if (!Oznameni(Oznameni::spojeni).zapnuto()) return;
  if (panel_.viditelny()) {
    if (pokusu > 1) z_.casovace->jednou(10s, dokud(zije_, [this, veta, pokusu] { oznamZvukNedosel(veta, pokusu - 1); }));
    return;
  }
  panel_.druha = nullptr;
  panel_.ponechat = nullptr;
  panel_.ukaz(veta);
  z_.casovace->jednou(8s, dokud(zije_, [this, veta] {
                        if (panel_.viditelny() && panel_.text() == veta) panel_.skryj();
                      }));
}

void KridloNahravani::uklid(bool rucne) { uklid_->uklid(rucne); }

StavListy KridloNahravani::stavListy() const {
  StavListy s;
  s.diktuje = z_.diktuje();
  s.prepisuje = z_.prepisuje();
  const auto r = nahravac_->rezim();
  s.nahrava = r.has_value();
  s.video = r == RezimNahravani::video;
  s.pozastaveno = nahravac_->pozastaveno();
  return s;
}

int KridloNahravani::delka() const { return nahravac_->delka(); }

float KridloNahravani::uroven() const {
  if (z_.diktuje()) return z_.urovenDiktatu();
  return std::max({nahravac_->urovenSystem(), nahravac_->urovenMikVidea(), nahravac_->mic().uroven()});
}

bool KridloNahravani::nahravaNeboUklada() const { return nahravac_->rezim().has_value() || nahravac_->uklada(); }

bool KridloNahravani::zaneprazdneno() const { return nahravaNeboUklada() || diktat(); }

// ---- the launch and the periodic jobs ----------------------------------------------------------------------

void KridloNahravani::zverejniKlid() {
  const bool rusno = nahravaNeboUklada() || diktat() || rizeni_->zastavitPozdeji();
  klid_->store(!rusno);
}

void KridloNahravani::tikMysi() {
  zverejniKlid();
  if (auto* z = zob()) z->hlidejMys();
  if (nahravac_->rezim()) nahravac_->zvysSpicku(uroven());
}

void KridloNahravani::tikSekundy() {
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

void KridloNahravani::tikDisku() { hlidaniDisku_->tik(); }

void KridloNahravani::dohonOdesilani() { odesilac_->dohon(koren()); }

void KridloNahravani::dohonVidea() {
  // A video still being recorded, finished or joined is the recorder's (its own share follows the stop); the
  // next run takes what is left.
  if (nahravac_->rezim() == RezimNahravani::video || nahravac_->uklada()) return;
  const auto token = z_.sluzba.tokenTed();
  if (!token) return;
  // Videos being shared by hand right now are theirs to finish.
  auto preskoc = sdileni_->sdilenaVidea();
  for (const auto& cast : nahravac_->casti()) preskoc.insert(DohanecVidei::klicVidea(cast));
  if (const auto film = nahravac_->slozka()) preskoc.insert(DohanecVidei::klicVidea(*film));
  z_.ulohy->spustJedinou("dohánění videí", [adresa = z_.sluzba.adresa, token = *token,
                                             preskoc = std::move(preskoc)](std::stop_token stop) {
    DohanecVidei::dohon(koren(), adresa, token, preskoc, stop, shrnutiPripraveno);
  });
}

void KridloNahravani::dohonCisteni() {
  if (cisteniZvuku()) cisteni_->dohon();
}

void KridloNahravani::pozorujCisteni() {
  pozorovatelCisteni_ = sys::UlozisteNastaveni::sdilene().pozoruj([this](const std::string& zmeneny) {
    if (zmeneny != klic::cisteniZvuku) return;
    sys::naHlavnimVlakneDokud(zije_, [this] { cisteni_->dohon(); });
  });
}

void KridloNahravani::zotavPrerusene() {
  // On a queue of its own: a long recovery never holds up a recording the user starts meanwhile.
  auto potom = sys::zpetNaHlavni<>(zije_, [this] {
    dohonOdesilani();
    dohonVidea();
  });
  zotaveni_->async([n = nahravac_.get(), potom] {
    uklidStarePracovniSlozky();
    n->dokonciPrerusene();
    potom();
  });
}

void KridloNahravani::uklidKdyzJeCas() { uklid_->uklidKdyzJeCas(); }

void KridloNahravani::vyloucOkno(uint32_t okno) { nahravac_->nastavVyloucitOkno(okno); }

void KridloNahravani::obnovSondy() { sondy_->obnov(); }

}  // namespace tyrka
