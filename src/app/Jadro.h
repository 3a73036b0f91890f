#pragma once
// The application's core: the one owner of the program's services, their wiring, its background work and its
// shutdown. It links every subsystem core but no widget; the screen is reached only through `Zobrazeni`, which
// App (src/app/ui) implements. main() makes one Jadro, then the App over it, and hands the App to spust().
//
//   Jadro jadro({.argumenty = argumenty, .ukonciSmycku = [](int s) { QCoreApplication::exit(s); }});
//   App app(jadro);
//   switch (jadro.spust(app)) { … }              // the launch, steps 1–34
//   qApp->exec();                                 // until jadro.ukonci(stav) (quit, SIGTERM, session end)
//
// ---- How a subsystem plugs in ----------------------------------------------------------------------------
// A subsystem is one more owned service of the core, not more lambdas elsewhere:
//  1. Its core library owns its neighbours as one `Zavislosti` (a struct of std::function or interfaces) taken
//     by its constructor; it never links another subsystem core and keeps no process-wide setter.
//  2. Jadro holds it as a member (`std::unique_ptr<Sluzba>` in the "services" block of this header, in the
//     order of what it needs: a service is built after its neighbours and destroyed before them) and builds it
//     in the constructor (Jadro.cpp, "the services"), where its `Zavislosti` is filled in one place from the
//     other members. Its link goes into src/app/CMakeLists.txt.
//  3. Work it does in the background runs on the core's owner of background work: a named job
//     (`ulohy().spust(nazev, prace)`; the job gets a stop token and, for HTTP requests and child processes
//     below it, the thread's current stop token) or a named, bounded queue of its own (sys::Fronta, member
//     here, stopped in ukonciPraci()). Nothing is detached; a blocking query (sound server, X server, disk,
//     network) never runs on the main thread.
//  4. Launch steps go into spust() at their number (krok(n, "…")); periodic jobs are timers of `casovace_`
//     scheduled there, each doing a quick main-thread step that hands anything slow to a job or queue.
//  5. What it shows grows `Zobrazeni` by a method (a new window or screen), called by the core where it
//     opens; App implements it. Operations the screen triggers (a button, a menu item) are public members
//     of Jadro that App calls.
//  6. Its shutdown: stop taking work in ukonciPraci(), before the jobs are asked to stop. A job stopped at
//     quit counts neither as failed nor as done: the next launch's catch-up takes it again.
// Entries of subsystems not built yet are the `Sousede` defaults (app/Sousede.h); a subsystem that lands
// replaces its entries by its service (or screen) and removes them from there.
//
// ---- The road of a meeting, from the click to the uploaded movie ----------------------------------------
// bar button → prepni() → RizeniNahravani::prepni → the start/stop queue runs Nahravac::spust (folder, movie
// writer, live transcript with live delivery, live cleaning when wanted, capture, microphone) → the control
// starts the live upload of the meeting movie (ZiveNahravani) → … → stop (a click, the countdown, the call's
// end, or a failure asking through Nahravac::Zavislosti::zastavit / the health monitor) → the control ends the
// live upload and runs Nahravac::zastav on the start/stop queue (tracks, movie record, mix, "metadata.json",
// live cleaning's finish) → the recorder's movHotov starts Odesilac::movHned (the movie's resumable upload)
// and its zaradCisteni asks the control, which queues the kept meeting for cleaning (CisteniFronta) and starts
// Odesilac::dohon; after each cleaned item the queue's poDokonceni starts Odesilac::dohon again.
//
// Threads: everything here is main thread only unless a member says otherwise.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Casovace.h"
#include "app/KontextoveMenu.h"
#include "app/PanelZprav.h"
#include "app/RizeniNahravani.h"
#include "app/Sousede.h"
#include "library/Vlna.h"
#include "library/ZvukPrehravac.h"
#include "cleaning/CisteniFronta.h"
#include "video/ZvukVidea.h"
#include "main-window/HlavniStav.h"
#include "web-library/MostKnihovny.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/sys/Vlakna.h"
#include "recorder/RezimNahravani.h"
#include "shell/GeometrieListy.h"
#include "shell/Volby.h"

namespace tyrka {

class SluzbaAktualizaci;
class DetekceSchuzky;
class SlovnikData;
class DiktatJadra;
class FrontaVln;
class Diktovani;
class HlidaniDisku;
class HlidaniNahravky;
class Nahravac;
class NastaveniData;
class Zobrazeni;
class Odesilac;
class OrgVyber;
class OpravneniSystemu;
class PrihlaseniData;
class PruvodceData;
class Sdileni;
class ZivyPrepisSDorucenim;
struct ZacatekZivehoPrepisu;
class ZivyPrepisNahravky;
class CisteniZiveNahravky;
class CisteniZiveSchuzky;
class SondySchuzky;
class UklidNahravek;
class MistniNahravky;
class NastaveniWebKnihovny;
class ZiveNahravani;
namespace sys {
class Fronta;
}

class Jadro final : private OkoliRizeni {
 public:
  struct Zavislosti {
    std::vector<std::string> argumenty;   // the process's arguments (0: the program)
    // Entries of subsystems not built yet (each default logs its first call).
    Sousede sousede = Sousede::vychozi();
    // Called before each launch step with its number (1–34) and name (tests trace the launch).
    std::function<void(int krok, std::string_view nazev)> poKroku;
    // Ends the event loop with an exit status, once the ordered shutdown is done. Default:
    // QCoreApplication::exit.
    std::function<void(int stav)> ukonciSmycku;
    // How long the shutdown waits for the background work once asked to stop; past it the process ends
    // without destroying what the work still uses.
    std::chrono::milliseconds lhutaUkonceni{5000};
    // How long the shutdown waits for the recording to be saved (the stop of a long meeting mixes it).
    std::chrono::milliseconds lhutaUlozeni{120'000};
    // How long after the launch the crash recovery of interrupted recordings starts (the launch's own work
    // goes first).
    std::chrono::milliseconds zotaveniPo{30'000};
    // The real self-update (rename, schedule, watcher, the check from the menu) in place of the entries of
    // `sousede`; the program sets it, tests that trace the launch keep their recorded entries.
    bool aktualizace = false;
    // Seams of the cleaning queue (its job, sleeps, setting, tool); its neighbours are the core's.
    CisteniFronta::Zavislosti cisteni;
    // Starts a fresh instance of the program that waits for this one's lock (the wizard's restart); false
    // when it did not start. Default: HlidacZaseknuti::spustNovouInstanci.
    std::function<bool()> spustNovouInstanci;
  };

  // What the launch did.
  enum class Spusteni {
    bezi,       // the bar runs: enter the event loop
    konec,      // the program ends at once (a rename handed over)
    samotest,   // a self-test takes over after step 6 (samotestPoSpusteni() says which); enter the event loop
  };

  // Builds every service (no timer, window, capture or request yet).
  explicit Jadro(Zavislosti zavislosti);
  // Finishes the shutdown if ukonci() did not run, then destroys the services in reverse order.
  ~Jadro() override;
  Jadro(const Jadro&) = delete;
  Jadro& operator=(const Jadro&) = delete;

  // The launch in its fixed order (steps 1–34) with the screen it drives from now on.
  Spusteni spust(Zobrazeni& zobrazeni);
  // The self-test found on the command line, when spust() handed over to it.
  const std::optional<VybranyRezimPoSpusteni>& samotestPoSpusteni() const { return samotest_; }

  // The ordered shutdown (the menu's "Ukončit", SIGTERM, the session's end, a self-test's end): the running
  // recording is stopped through the control and saved (the bar says so), no job is taken any more, the
  // running ones are asked to stop and waited for up to `lhutaUkonceni`, then the event loop ends with
  // `stav`. A second call while one runs is ignored. Past the deadline the process ends at once with `stav`
  // (the work left behind is taken again by the next launch).
  void ukonci(int stav);
  bool konci() const { return konci_; }

  // The waveform of a recording (a meeting's chosen audio file, or a screen video's movie), computed or read
  // from its cache on the core's waveform workers at lowered priority; `hotovo` runs on the main thread with
  // the waveform or none, never once the work has stopped. The player's waveform neighbour.
  void vlna(const Cesta& audio, bool video, std::function<void(std::optional<Vlna>)> hotovo);

  // ---- what the screen calls ----
  // Start or stop a recording: the one road for the bar, the offer, the countdown and the self-tests.
  void prepni(RezimNahravani rezim, uint32_t okno);
  void zastavTlacitkem();
  void pozastavNeboPokracuj();
  void pozastavNahravani();
  void pokracujVNahravani();
  void ukonciPauzu();
  void nabidniZastaveni(int za_s, const std::optional<std::string>& zprava, bool pozastavit, bool potichu);
  // The meeting offer's "Nahrát".
  void nahratZNabidky();
  // The dictation button, the cancel and the confirm buttons.
  void tlacitkoDiktatu();
  void zrusDiktat();
  void dokonciDiktat();
  // The context menu: its state now, and a chosen item.
  StavMenu stavMenu();
  void proved(const PolozkaMenu& polozka);
  // A second start of the program: the main window, unless recording-only mode is on.
  void znovuOtevreno();
  // The program became the active one (one of its windows was clicked).
  void aktivovano();
  // Stores the bar's frame (its saved text) on the settings writer; returns at once. Main thread.
  void ulozRamecListy(std::string ramec);
  // The menu's "Odhlásit": the sign-out as a job (the local state goes at once, then the service is told),
  // then the settings model reloaded and the main window on the library.
  void odhlas();
  // The main menu's "Nastavení…".
  void otevriNastaveni();
  // The main window with the login form (the first-run offer, the menu's sign-in item).
  void nabidniPrihlaseni();
  // The recordings folder, created when missing, in the file browser.
  void otevriNahravky();
  // A cleanup run (`rucne`: the user asked and gets the result).
  void uklid(bool rucne);
  // The camera bubble of a video: shown for the whole display with "kameraVidea" on.
  void aktualizujKameruVidea();
  // The camera bubble could not start: the user is told.
  // The camera bubble did not start: what went wrong, a blank line, then where the camera is allowed.
  void hlasChybuKamery(const std::string& text) {
    upozorneni("Kamera se nezapnula",
               text + "\n\nZkontroluj v Nastavení systému → Soukromí a zabezpečení → Kamera, že má Uxo Týrka povolený přístup.");
  }

  // What the bar shows.
  StavListy stavListy() const;
  int delka() const;   // recorded seconds
  float uroven() const;  // the level the indicator shows

  // ---- the services (tests and self-tests drive them) ----
  Nahravac& nahravac() { return *nahravac_; }
  RizeniNahravani& rizeni() { return *rizeni_; }
  PanelZprav& panelZprav() { return panel_; }
  DetekceSchuzky& detekce() { return *detekce_; }
  HlidaniNahravky& hlidani() { return *hlidani_; }
  Diktovani& diktovani();
  ZiveNahravani& zive() { return *zive_; }
  Odesilac& odesilac() { return *odesilac_; }
  CisteniFronta& cisteni() { return *cisteni_; }
  ZvukVidea::Priprava& zvukVidea() { return *zvukVidea_; }
  Sdileni& sdileni() { return *sdileni_; }
  Casovace& casovace() { return casovace_; }
  // The organisation chooser: the user's organisations and the active one (the bar's menu, later the
  // organisation views).
  OrgVyber& orgVyber() { return *orgVyber_; }
  // The settings model the settings screen, the onboarding and the web library show.
  NastaveniData& nastaveni() { return *nastaveni_; }
  // Whether the summary tool will write a video's summary, as the program asks it when a video upload is finished
  // ("prepis"="mac"). Blocking (it may run the tool); a worker thread.
  static bool shrnutiVideaPripraveno();
  // The owner of background work: named jobs with a stop token, stopped and joined at shutdown. Any thread.
  sys::Vlakna& ulohy() { return ulohy_; }
  // The screen, from spust() on.
  Zobrazeni* zobrazeni() { return zobrazeni_; }
  // The neighbours of the library's players (ZvukView, VideoView): the waveform queue and a screen video's
  // levelled sound. Valid while the core lives.
  OkoliPrehravace okoliPrehravace();
  // The main window's state (screens, login form, players, the native library's data), made on first use with
  // its neighbours; the window itself is the screen's (Zobrazeni::ukazHlavniOkno).
  HlavniStav& hlavniStav();
  // The corrections dictionary's screen state, made on first use.
  SlovnikData& slovnik();
  // The web library page's view of the local recordings, made on first use.
  MistniNahravky& mistniNahravky();
  // The web library bridge's neighbours that the core serves (the screen adds the desktop's: the file browser
  // and the clipboard). Valid while the core lives.
  MostKnihovny::Sousede sousedeMostu();
  // The running sign-in's form (a fresh one for every sign-in the main window starts); nullptr before the
  // first.
  const std::shared_ptr<PrihlaseniData>& prihlaseni() const { return prihlaseni_; }
  // The onboarding wizard's state with the desktop's permission probes, made on first use.
  PruvodceData& pruvodce();
  // The wizard's restart: refused (with an alert) while a recording or a dictation runs; otherwise a new
  // instance starts, waits for this one's lock, and this one shuts down in order. False when refused or when
  // the new instance did not start.
  bool restartuj();
  bool diktuje() const;
  bool prepisuje() const;

 private:
  // ---- OkoliRizeni (the control's neighbours) ----
  void naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) override;
  void nastavAktivni(RezimNahravani rezim, bool aktivni) override;
  void aktualizujVelikost() override;
  void skryjNabidku() override;
  bool bublinaViditelna() const override;
  void bublinaStopky(RezimNahravani rezim) override;
  void nastavPrehrat(bool prehrat) override;
  void indikatorPauza(bool pauza) override;
  bool diktat() const override { return diktuje() || prepisuje(); }
  void poPauze() override;
  void upozorneni(const std::string& zprava, const std::string& informace) override;
  bool kameraVidea() const override;
  void ukazKameru() override;
  void skryjKameru() override;
  bool jenNahravani() const override;
  bool oznameni(const std::string& druh) const override;
  void ukazVKnihovne(const Cesta& kde) override { ukazOkno(std::nullopt, kde); }
  void spustZive(const Cesta& kde, const std::optional<std::string>& id, const std::string& zaklad) override;
  void zastavZive() override;
  bool ziveVideo() const override { return ziveVideo_; }
  void pripravZvukVidea(const Cesta& video) override;
  void dohonOdesilani() override;
  void zaradCisteni(const Cesta& slozka, bool prednost) override;
  void doKose(const Cesta& kde) override;
  void sdilej(const Cesta& video, const std::string& nazev, int delka,
              std::function<void(const std::optional<std::string>&)> hotovo,
              std::function<void(const std::string&)> potiz) override;
  std::optional<std::string> druhChyby(const std::string& text) const override;
  bool maToken() const override;
  void nahrajCast(const Cesta& cast, const std::string& nazev) override;

  // The live transcript with its live delivery of a recording the recorder starts (any thread); kept until its
  // last pass and final deliveries are over.
  std::shared_ptr<ZivyPrepisNahravky> novyZivyPrepis(const ZacatekZivehoPrepisu& zacatek);
  // Live cleaning of a meeting the recorder starts in `slozka`, when it is wanted; kept until its finish ran.
  std::shared_ptr<CisteniZiveNahravky> noveCisteniZive(const Cesta& slozka);
  // Cancels the live cleanings still running and waits for them. Blocks.
  void zastavCisteniZive();
  // Calls `pak` on the main thread once no recording is being saved and no live cleaning's finish runs, or at
  // `termin`. Main thread only.
  void pockejNaDokonceni(std::chrono::steady_clock::time_point termin, std::function<void()> pak);

  // ---- the launch and the periodic jobs ----
  void krok(int cislo, std::string_view nazev);
  void testZaseknuti();
  void dohonVidea();
  void tikMysi();
  void tikSekundy();
  void zverejniKlid();
  void nahrajOkno(uint32_t okno);
  // The main window on a screen (none: as it is) with a recording selected; nothing before the launch built
  // the screen.
  void ukazOkno(std::optional<HlavniStav::Obrazovka> obrazovka, std::optional<Cesta> vyber = std::nullopt);
  void oznamAktualizaci(const std::string& veta);
  // A meeting's sound did not reach the service at once: said in the message panel for 8 s, once it is free
  // (a countdown or an offer there is not replaced; looked at again every 10 s, `pokusu` times).
  void oznamZvukNedosel(const std::string& veta, int pokusu);
  // After the recording was saved at quit: the work is stopped and the event loop ends.
  void ukonciPraci(int stav);

  Zavislosti z_;
  Zobrazeni* zobrazeni_ = nullptr;
  std::optional<VybranyRezimPoSpusteni> samotest_;
  bool konci_ = false;
  bool praceUkoncena_ = false;

  // ---- background work: declared before the services, so it outlives them; stopped and joined in
  // ukonciPraci() (or the destructor) before any service goes ----
  sys::Vlakna ulohy_{"aplikace"};

  // ---- the services, in the order they are built (each outlives the ones built after it) ----
  CasovaceQt casovace_;
  PanelZprav panel_;
  std::unique_ptr<DiktatJadra> diktat_;       // engine choice (shared by every transcription), take, hot key, flow
  std::unique_ptr<ZvukVidea::Priprava> zvukVidea_;  // the screen videos' audio side files
  std::unique_ptr<CisteniFronta> cisteni_;          // the background cleaning queue
  std::unique_ptr<Odesilac> odesilac_;        // the meeting uploader
  std::unique_ptr<Sdileni> sdileni_;          // share links of screen videos
  std::unique_ptr<ZiveNahravani> zive_;       // the live upload of the movie being written
  // Live transcripts of recordings that ended, still delivering (guarded by dobihajiciZamek_).
  std::mutex dobihajiciZamek_;
  std::vector<std::shared_ptr<ZivyPrepisSDorucenim>> dobihajici_;
  // Live cleanings of meetings, until their finish ran (guarded by dobihajiciZamek_).
  std::vector<std::shared_ptr<CisteniZiveSchuzky>> cisteniZive_;
  std::unique_ptr<Nahravac> nahravac_;
  std::unique_ptr<NahravacRizeni> nahravacRizeni_;
  std::unique_ptr<RizeniNahravani> rizeni_;
  std::unique_ptr<NastaveniData> nastaveni_;  // the settings model of the settings screens
  std::unique_ptr<SondySchuzky> sondy_;       // the meeting probes, asked on their own queue
  std::unique_ptr<DetekceSchuzky> detekce_;   // meeting detection and call end, ticked every second
  std::unique_ptr<HlidaniNahravky> hlidani_;  // the recording-health monitors, inside that tick
  std::unique_ptr<HlidaniDisku> hlidaniDisku_;  // the 5 s disk and growth watch of a screen video
  std::unique_ptr<UklidNahravek> uklid_;        // when the cleanup runs and what it reports
  std::unique_ptr<OrgVyber> orgVyber_;          // the user's organisations; its requests are jobs of ulohy_
  std::unique_ptr<SluzbaAktualizaci> aktualizace_;  // the self-update, when the program asked for it
  std::unique_ptr<FrontaVln> vlny_;             // waveform work; stopped with the other work
  std::unique_ptr<SlovnikData> slovnik_;        // made on first use
  std::unique_ptr<OpravneniSystemu> opravneni_;  // the wizard's permission probes, made with it
  std::unique_ptr<PruvodceData> pruvodce_;       // made on first use
  std::shared_ptr<PrihlaseniData> prihlaseni_;   // the form of the running sign-in
  std::unique_ptr<HlavniStav> hlavni_;          // made on first use
  std::unique_ptr<MistniNahravky> mistni_;      // made on first use
  std::unique_ptr<NastaveniWebKnihovny> nastaveniWebu_;
  std::vector<sys::Odber> odbery_;
  sys::UlozisteNastaveni::Pozorovatel pozorovatelCisteni_;
  bool ziveVideo_ = false;
  // Nothing recorded, saved or dictated and no stop countdown: published by the main thread, read by the
  // cleaning queue's gate from its own thread.
  std::shared_ptr<std::atomic<bool>> klid_ = std::make_shared<std::atomic<bool>>(false);

  // ---- named queues: destroyed first, so work still queued finishes while the services exist ----
  // Starts and stops of the recording, and nothing else.
  std::unique_ptr<sys::Fronta> prepinani_;
  // Repairs of a running recording asked by its monitors (stream reconnection, window switch).
  std::unique_ptr<sys::Fronta> opravy_;
  // Finishing recordings a crash interrupted: may take minutes, never ahead of a start.
  std::unique_ptr<sys::Fronta> zotaveni_;
  // Settings written for the screen (the bar's frame), in order and off the main thread; what is queued at
  // quit is written before the core goes.
  std::unique_ptr<sys::Fronta> zapisNastaveni_;

  // Lets timers and completions queued to the main thread find out that the core is gone.
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
};

}  // namespace tyrka
