#pragma once
// The recording wing: the recorder and its control (with the control's neighbours, `OkoliNahravani`), meeting
// detection and the recording-health, disk and probe monitors, the live transcripts with their live delivery
// and the live cleanings, the cleaning queue, the screen videos' sound side files, the meeting uploader, share
// links, the live upload, the cleanup of old recordings, and the queues of starts and stops, repairs and the
// recovery of interrupted recordings. What it needs of the other wings comes through `Zavislosti`. Main
// thread only, except where a member says otherwise.
//
//   KridloNahravani nahravani({.ulohy = &ulohy, .casovace = &casovace, .zobrazeni = …, .prepisovac = …, …});
//   nahravani.prepni(RezimNahravani::schuzka, 0);
//
// The road of a meeting's stop: prepni() → RizeniNahravani::prepni → the start/stop queue runs Nahravac::zastav
// → the recorder's movHotov starts Odesilac::movHned (OkoliNahravani::movHotov) and its zaradCisteni asks the
// control, which queues the kept meeting with its value (ZaznamNahravky) for cleaning
// (OkoliNahravani::zaradCisteni) and hands that recording to the uploader's catch-up of one recording
// (OkoliNahravani::odesliNahravku); after a cleaned item the queue's poDokonceni hands its recording on the same
// way (OkoliNahravani::poVycisteni). Nothing on this road lists the recordings root: the catch-up over the root
// runs at launch and every 600 s, for what a crash left.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Sluzba.h"
#include "app/PanelZprav.h"
#include "base/ZaznamNahravky.h"
#include "app/RizeniNahravani.h"
#include "cleaning/CisteniFronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "recorder/RezimNahravani.h"
#include "shell/GeometrieListy.h"
#include "video/ZvukVidea.h"

namespace tyrka {

class Casovace;
class CisteniZiveNahravky;
class CisteniZiveSchuzky;
class DetekceSchuzky;
class HlidaniDisku;
class HlidaniNahravky;
class Nahravac;
class Odesilac;
class Prepisovac;
class Sdileni;
class SondySchuzky;
class UklidNahravek;
class ZastaveniPrace;
class ZiveNahravani;
class ZivyPrepisNahravky;
class ZivyPrepisSDorucenim;
class Zobrazeni;
struct ZacatekZivehoPrepisu;
namespace sys {
class Fronta;
class Vlakna;
}  // namespace sys

// The recording control's neighbours as the wing serves them: the bar through the screen, the live upload,
// the uploader, the cleaning queue and the share links, each a narrow callable.
class OkoliNahravani final : public OkoliRizeni {
 public:
  struct Zavislosti {
    std::function<void(std::function<void()> prace, std::function<void(std::exception_ptr)> potom)> naPozadi;
    std::function<Zobrazeni*()> zobrazeni;
    std::function<int()> delka;             // recorded seconds (the stop button's bubble)
    std::function<bool()> diktat;           // a dictation is taken or transcribed
    std::function<void()> poPauze;          // the call-end monitor's bookkeeping
    std::function<void(const std::string&, const std::string&)> upozorneni;
    std::function<void(const Cesta&)> ukazVKnihovne;
    // Starts the live upload; true when a screen video's live upload runs.
    std::function<bool(const Cesta&, const std::optional<std::string>&, const std::string&)> spustZive;
    std::function<void()> zastavZive;
    std::function<void(const Cesta&)> pripravZvukVidea;
    std::function<void(const ZaznamNahravky&)> odesliMov;  // the uploader: that meeting movie's upload
    std::function<void()> dohonOdesilani;   // the uploader's catch-up
    std::function<void(const ZaznamNahravky&, bool)> zaradCisteni;  // the cleaning queue
    std::function<void(const Cesta&, const std::string&, int, std::function<void(const std::optional<std::string>&)>,
                       std::function<void(const std::string&)>)>
        sdilej;
    std::function<void(const Cesta&, const std::string&)> nahrajCast;
    // The uploader: the catch-up of this one recording (a kept one, a cleaned one), no listing of the root.
    std::function<void(const ZaznamNahravky&)> odesliNahravku;
    SluzbaTyrky sluzba{};  // signed in or not
  };

  explicit OkoliNahravani(Zavislosti z) : z_(std::move(z)) {}

  // The recorder's events of the stop road: a meeting movie is finished; a cleaned item is done (that one
  // recording goes to the uploader).
  void movHotov(const ZaznamNahravky& nahravka) { z_.odesliMov(nahravka); }
  void poVycisteni(const ZaznamNahravky& nahravka) { odesliNahravku(nahravka); }

  void naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) override {
    z_.naPozadi(std::move(prace), std::move(potom));
  }
  void nastavAktivni(RezimNahravani rezim, bool aktivni) override;
  void aktualizujVelikost() override;
  void skryjNabidku() override;
  bool bublinaViditelna() const override;
  void bublinaStopky(RezimNahravani rezim) override;
  void nastavPrehrat(bool prehrat) override;
  void indikatorPauza(bool pauza) override;
  bool diktat() const override { return z_.diktat && z_.diktat(); }
  void poPauze() override { z_.poPauze(); }
  void upozorneni(const std::string& zprava, const std::string& informace) override { z_.upozorneni(zprava, informace); }
  bool kameraVidea() const override;
  void ukazKameru() override;
  void skryjKameru() override;
  bool jenNahravani() const override;
  bool oznameni(const std::string& druh) const override;
  void ukazVKnihovne(const Cesta& kde) override { z_.ukazVKnihovne(kde); }
  void spustZive(const Cesta& kde, const std::optional<std::string>& id, const std::string& zaklad) override {
    ziveVideo_ = z_.spustZive(kde, id, zaklad);
  }
  void zastavZive() override {
    ziveVideo_ = false;
    z_.zastavZive();
  }
  bool ziveVideo() const override { return ziveVideo_; }
  void pripravZvukVidea(const Cesta& video) override { z_.pripravZvukVidea(video); }
  void dohonOdesilani() override { z_.dohonOdesilani(); }
  void zaradCisteni(const ZaznamNahravky& nahravka, bool prednost) override { z_.zaradCisteni(nahravka, prednost); }
  void odesliNahravku(const ZaznamNahravky& nahravka) override {
    if (z_.odesliNahravku) z_.odesliNahravku(nahravka);
  }
  void doKose(const Cesta& kde) override;
  void sdilej(const Cesta& video, const std::string& nazev, int delka,
              std::function<void(const std::optional<std::string>&)> hotovo,
              std::function<void(const std::string&)> potiz) override {
    z_.sdilej(video, nazev, delka, std::move(hotovo), std::move(potiz));
  }
  std::optional<std::string> druhChyby(const std::string& text) const override;
  bool maToken() const override;
  void nahrajCast(const Cesta& cast, const std::string& nazev) override { z_.nahrajCast(cast, nazev); }

 private:
  Zobrazeni* zob() const { return z_.zobrazeni ? z_.zobrazeni() : nullptr; }
  Zavislosti z_;
  bool ziveVideo_ = false;
};

class KridloNahravani final {
 public:
  using Cesta = std::filesystem::path;

  struct Zavislosti {
    sys::Vlakna* ulohy = nullptr;   // the core's owner of background work
    Casovace* casovace = nullptr;
    // The screen, from the launch on (nullptr before).
    std::function<Zobrazeni*()> zobrazeni;
    // The dictation: the engine owner every transcription shares, whether a dictation runs (any thread, the
    // live transcript's and live cleaning's gate), whether one is taken, or transcribed, and its level.
    std::shared_ptr<Prepisovac> prepisovac;
    std::shared_ptr<const std::atomic<bool>> diktatBezi;
    std::function<bool()> diktuje;
    std::function<bool()> prepisuje;
    std::function<float()> urovenDiktatu;
    // Seams of the cleaning queue (its job, sleeps, setting, tool); its neighbours are this wing's.
    CisteniFronta::Zavislosti cisteni;
    // The library wing: the main window with a recording selected.
    std::function<void(const Cesta&)> ukazVKnihovne;
    // The account wing's settings model: the cleanup's state and its report.
    std::function<void(bool)> uklidBezi;
    std::function<void(const std::string&)> uklidHlaska;
    // The core: the program is quitting (no new recording starts).
    std::function<bool()> konci;
    // Seam of the uploader: how it lists the meeting folders of the recordings root (the catch-up over the
    // root). Empty: its own listing.
    std::function<std::vector<Cesta>(const Cesta& koren)> vypisSchuzek{};
    // The service the wing's components talk to (composed once by the core).
    SluzbaTyrky sluzba{};
  };

  explicit KridloNahravani(Zavislosti z);
  ~KridloNahravani();
  KridloNahravani(const KridloNahravani&) = delete;
  KridloNahravani& operator=(const KridloNahravani&) = delete;

  // Its owners of threads (the cleaning queue, the live upload, the live cleanings, its queues), for the
  // shutdown, in the order they were built.
  void pridejVlastniky(ZastaveniPrace& konec);
  // The shutdown's first part: a running recording is stopped through the control and saved (the bar says
  // so), then `pak` runs once nothing is being saved or finished, or at `lhuta`.
  void ulozPredKoncem(std::chrono::milliseconds lhuta, std::function<void()> pak);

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
  // The menu's window of a screen video: a switch of the recorded window, or a start.
  void nahrajOkno(uint32_t okno);
  // The menu's camera switch.
  void prepniKameru();
  // The camera bubble of a video: shown for the whole display with "kameraVidea" on.
  void aktualizujKameruVidea();
  // The camera bubble did not start: what went wrong, a blank line, then where the camera is allowed.
  void hlasChybuKamery(const std::string& text);
  // A modal alert (logged).
  void upozorneni(const std::string& zprava, const std::string& informace);
  // A sentence in the message panel for 6 s (the update check's answer).
  void oznamNaChvili(const std::string& veta);
  // A cleanup run (`rucne`: the user asked and gets the result).
  void uklid(bool rucne);

  // What the bar shows.
  StavListy stavListy() const;
  int delka() const;
  float uroven() const;
  // A recording runs or is being saved.
  bool nahravaNeboUklada() const;
  // A recording runs or is being saved, or a dictation runs (no restart now).
  bool zaneprazdneno() const;
  // Nothing recorded, saved or dictated and no stop countdown, as last published. Any thread.
  std::shared_ptr<const std::atomic<bool>> klid() const { return klid_; }

  // ---- the launch and the periodic jobs ----
  void zverejniKlid();
  void tikMysi();
  void tikSekundy();
  void tikDisku();
  void dohonOdesilani();
  void dohonVidea();
  void dohonCisteni();          // when the cleaning is on
  void pozorujCisteni();        // the setting switched on: the queue catches up
  void zotavPrerusene();        // the interrupted recordings, on the recovery queue
  void uklidKdyzJeCas();
  void vyloucOkno(uint32_t okno);  // the bar stays out of screen videos
  void obnovSondy();

  // ---- the services (tests and self-tests drive them) ----
  Nahravac& nahravac() { return *nahravac_; }
  RizeniNahravani& rizeni() { return *rizeni_; }
  PanelZprav& panelZprav() { return panel_; }
  DetekceSchuzky& detekce() { return *detekce_; }
  HlidaniNahravky& hlidani() { return *hlidani_; }
  ZiveNahravani& zive() { return *zive_; }
  Odesilac& odesilac() { return *odesilac_; }
  CisteniFronta& cisteni() { return *cisteni_; }
  ZvukVidea::Priprava& zvukVidea() { return *zvukVidea_; }
  Sdileni& sdileni() { return *sdileni_; }

 private:
  Zobrazeni* zob() const { return z_.zobrazeni ? z_.zobrazeni() : nullptr; }
  bool diktat() const { return z_.diktuje() || z_.prepisuje(); }
  std::shared_ptr<ZivyPrepisNahravky> novyZivyPrepis(const ZacatekZivehoPrepisu& zacatek);
  std::shared_ptr<CisteniZiveNahravky> noveCisteniZive(const Cesta& slozka);
  void zastavCisteniZive();
  void pockejNaDokonceni(std::chrono::steady_clock::time_point termin, std::function<void()> pak);
  void naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom);
  // The value of a meeting the recorder asks to clean: the one it made at the start when it is that meeting,
  // else the folder's own (reads its side file). Off the main thread.
  ZaznamNahravky zaznamSchuzky(const Cesta& slozka) const;
  void nahrajCast(const Cesta& cast, const std::string& nazev);
  void oznamZvukNedosel(const std::string& veta, int pokusu);

  Zavislosti z_;
  PanelZprav panel_;
  std::unique_ptr<ZvukVidea::Priprava> zvukVidea_;
  std::unique_ptr<CisteniFronta> cisteni_;
  std::unique_ptr<Odesilac> odesilac_;
  std::unique_ptr<Sdileni> sdileni_;
  std::unique_ptr<ZiveNahravani> zive_;
  // Live transcripts of recordings that ended, still delivering, and live cleanings of meetings until their
  // finish ran (both guarded by dobihajiciZamek_).
  std::mutex dobihajiciZamek_;
  std::vector<std::shared_ptr<ZivyPrepisSDorucenim>> dobihajici_;
  std::vector<std::shared_ptr<CisteniZiveSchuzky>> cisteniZive_;
  std::unique_ptr<Nahravac> nahravac_;
  std::unique_ptr<NahravacRizeni> nahravacRizeni_;
  std::unique_ptr<OkoliNahravani> okoli_;
  std::unique_ptr<RizeniNahravani> rizeni_;
  std::unique_ptr<SondySchuzky> sondy_;
  std::unique_ptr<DetekceSchuzky> detekce_;
  std::unique_ptr<HlidaniNahravky> hlidani_;
  std::unique_ptr<HlidaniDisku> hlidaniDisku_;
  std::unique_ptr<UklidNahravek> uklid_;
  sys::UlozisteNastaveni::Pozorovatel pozorovatelCisteni_;
  // Published by the main thread, read by the cleaning queue's gate and the updater from other threads.
  std::shared_ptr<std::atomic<bool>> klid_ = std::make_shared<std::atomic<bool>>(false);

  // ---- named queues: destroyed first, so work still queued finishes while the services exist ----
  std::unique_ptr<sys::Fronta> prepinani_;  // starts and stops of the recording, and nothing else
  std::unique_ptr<sys::Fronta> opravy_;     // repairs of a running recording asked by its monitors
  std::unique_ptr<sys::Fronta> zotaveni_;   // finishing recordings a crash interrupted, never ahead of a start
  sys::Zije zije_ = sys::novaZivost();
};

}  // namespace tyrka
