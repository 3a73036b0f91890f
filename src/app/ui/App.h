#pragma once
// The application delegate: owns the bar, the message panels, the recorder and the recording control for
// the life of the process, wires them to each other and to the other subsystems at launch (spust(), the
// launch steps in their fixed order), and runs the periodic jobs. Main thread only.
//
//   App app({.argumenty = argumenty});
//   if (app.spust()) qApp->exec();   // false: the launch handed over or the program ends

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/Casovace.h"
#include "app/DetekceSchuzky.h"
#include "app/HlidaniDisku.h"
#include "app/HlidaniNahravky.h"
#include "app/KontextoveMenu.h"
#include "app/UklidNahravek.h"
#include "app/PanelZprav.h"
#include "app/RizeniNahravani.h"
#include "app/ui/Sousede.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "recorder/RezimNahravani.h"
#include "shell/Volby.h"

class QMenu;
class QMenuBar;

namespace tyrka {

class DiktatAplikace;
class KameraOkenko;
class Lista;
class Nabidka;
class Nahravac;
class Odesilac;
class Zahozeni;
class ZiveNahravani;
namespace sys {
class Fronta;
}

class App final : public QObject, private OkoliRizeni {
  Q_OBJECT

 public:
  struct Zavislosti {
    std::vector<std::string> argumenty;   // the process's arguments (0: the program)
    Sousede sousede = Sousede::vychozi();
    // Called before each launch step with its number (1–34) and name.
    std::function<void(int krok, std::string_view nazev)> poKroku;
    // Ends the application normally (after-launch self-tests). Default: QCoreApplication::quit.
    std::function<void(int stav)> ukonci;
    // Runs a self-test found on the command line after launch. Default: the recording self-tests.
    std::function<void(const VybranyRezimPoSpusteni&)> samotestPoSpusteni;
  };

  explicit App(Zavislosti zavislosti);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The launch. Returns false when it ends the program at once (rename, conversion self-test); the
  // after-launch self-tests return true and end the application themselves.
  bool spust();
  // A second start of the program: the main window, unless recording-only mode is on.
  void znovuOtevreno();

  // Start or stop a recording (the one road for the bar, the offer, the countdown and the self-tests).
  void prepni(RezimNahravani rezim, uint32_t okno) { rizeni_->prepni(rezim, okno); }
  void pozastavNahravani() { rizeni_->pozastavNahravani(); }
  void pokracujVNahravani() { rizeni_->pokracujVNahravani(); }
  void ukonciPauzu() { rizeni_->ukonciPauzu(); }
  void nabidniZastaveni(int za_s, const std::optional<std::string>& zprava, bool pozastavit, bool potichu) {
    rizeni_->nabidniZastaveni(za_s, zprava, pozastavit, potichu);
  }

  // The bar's context menu, built from the state of this moment; choosing an item calls proved().
  std::unique_ptr<QMenu> menu();
  void proved(const PolozkaMenu& polozka);
  // The camera bubble while a video is recorded: shown for the whole display with "kameraVidea" on.
  void aktualizujKameruVidea();

  // The main menu for the program's windows (built at launch).
  QMenuBar* hlavniMenu() { return hlavniMenu_.get(); }
  // The recordings folder, created when missing, in the file browser.
  void otevriNahravky();
  // A cleanup run (`rucne`: asked for by the user, who gets the result); the automatic one when due.
  void uklid(bool rucne) { uklid_->uklid(rucne); }
  void uvolniMistoTed() { uklid(true); }
  bool jeCasNaUklid() const { return uklid_->jeCasNaUklid(); }

  Nahravac& nahravac() { return *nahravac_; }
  Lista& lista() { return *lista_; }
  Zahozeni& zahozeni() { return *zahozeni_; }
  Nabidka& nabidka() { return *nabidka_; }
  PanelZprav& panelZprav() { return panel_; }
  RizeniNahravani& rizeni() { return *rizeni_; }
  DetekceSchuzky& detekce() { return *detekce_; }
  HlidaniNahravky& hlidani() { return *hlidani_; }
  bool diktuje = false;
  bool prepisuje = false;

 private:
  // ---- OkoliRizeni ----
  void naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) override;
  void nastavAktivni(RezimNahravani rezim, bool aktivni) override;
  void aktualizujVelikost() override;
  void skryjNabidku() override;
  bool bublinaViditelna() const override;
  void bublinaStopky(RezimNahravani rezim) override;
  void nastavPrehrat(bool prehrat) override;
  void indikatorPauza(bool pauza) override;
  bool diktat() const override { return diktuje || prepisuje; }
  void poPauze() override { detekce_->poPauze(); }
  void upozorneni(const std::string& zprava, const std::string& informace) override;
  bool kameraVidea() const override;
  void ukazKameru() override;
  void skryjKameru() override;
  bool jenNahravani() const override;
  bool oznameni(const std::string& druh) const override;
  void ukazVKnihovne(const Cesta& kde) override { z_.sousede.ukazVKnihovne(kde); }
  void spustZive(const Cesta& kde, const std::optional<std::string>& id, const std::string& zaklad) override;
  void zastavZive() override;
  bool ziveVideo() const override { return ziveVideo_; }
  void pripravZvukVidea(const Cesta& video) override;
  void dohonOdesilani() override;
  void zaradCisteni(const Cesta& slozka, bool prednost) override;
  void doKose(const Cesta& kde) override;
  void sdilej(const Cesta& video, const std::string& nazev, int delka,
              std::function<void(const std::optional<std::string>&)> hotovo) override;
  std::optional<std::string> druhChyby(const std::string& text) const override;
  bool maToken() const override;
  void nahrajCast(const Cesta& cast, const std::string& nazev) override;

  // ---- the launch ----
  void krok(int cislo, std::string_view nazev);
  bool predejSamotestu();
  void postavListu();
  void bublinu(bool ukaz, int tlacitko);
  float uroven() const;
  void dohonVidea();
  void hlidejMys();
  void spustTestPauzyUi(const std::string& slovo);
  static void testZaseknuti();
  void nahrajOkno(uint32_t okno);
  void oznamAktualizaci(const std::string& veta);
  void spustSamotestSdileni(const VybranyRezimPoSpusteni& volba);
  void zapisVysledek(const std::string& text);

  Zavislosti z_;
  CasovaceQt casovace_;
  PanelZprav panel_;
  std::unique_ptr<Odesilac> odesilac_;     // made on first use; outlives the recorder that calls it
  std::unique_ptr<Nahravac> nahravac_;
  std::unique_ptr<NahravacRizeni> nahravacRizeni_;
  std::unique_ptr<RizeniNahravani> rizeni_;
  std::unique_ptr<Lista> lista_;
  std::unique_ptr<Zahozeni> zahozeni_;
  std::unique_ptr<Nabidka> nabidka_;
  std::unique_ptr<KameraOkenko> kamera_;   // made on first use
  std::unique_ptr<DetekceSchuzky> detekce_;  // meeting detection and call end, ticked every second
  std::unique_ptr<HlidaniNahravky> hlidani_;  // the recording-health monitors, inside that tick
  std::unique_ptr<HlidaniDisku> hlidaniDisku_;  // the 5 s disk and growth watch of a screen video
  std::unique_ptr<UklidNahravek> uklid_;       // when the cleanup runs and what it reports
  std::unique_ptr<QMenuBar> hlavniMenu_;
  std::unique_ptr<DiktatAplikace> diktat_;  // the dictation: engine choice, take, hot key and flow
  Odesilac& odesilac();
  std::vector<sys::Odber> odbery_;
  bool ziveVideo_ = false;
  std::unique_ptr<ZiveNahravani> zive_;    // the live upload of the movie being written
  // Nothing recorded, saved or dictated and no stop countdown: published by the main thread, read by the
  // cleaning queue's gate from its own thread (shared, so a late question after the App is gone is safe).
  std::shared_ptr<std::atomic<bool>> klid_ = std::make_shared<std::atomic<bool>>(false);
  void zverejniKlid();
  sys::UlozisteNastaveni::Pozorovatel pozorovatelCisteni_;
  // Runs the blocking start and stop of the recorder off the main thread; destroyed first, so a switch
  // still running finishes before the recorder goes.
  std::unique_ptr<sys::Fronta> prepinani_;
  // The cleanup run (it may take long: a video check waits up to 25 s). Stopped when the application goes,
  // and joined before the recorder it asks about is destroyed.
  std::stop_source uklidKonec_;
  std::jthread uklidVlakno_;
};

}  // namespace tyrka
