#include "app/ui/App.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>
#include <QGuiApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/HlidacZaseknuti.h"
#include "app/SamotestyNahravani.h"
#include "app/SondySchuzky.h"
#include "app/ui/MenuAplikace.h"
#include "app/ui/DiktatAplikace.h"
#include "app/Zapojeni.h"
#include "cleaning/CisteniFronta.h"
#include "upload/Odesilac.h"
#include "video/ZvukVidea.h"
#include "app/SpusteniPriPrihlaseni.h"
#include "base/AktivniOrg.h"
#include "base/Cas.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "recorder/Nahravac.h"
#include "recorder/ObrazovkaVidea.h"
#include "recorder/Spektrum.h"
#include "recorder/ui/KameraOkenko.h"
#include "selftest/Samotest.h"
#include "selftest/ZvukoveTesty.h"
#include "shell/NastaveniData.h"
#include "shell/Ucet.h"
#include "shell/Volby.h"
#include "shell/ui/Lista.h"
#include "shell/ui/Zahozeni.h"
#include "upload/ZiveSledovani.h"
#include "platform/media/InfoMedia.h"
#include "selftest/SamotestySdileni.h"
#include "video-upload/DohanecVidei.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"
#include "video-upload/ZiveNahravani.h"
#include "update/Uklid.h"

namespace tyrka {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The recorder as the recording control sees it.
class NahravacAplikace final : public NahravacRizeni {
 public:
  explicit NahravacAplikace(Nahravac& n) : n_(n) {}
  std::optional<RezimNahravani> rezim() const override { return n_.rezim(); }
  bool pozastaveno() const override { return n_.pozastaveno(); }
  bool maPauzuOd() const override { return n_.pauzaOd().has_value(); }
  int delka() const override { return n_.delka(); }
  float spicka() const override { return n_.spicka(); }
  std::optional<Cesta> slozka() const override { return n_.slozka(); }
  std::optional<Cesta> movSchuzky() const override { return n_.movSchuzky(); }
  std::vector<Cesta> samostatneCasti() const override { return n_.samostatneCasti(); }
  uint32_t jenOkno() const override { return n_.jenOkno(); }
  void nastavJenOkno(uint32_t okno) override { n_.nastavJenOkno(okno); }
  void spust(RezimNahravani rezim) override { n_.spust(rezim); }
  std::optional<Cesta> zastav() override { return n_.zastav(); }
  void pozastav() override { n_.pozastav(); }
  void pokracuj() override { n_.pokracuj(); }

 private:
  Nahravac& n_;
};

enum Tl { tlDiktovat, tlSchuzka, tlVideo, tlStopka, tlPauza, tlZrusit, tlPotvrdit };

QString q(const std::string& text) { return QString::fromStdString(text); }

double sekundy(std::chrono::system_clock::time_point kdy) {
  return std::chrono::duration<double>(kdy.time_since_epoch()).count();
}

std::string klavesaText() {
  switch (diktovaciKlavesa()) {
    case DiktovaciKlavesa::levyOption:
      return "⌥";
    case DiktovaciKlavesa::fn:
      return "fn";
    case DiktovaciKlavesa::vypnuto:
      return "";
  }
  return "";
}

}  // namespace

App::App(Zavislosti zavislosti) : z_(std::move(zavislosti)) {
  if (!z_.ukonci) z_.ukonci = [](int) { QCoreApplication::quit(); };
  // The recorder's request to queue a stopped meeting for cleaning comes on the stop's thread; the control
  // decides on the main thread whether the meeting is kept first.
  Nahravac::Zavislosti zn;
  zn.zaradCisteni = [this](const fs::path& slozka, bool prednost) {
    sys::naHlavnimVlakne([this, slozka, prednost] { rizeni_->cisteniOdNahravace(slozka, prednost); });
  };
  nahravac_ = std::make_unique<Nahravac>(zapojNahravac(std::move(zn)));
  nahravacRizeni_ = std::make_unique<NahravacAplikace>(*nahravac_);
  zive_ = std::make_unique<ZiveNahravani>();
  Sdileni::shared().nastavOkoli({.doSchranky = [](const std::string& text) {
    if (auto* schranka = QGuiApplication::clipboard()) schranka->setText(QString::fromStdString(text));
  }});
  rizeni_ = std::make_unique<RizeniNahravani>(*nahravacRizeni_, static_cast<OkoliRizeni&>(*this), casovace_, panel_);
  lista_ = std::make_unique<Lista>(Lista::Zavislosti{
                                       .stav =
                                           [this] {
                                             StavListy s;
                                             s.diktuje = diktuje;
                                             s.prepisuje = prepisuje;
                                             const auto r = nahravac_->rezim();
                                             s.nahrava = r.has_value();
                                             s.video = r == RezimNahravani::video;
                                             s.pozastaveno = nahravac_->pozastaveno();
                                             return s;
                                           },
                                       .delkaNahravani_s = [this] { return double(nahravac_->delka()); },
                                   },
                                   hrana());
  zahozeni_ = std::make_unique<Zahozeni>();
  diktat_ = std::make_unique<DiktatAplikace>(Diktovani::Zavislosti{
      .upozorni = [this](const std::string& titulek, const std::string& text) { upozorneni(titulek, text); },
      .bublina =
          [this](bool ukaz, const std::string& titulek, const std::string& druha) {
            lista_->bublinu(ukaz, lista_->diktovat, q(titulek), q(druha));
          },
      .aktualizujVelikost =
          [this] {
            diktuje = diktat_->diktovani().diktuje();
            prepisuje = diktat_->diktovani().prepisuje();
            aktualizujVelikost();
          },
      .nahrava = [this] { return nahravac_->rezim().has_value() || nahravac_->uklada(); },
      .nabidniZastaveni = [this] { nabidniZastaveni(2, std::nullopt, false, false); },
      .hlidac =
          [](bool nahrava, double limit_s) -> std::function<void()> {
            auto hlidac = std::make_shared<HlidacZaseknuti>(nahrava, limit_s);
            return [hlidac] { hlidac->hotovo(); };
          },
  });
  nabidka_ = std::make_unique<Nabidka>();
  detekce_ = std::make_unique<DetekceSchuzky>(
      DetekceSchuzky::Sondy{
          .mikrofonPouzivan = [] { return tyrka::mikrofonPouzivan(); },
          .hovorovaAplikace = [] { return hovorovaAplikaceSMikrofonem(); },
          .crmNahrava = [] { return crmNahravaHovor(); },
          .diktuje = [this] { return diktuje || prepisuje; },
          .rezim = [this] { return nahravac_->rezim(); },
          .pozastaveno = [this] { return nahravac_->pozastaveno(); },
          .zastavitPozdeji = [this] { return rizeni_->zastavitPozdeji(); },
          .zapnuto = [](const std::string& klic) { return zapnutoVychozi(klic); },
          .aktualizujVelikost =
              [this] {
                lista_->drzetKvuliSchuzce = detekce_->drzetKvuliSchuzce();
                aktualizujVelikost();
              },
          .ukazNabidku = [this] { nabidka_->ukaz(lista_->panel.frameGeometry(), lista_->hrana()); },
          .skryjNabidku = [this] { nabidka_->hide(); },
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
                nahravac_->zachranMikrofon([hotovo = std::move(hotovo)](std::pair<bool, bool> v) {
                  sys::naHlavnimVlakne([hotovo, v] { hotovo(v.first, v.second); });
                });
              },
          // Both run on the queue of the starts and stops, so they never overlap one the user asked for.
          .obnov =
              [this](std::function<void(bool)> hotovo) {
                auto napojeno = std::make_shared<bool>(false);
                naPozadi([this, napojeno] { *napojeno = nahravac_->obnov(); },
                         [hotovo = std::move(hotovo), napojeno](std::exception_ptr) { hotovo(*napojeno); });
              },
          .zastav =
              [this](std::function<void(bool)> hotovo) {
                auto ulozeno = std::make_shared<bool>(false);
                naPozadi([this, ulozeno] { *ulozeno = nahravac_->zastav().has_value(); },
                         [hotovo = std::move(hotovo), ulozeno](std::exception_ptr) { hotovo(*ulozeno); });
              },
          .pryc =
              [this](const std::string& text) {
                if (nahravac_->pryc) nahravac_->pryc(text);
              },
          .hovorovaAplikace = [] { return hovorovaAplikaceSMikrofonem(); },
          .zastavitPozdeji = [this] { return rizeni_->zastavitPozdeji(); },
          .zapnuto = [](const std::string& klic) { return zapnutoVychozi(klic); },
          .ted = [] { return sekundy(std::chrono::system_clock::now()); },
      },
      panel_, casovace_);
  hlidaniDisku_ = std::make_unique<HlidaniDisku>(HlidaniDisku::Okoli{
      .rezim = [this] { return nahravac_->rezim(); },
      .velikostVidea = [this] { return nahravac_->velikostVidea(); },
      .volneMisto = [] { return sys::volneMisto(sys::domovskaSlozka()); },
      .zastavVideo = [this] { prepni(RezimNahravani::video, 0); },
      .upozorneni = [this](const std::string& zprava, const std::string& text) { upozorneni(zprava, text); },
  });
  uklid_ = std::make_unique<UklidNahravek>(UklidNahravek::Okoli{
      .proved =
          [n = nahravac_.get(), konec = uklidKonec_.get_token()](std::chrono::system_clock::time_point ted) {
            // What the recorder writes now stays, also in a run the user starts during a recording.
            const auto nahravane = [n] {
              std::vector<fs::path> soubory = n->casti();
              if (const auto slozka = n->slozka()) soubory.push_back(*slozka);
              if (const auto mov = n->movSchuzky()) soubory.push_back(*mov);
              return soubory;
            };
            Uklid uklid = UklidNahravek::uklidAplikace(koren(), ted, nahravane);
            uklid.zastaveni = konec;
            return uklid.proved().smazane;
          },
      .volneMisto = [] { return Uklid::volneMisto(koren()); },
      .lidsky = &Uklid::lidsky,
      // The deletion may take long: a thread of its own, not the queue of the recording's starts and stops.
      // One run at a time, so the thread of the previous run has ended (only its hop to the main thread was
      // left) when the next one takes its place.
      .naPozadi =
          [this, ja = QPointer<App>(this)](std::function<void()> prace, std::function<void()> potom) {
            uklidVlakno_ = std::jthread([ja, prace = std::move(prace), potom = std::move(potom)] {
              prace();
              sys::naHlavnimVlakne([ja, potom] {
                if (ja) potom();
              });
            });
          },
      .zverejniBezi =
          [this](bool bezi) {
            if (auto* n = z_.sousede.nastaveni()) n->nastavUklidBezi(bezi);
          },
      .zverejniHlasku =
          [this](const std::string& hlaska) {
            if (auto* n = z_.sousede.nastaveni()) n->nastavUklidHlasku(hlaska);
          },
      .zaneprazdneno = [this] { return nahravac_->rezim().has_value() || diktuje || prepisuje; },
  });
  zahozeni_->ponechat = [this] {
    if (panel_.ponechat) panel_.ponechat();
  };
  zahozeni_->druha = [this] {
    if (panel_.druha) panel_.druha();
  };
  panel_.poZmene = [this](const PanelZprav::Stav& s) {
    if (!s.viditelny) {
      zahozeni_->hide();
      return;
    }
    const auto titulek = [](const std::string& t) -> std::optional<QString> {
      if (t.empty()) return std::nullopt;
      return q(t);
    };
    zahozeni_->ukaz(q(s.text), titulek(s.tl), titulek(s.tl2), lista_->panel.frameGeometry(), lista_->hrana());
  };
  prepinani_ = std::make_unique<sys::Fronta>("cz.zubrovnik.tyrka.prepinani");
}

App::~App() {
  // A running cleanup ends at its next recording or video check; its thread, the last member, is joined first.
  uklidKonec_.request_stop();
  // A cleaning still running would outlive the objects the process destroys on its way out.
  if (!CisteniFronta::ukonci(5s)) zapisDoLogu("čištění zvuku: při ukončení se nezastavilo do 5 s");
  prepinani_.reset();
  ZiveSledovani::naZmenuStavu = nullptr;
}

// ---- OkoliRizeni ----------------------------------------------------------------------------------------

void App::naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) {
  prepinani_->async([prace = std::move(prace), potom = std::move(potom)]() mutable {
    std::exception_ptr chyba;
    try {
      prace();
    } catch (...) {
      chyba = std::current_exception();
    }
    sys::naHlavnimVlakne([potom = std::move(potom), chyba] { potom(chyba); });
  });
}

void App::nastavAktivni(RezimNahravani rezim, bool aktivni) {
  Tlacitko& t = rezim == RezimNahravani::schuzka ? lista_->schuzka : lista_->video;
  t.aktivni = aktivni;
  t.update();
}

void App::aktualizujVelikost() { lista_->aktualizujVelikost(); }

void App::skryjNabidku() { nabidka_->hide(); }

bool App::bublinaViditelna() const { return lista_->bublina.isVisible(); }

void App::bublinaStopky(RezimNahravani rezim) {
  lista_->bublinu(true, lista_->stopka, rezim == RezimNahravani::schuzka ? "Zastavit schůzku" : "Zastavit video",
                  std::nullopt, q(formatDelky(nahravac_->delka())));
}

void App::nastavPrehrat(bool prehrat) {
  lista_->pauzaTl.prehrat = prehrat;
  lista_->pauzaTl.update();
}

void App::indikatorPauza(bool pauza) {
  auto& ind = lista_->indikator;
  ind.model().pauza = pauza;
  ind.update();
  if (pauza) ind.zastav();
  Spektrum::sdilene().vynuluj();
  ind.model().vlna.hodnoty.assign(ModelIndikatoru::kPasem, 0.0f);
  lista_->nastavSbaleni(false, true, true);
}

void App::upozorneni(const std::string& zprava, const std::string& informace) {
  zapisDoLogu("upozornění: " + zprava);
  QMessageBox okno(QMessageBox::Warning, QStringLiteral("Uxo Týrka"), q(zprava));
  okno.setInformativeText(q(informace));
  okno.setWindowFlag(Qt::WindowStaysOnTopHint);
  okno.exec();
}

bool App::kameraVidea() const { return tyrka::kameraVidea(); }

void App::ukazKameru() {
  if (!kamera_) {
    kamera_ = std::make_unique<KameraOkenko>();
    kamera_->chyba = [this](const std::string& text) { upozorneni(text, ""); };
  }
  kamera_->ukaz();
}

void App::skryjKameru() {
  if (kamera_) kamera_->skryj();
}

bool App::jenNahravani() const { return JenNahravani::aktivni(); }

bool App::oznameni(const std::string& druh) const {
  if (auto o = Oznameni::z(druh)) return o->zapnuto();
  return true;
}

void App::spustZive(const Cesta& kde, const std::optional<std::string>& id, const std::string& zaklad) {
  zive_->spust(kde, id, zaklad);
  // Without a login the live upload does not start, and no link is asked for after the stop.
  ziveVideo_ = zaklad == "/api/video" && zive_->video().has_value();
}

void App::zastavZive() {
  ziveVideo_ = false;
  zive_->zastav();
}

void App::sdilej(const Cesta& video, const std::string& nazev, int delka,
                 std::function<void(const std::optional<std::string>&)> hotovo) {
  Sdileni::shared().sdilej(video, nazev, delka, std::move(hotovo));
}

void App::nahrajCast(const Cesta& cast, const std::string& nazev) {
  const auto token = tokenTyrky();
  if (!token) return;
  std::thread([cast, nazev, token = *token] {
    std::optional<std::int64_t> delka;
    if (const auto s = media::delkaSouboru(cast); s && std::isfinite(*s)) delka = static_cast<std::int64_t>(*s);
    const std::string jmeno = cast.filename().string();
    try {
      const auto odkaz = KusyVidea::dokonci(cast, nazev, delka, token, {});
      if (!KusyVidea::ulozOdkaz(cast, odkaz)) throw Sdileni::Chyba::odpoved();
      zapisDoLogu("video: část " + jmeno + " odeslána");  // the link stays out of the log
    } catch (const std::exception& e) {
      zapisDoLogu("video: část " + jmeno + " se neodeslala (" + Sdileni::lidsky(e) +
                  "), týrka ji zkusí doposlat později");
    }
  }).detach();
}

void App::pripravZvukVidea(const Cesta& video) { ZvukVidea::priprav(video); }

void App::dohonOdesilani() { odesilac().dohon(koren()); }

void App::zaradCisteni(const Cesta& slozka, bool prednost) {
  CisteniFronta::zarad(CisteniFronta::Polozka::schuzka(slozka), prednost);
}

Odesilac& App::odesilac() {
  if (!odesilac_) odesilac_ = std::make_unique<Odesilac>(zapojOdesilac({}));
  return *odesilac_;
}

void App::doKose(const Cesta& kde) {
  if (!QFile::moveToTrash(QString::fromStdString(kde.string())))
    zapisDoLogu("zahození: " + kde.filename().string() + " se do Koše nepřesunulo");
}

std::optional<std::string> App::druhChyby(const std::string& text) const {
  if (auto o = Oznameni::proChybu(text)) return std::string(o->surovaHodnota());
  return std::nullopt;
}

bool App::maToken() const { return tokenTyrky().has_value(); }

// ---- the launch -----------------------------------------------------------------------------------------

void App::krok(int cislo, std::string_view nazev) {
  if (z_.poKroku) z_.poKroku(cislo, nazev);
}

bool App::spust() {
  const auto& args = z_.argumenty;
  zapisDoLogu("spuštění: verze " + std::to_string(verzeTyrky()) + ", služba " + serverTyrky());

  krok(1, "přejmenování");
  if (z_.sousede.prejmenuj()) return false;

  krok(2, "soukromeNahravani");
  odstranSoukromeNahravani();

  krok(3, "nabídka přihlášení");
  if (!tokenTyrky() && !kodNabidnut() && !potlacujeNabidkuPrihlaseni(args)) {
    nastavKodNabidnut(true);
    casovace_.jednou(3s, [this] { z_.sousede.nabidniPrihlaseni(); });
  }

  krok(4, "průvodce");
  if (auto od = pruvodcePokracovat()) {
    nastavPruvodcePokracovat(std::nullopt);
    casovace_.jednou(500ms, [this, k = *od] { z_.sousede.otevriPruvodce(k); });
  }

  krok(5, "test zaseknutí");
  if (maVolbu(args, "--test-zaseknuti")) casovace_.jednou(1s, [] { testZaseknuti(); });

  krok(6, "samotest po spuštění");
  if (vyberRezimPoSpusteni(args)) return predejSamotestu();

  krok(7, "hlavní menu");
  hlavniMenu_ = postavHlavniMenu({
      .nastaveni = [this] { z_.sousede.ukazObrazovku("nastaveni"); },
      .ukoncit = [this] { z_.ukonci(0); },
  });

  krok(8, "hlídání videa");
  casovace_.opakovane(5s, [this] { hlidaniDisku_->tik(); });

  krok(9, "pohled lišty");
  lista_->tyrka().menuProvider = [this] { return menu(); };

  krok(10, "hlídání myši");
  casovace_.opakovane(60ms, [this] { hlidejMys(); });

  krok(11, "hlavní tlačítka");
  // The bar holds its three main buttons from its making; their actions follow in step 28.

  krok(12, "malá tlačítka a indikátor");
  postavListu();

  krok(13, "diktovací klávesa");
  diktat_->spustKlavesu();

  krok(14, "organizace");
  if (tokenTyrky()) z_.sousede.nactiOrganizace();

  krok(15, "dohánění odesílání");
  casovace_.opakovane(600s, [this] {
    dohonOdesilani();
    dohonVidea();
  });

  krok(16, "brány a živé sledování");
  ZiveSledovani::naZmenuStavu = [this](bool aktivni) {
    sys::naHlavnimVlakne([this, aktivni] {
      const bool zive = aktivni && nahravac_->rezim().has_value();
      lista_->tyrka().nastavZive(zive);
      lista_->tyrka().update();
      lista_->tyrka().setToolTip(zive ? QStringLiteral("Živě: vedení vidí přepis") : QString());
    });
  };

  krok(17, "pozorovatelé účtu");
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(zmenaPrihlaseni), [](const auto&) { Ucet::over(true); }));
  odbery_.push_back(sys::Sbernice::sdilena().prihlas(std::string(AktivniOrg::zmena), [](const auto&) { Ucet::over(true); }));

  krok(18, "stav účtu");
  Ucet::over(true);

  krok(19, "předání odesílání");
  nahravac_->movHotov = poHotovemFilmu(odesilac());

  krok(20, "dohánění čištění");
  // The queue asks its gate from its own thread and from a running cleaning: it only reads what the
  // main thread publishes here, every 60 ms with the mouse watch.
  zverejniKlid();
  CisteniFronta::nastavBranu([klid = klid_] { return klid->load(); });
  CisteniFronta::nastavPoDokonceni([this](const CisteniFronta::Polozka&) { dohonOdesilani(); });
  pozorovatelCisteni_ = sys::UlozisteNastaveni::sdilene().pozoruj([this](const std::string& zmeneny) {
    if (zmeneny == klic::cisteniZvuku) z_.sousede.dohonCisteni();
  });
  const auto dohonCisteni = [this] {
    if (cisteniZvuku()) z_.sousede.dohonCisteni();
  };
  casovace_.jednou(90s, dohonCisteni);
  casovace_.opakovane(3600s, dohonCisteni);

  krok(21, "aktualizace");
  z_.sousede.spustAktualizace();

  krok(22, "přerušené nahrávky");
  casovace_.jednou(30s, [this] {
    naPozadi([this] { nahravac_->dokonciPrerusene(); },
             [this](std::exception_ptr) {
               dohonOdesilani();
               dohonVidea();
             });
  });

  krok(23, "úklid");
  casovace_.jednou(300s, [this] { uklid_->uklidKdyzJeCas(); });
  casovace_.opakovane(3600s, [this] { uklid_->uklidKdyzJeCas(); });

  krok(24, "diktovací motor");
  diktat_->pripravMotor();

  krok(25, "okno lišty");
  if (!lista_->obnovRamec()) lista_->umistiPoprve();
  lista_->panel.show();

  krok(26, "--test-pauza-ui");
  if (auto v = najdiVolbu(args, "--test-pauza-ui", 0, 1)) spustTestPauzyUi(v->slovo(0));

  krok(27, "události nahrávače");
  nahravac_->nastavVyloucitOkno(static_cast<uint32_t>(lista_->panel.winId()));
  nahravac_->obnoveno = [this] { rizeni_->obnoveno(); };
  nahravac_->zapisSelhal = [this] { rizeni_->zapisSelhal(); };
  nahravac_->pryc = [this](const std::string& text) { rizeni_->pryc(text); };

  krok(28, "akce hlavních tlačítek");
  lista_->diktovat.akce = [this] { diktat_->diktovani().tlacitko(); };
  lista_->schuzka.akce = [this] { prepni(RezimNahravani::schuzka, 0); };
  lista_->video.akce = [this] { prepni(RezimNahravani::video, 0); };
  lista_->diktovat.najeti = [this](bool v) { bublinu(v, tlDiktovat); };
  lista_->schuzka.najeti = [this](bool v) { bublinu(v, tlSchuzka); };
  lista_->video.najeti = [this](bool v) { bublinu(v, tlVideo); };

  krok(29, "nabídka schůzky");
  nabidka_->nahrat = [this] {
    nabidka_->hide();
    if (!nahravac_->rezim()) prepni(RezimNahravani::schuzka, 0);
  };
  nabidka_->zavrit = [this] { nabidka_->hide(); };

  krok(30, "spuštění při přihlášení");
  SpusteniPriPrihlaseni::zaregistruj(fs::absolute(QCoreApplication::applicationFilePath().toStdString()));

  krok(31, "hlídač aktualizací");
  z_.sousede.nainstalujHlidace();

  krok(32, "sbalení a přichycení");
  lista_->nastavSbaleni(true, false, false);
  lista_->pritahniKHrane();

  krok(33, "hlídání mikrofonu");
  casovace_.opakovane(1s, [this] {
    detekce_->tik([this] { hlidani_->tik(); });
    nahravac_->hlidejOkno();
  });

  krok(34, "změna zdroje videa");
  nahravac_->zdrojZmenen = [this] { aktualizujKameruVidea(); };

  // The program becomes the active one (a window of it was clicked): the account status is refreshed.
  if (auto* aplikace = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(aplikace, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState stav) {
      if (stav == Qt::ApplicationActive) Ucet::over(false);
    });
  }

  zapisDoLogu("spuštění: lišta u hrany " + std::string(surovaHodnota(lista_->hrana())));
  return true;
}

void App::postavListu() {
  auto& l = *lista_;
  l.stopka.stop = true;
  l.stopka.update();
  l.stopka.akce = [this] { rizeni_->zastavTlacitkem(); };
  l.stopka.najeti = [this](bool v) { bublinu(v, tlStopka); };
  l.indikator.model().uroven = [this] { return uroven(); };
  l.indikator.model().pasma = [] {
    const double ted = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto p = Spektrum::sdilene().pasma(ted);
    return std::vector<float>(p.begin(), p.end());
  };
  l.pauzaTl.akce = [this] {
    if (nahravac_->pozastaveno()) {
      pokracujVNahravani();
    } else {
      pozastavNahravani();
    }
  };
  l.pauzaTl.najeti = [this](bool v) { bublinu(v, tlPauza); };
  l.zrusitTl.akce = [this] { diktat_->diktovani().zrus(); };
  l.potvrditTl.akce = [this] { diktat_->diktovani().dokonciDiktat(); };
  l.zrusitTl.najeti = [this](bool v) { bublinu(v, tlZrusit); };
  l.potvrditTl.najeti = [this](bool v) { bublinu(v, tlPotvrdit); };
}

void App::bublinu(bool ukaz, int tlacitko) {
  const auto r = nahravac_->rezim();
  const bool video = r == RezimNahravani::video;
  Tlacitko* t = nullptr;
  std::string titulek;
  std::optional<std::string> druha;
  bool cas = false;
  switch (tlacitko) {
    case tlDiktovat:
      t = &lista_->diktovat;
      titulek = "Diktovat";
      druha = klavesaText();
      break;
    case tlSchuzka:
      t = &lista_->schuzka;
      titulek = r == RezimNahravani::schuzka ? "Zastavit schůzku" : "Nahrát schůzku";
      cas = r == RezimNahravani::schuzka;
      break;
    case tlVideo:
      t = &lista_->video;
      titulek = video ? "Zastavit video" : "Nahrát video";
      cas = video;
      break;
    case tlStopka:
      t = &lista_->stopka;
      titulek = video ? "Zastavit video" : "Zastavit schůzku";
      cas = r.has_value();
      break;
    case tlPauza:
      t = &lista_->pauzaTl;
      titulek = nahravac_->pozastaveno() ? "Pokračovat v nahrávání" : (video ? "Pozastavit video" : "Pozastavit schůzku");
      break;
    case tlZrusit:
      t = &lista_->zrusitTl;
      titulek = "Zrušit";
      break;
    default:
      t = &lista_->potvrditTl;
      titulek = "Vložit text";
      druha = klavesaText();
      break;
  }
  std::optional<QString> casText;
  if (cas) casText = q(formatDelky(nahravac_->delka()));
  std::optional<QString> druhaText;
  if (druha) druhaText = q(*druha);
  lista_->bublinu(ukaz, *t, q(titulek), druhaText, casText);
}

float App::uroven() const {
  if (diktuje) return diktat_->diktovac().uroven();
  return std::max({nahravac_->urovenSystem(), nahravac_->urovenMikVidea(), nahravac_->mic().uroven()});
}

void App::zverejniKlid() {
  const bool rusno = nahravac_->rezim().has_value() || nahravac_->uklada() || diktuje || prepisuje ||
                     rizeni_->zastavitPozdeji();
  klid_->store(!rusno);
}

void App::hlidejMys() {
  zverejniKlid();
  lista_->hlidejMys(QCursor::pos());
  if (nahravac_->rezim()) nahravac_->zvysSpicku(uroven());
}

void App::dohonVidea() {
  if (nahravac_->rezim() == RezimNahravani::video) return;
  const auto token = tokenTyrky();
  if (!token) return;
  // Videos being shared by hand right now are theirs to finish.
  std::thread([token = *token, preskoc = Sdileni::shared().sdilenaVidea()] {
    DohanecVidei::dohon(koren(), token, preskoc);
  }).detach();
}

void App::znovuOtevreno() {
  if (JenNahravani::aktivni()) return;
  z_.sousede.ukazHlavniOkno();
}

// ---- the context menu -----------------------------------------------------------------------------------

std::unique_ptr<QMenu> App::menu() {
  StavMenu s;
  s.jenNahravani = JenNahravani::aktivni();
  s.diktaty = posledniDiktaty();
  for (auto& [id, nazev] : z_.sousede.organizace()) s.organizace.push_back({id, nazev});
  s.aktivniOrg = AktivniOrg::id();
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
  return postavMenu(sestavMenu(s), [ja = QPointer<App>(this)](const PolozkaMenu& p) {
    if (ja) ja->proved(p);
  });
}

void App::proved(const PolozkaMenu& p) {
  using A = PolozkaMenu::Akce;
  const auto* text = std::get_if<std::string>(&p.data);
  switch (p.akce) {
    case A::otevriHovory:
      JenNahravani::otevri();
      break;
    case A::otevriKnihovnu:
      z_.sousede.ukazObrazovku("knihovna");
      break;
    case A::otevriNastaveni:
      z_.sousede.ukazObrazovku("nastaveni");
      break;
    case A::kopirujDiktat:
      if (auto* schranka = QGuiApplication::clipboard(); schranka && text) schranka->setText(q(*text));
      break;
    case A::vyberOrg:
      if (text) z_.sousede.vyberOrg(*text);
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
    case A::aktualizujTed:
      z_.sousede.aktualizujTed([ja = QPointer<App>(this)](const std::string& veta) {
        if (ja) ja->oznamAktualizaci(veta);
      });
      break;
    case A::prihlas:
      z_.sousede.nabidniPrihlaseni();
      break;
    case A::odhlas:
      z_.sousede.odhlas();
      break;
    case A::ukoncit:
      z_.ukonci(0);
      break;
    case A::zadna:
    case A::podmenu:
    case A::oddelovac:
      break;
  }
}

void App::nahrajOkno(uint32_t okno) {
  const auto rezim = nahravac_->rezim();
  if (rezim == RezimNahravani::video) {
    if (okno == nahravac_->jenOkno()) return;
    naPozadi([this, okno] { nahravac_->prepniZdroj(okno); },
             [ja = QPointer<App>(this)](std::exception_ptr chyba) {
               if (!ja) return;
               if (chyba) {
                 std::string popis = "Neznámá chyba.";
                 try {
                   std::rethrow_exception(chyba);
                 } catch (const std::exception& e) {
                   popis = e.what();
                 } catch (...) {
                 }
                 ja->upozorneni("Okno se nepřepnulo", popis + "\n\nNahrávání běží dál beze změny.");
               }
               if (ja) ja->aktualizujKameruVidea();
             });
    return;
  }
  if (!rezim && okno != 0) prepni(RezimNahravani::video, okno);
}

void App::otevriNahravky() {
  std::error_code chyba;
  fs::create_directories(koren(), chyba);  // a failure shows in the file browser, nothing more to do
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(koren().string())));
}

void App::aktualizujKameruVidea() {
  if (nahravac_->rezim() != RezimNahravani::video) return;
  if (nahravac_->jenOkno() == 0 && tyrka::kameraVidea()) {
    ukazKameru();
  } else {
    skryjKameru();
  }
}

void App::oznamAktualizaci(const std::string& veta) {
  panel_.ukaz(veta);
  casovace_.jednou(6s, [this, veta] {
    if (panel_.viditelny() && panel_.text() == veta) panel_.skryj();
  });
}

// ---- self-tests after launch ----------------------------------------------------------------------------

void App::testZaseknuti() {
  // The main thread stands still for 6 s under a 2 s watchdog: a fresh instance takes over and this one ends.
  zapisDoLogu("zaseknutí: test, hlavní vlákno stojí 6 s");
  HlidacZaseknuti hlidac(false, 2.0);
  std::this_thread::sleep_for(6s);
  hlidac.hotovo();
}

bool App::predejSamotestu() {
  const auto volba = *vyberRezimPoSpusteni(z_.argumenty);
  zapisDoLogu("spuštění: samotest " + volba.volba + " místo zbytku spuštění");
  if (z_.samotestPoSpusteni) {
    z_.samotestPoSpusteni(volba);
    return true;
  }
  using R = RezimPoSpusteni;
  if (volba.rezim == R::testPrevodZvuku) samotest::ukonci(samotest::testPrevoduZvuku(volba.argumenty));
  if (volba.rezim == R::testSdileni || volba.rezim == R::testVideoOdkaz || volba.rezim == R::testZiveSoubor) {
    spustSamotestSdileni(volba);
    return true;
  }
  Nahravac& n = *nahravac_;
  auto ukonci = z_.ukonci;
  std::thread([&n, volba, ukonci] {
    const std::string text = samotest::samotestNahravani(n, volba);
    samotest::zapisZpravu(text);
    zapisDoLogu("samotest: " + volba.volba + " hotový");
    sys::naHlavnimVlakne([ukonci] { ukonci(0); });
  }).detach();
  return true;
}

void App::spustSamotestSdileni(const VybranyRezimPoSpusteni& volba) {
  Nahravac& n = *nahravac_;
  ZiveNahravani& zive = *zive_;
  auto ukonci = z_.ukonci;
  std::thread([&n, &zive, volba, ukonci] {
    using R = RezimPoSpusteni;
    std::string text;
    if (volba.rezim == R::testSdileni) text = samotest::testSdileni(volba.argumenty);
    else if (volba.rezim == R::testVideoOdkaz) text = samotest::testVideoOdkaz(n, zive, volba.argumenty);
    else text = samotest::testZiveSoubor(zive, volba.argumenty);
    samotest::zapisZpravu(text);
    zapisDoLogu("samotest: " + volba.volba + " hotový");
    sys::naHlavnimVlakne([ukonci] { ukonci(0); });
  }).detach();
}

void App::spustTestPauzyUi(const std::string& slovo) {
  const auto rezim = slovo == "video" ? RezimNahravani::video : RezimNahravani::schuzka;
  prepni(rezim, 0);
  const auto okno = [this] { return std::to_string(static_cast<unsigned long long>(lista_->panel.winId())); };
  casovace_.jednou(1500ms, [okno] {
    try {
      samotest::zapisZpravuDo(samotest::souborZpravy().parent_path() / "zrm-tyrka-okno.txt", okno());
    } catch (const std::exception&) {
    }
  });
  casovace_.jednou(3s, [this] { pozastavNahravani(); });
  casovace_.jednou(6s, [this, okno] {
    samotest::zapisZpravu(okno() + " okenko=" + (zahozeni_->isVisible() ? "true" : "false"));
  });
  casovace_.jednou(12s, [this] {
    ukonciPauzu();
    auto vysledek = std::make_shared<std::optional<fs::path>>();
    naPozadi([this, vysledek] { *vysledek = nahravac_->zastav(); },
             [this, vysledek](std::exception_ptr) {
               if (*vysledek) QFile::moveToTrash(QString::fromStdString(vysledek->value().string()));
               z_.ukonci(0);
             });
  });
}

}  // namespace tyrka
