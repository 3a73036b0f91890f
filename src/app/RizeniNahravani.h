#pragma once
// Recording control from the bar: the one road into starting or stopping a recording (prepni), the offer to
// discard a recording that came out too short or silent, pause and resume, the stop countdown, the
// recorder's event notices and what happens to a screen video once it is recorded. Plain logic over the
// recorder's operations (NahravacRizeni) and the bar around it (OkoliRizeni); App plugs in the real ones,
// tests plug in fakes and a fake clock. Main thread only.
//
// Every stop and start cancels a pending stop countdown, so a countdown can never stop a recording that
// was started after it. A meeting reaches the cleaning queue only once it is kept: the recorder's request
// to queue the folder it has just stopped is held until the hand-off decides (kept at once, kept by the
// discard offer, or thrown away, in which case nothing recreates the folder).

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Casovace.h"
#include "app/PanelZprav.h"
#include "base/ZaznamNahravky.h"
#include "recorder/RezimNahravani.h"

namespace tyrka {

// The recorder as the control sees it.
class NahravacRizeni {
 public:
  using Cesta = std::filesystem::path;
  virtual ~NahravacRizeni() = default;
  // State (any thread).
  virtual std::optional<RezimNahravani> rezim() const = 0;
  virtual bool pozastaveno() const = 0;
  virtual bool maPauzuOd() const = 0;
  virtual int delka() const = 0;
  virtual float spicka() const = 0;
  virtual std::optional<Cesta> slozka() const = 0;
  virtual std::optional<Cesta> movSchuzky() const = 0;
  virtual std::vector<Cesta> samostatneCasti() const = 0;
  virtual uint32_t jenOkno() const = 0;
  // The number of the recording that runs or ran last; a stop runs (the recorder still saves).
  virtual uint64_t nahravka() const = 0;
  virtual bool uklada() const = 0;
  virtual void nastavJenOkno(uint32_t okno) = 0;
  // Blocking; never on the main thread (the control runs them through OkoliRizeni::naPozadi).
  virtual void spust(RezimNahravani rezim) = 0;   // throws with a Czech description
  virtual std::optional<Cesta> zastav() = 0;
  // Pause and resume return at once.
  virtual void pozastav() = 0;
  virtual void pokracuj() = 0;
  // The recording that runs or ran last, as the recorder made it at its start; nothing when it gave none.
  // Any thread.
  virtual std::optional<ZaznamNahravky> aktualni() const { return std::nullopt; }
};

// The bar, the panels and the neighbours around the control. Defaults do nothing (or answer "no").
class OkoliRizeni {
 public:
  using Cesta = std::filesystem::path;
  virtual ~OkoliRizeni() = default;

  // Runs `prace` off the main thread, then `potom` on the main thread with what `prace` threw (or nothing).
  virtual void naPozadi(std::function<void()> prace, std::function<void(std::exception_ptr)> potom) = 0;

  // ---- the bar ----
  virtual void nastavAktivni(RezimNahravani, bool) {}   // the mode button's highlight
  virtual void aktualizujVelikost() {}
  virtual void skryjNabidku() {}                         // the meeting offer panel
  virtual bool bublinaViditelna() const { return false; }
  virtual void bublinaStopky(RezimNahravani) {}          // refresh the stop button's bubble (elapsed time)
  virtual void nastavPrehrat(bool) {}                    // the pause button shows resume
  virtual void indikatorPauza(bool) {}                   // indicator's pause look, spectrum cleared, bar expanded
  virtual bool diktat() const { return false; }          // a dictation is recorded or transcribed
  virtual void poPauze() {}                              // the call-end monitor's bookkeeping
  virtual void upozorneni(const std::string&, const std::string&) {}  // a modal alert: message, details

  // ---- camera bubble ----
  virtual bool kameraVidea() const { return false; }     // the setting "kameraVidea"
  virtual void ukazKameru() {}
  virtual void skryjKameru() {}

  // ---- neighbours ----
  virtual bool jenNahravani() const { return false; }    // recording-only mode
  virtual bool oznameni(const std::string&) const { return true; }  // a notice kind is on
  virtual void ukazVKnihovne(const Cesta&) {}            // main window with the recording selected
  virtual void spustZive(const Cesta&, const std::optional<std::string>&, const std::string&) {}
  virtual void zastavZive() {}
  virtual bool ziveVideo() const { return false; }       // the live upload of a screen video runs
  virtual void pripravZvukVidea(const Cesta&) {}
  virtual void dohonOdesilani() {}                       // the uploader's catch-up over the recordings root
  virtual void zaradCisteni(const ZaznamNahravky&, bool) {}  // the cleaning queue, with the recording's value
  virtual void doKose(const Cesta&) {}                   // move to the Trash; errors are ignored
  // Share link of a finished video: `hotovo` on the main thread with nothing or a Czech error text; `potiz`
  // (main thread, at most once) when the service is in trouble and the upload goes on in the background.
  virtual void sdilej(const Cesta&, const std::string&, int, std::function<void(const std::optional<std::string>&)>,
                      std::function<void(const std::string&)>) {}
  virtual std::optional<std::string> druhChyby(const std::string&) const { return std::nullopt; }
  // Uploads one separate part in the background with its title.
  virtual void nahrajCast(const Cesta&, const std::string&) {}
  virtual bool maToken() const { return false; }
  // The uploader's catch-up of this one kept recording (no listing of the recordings root).
  virtual void odesliNahravku(const ZaznamNahravky&) {}
};

class RizeniNahravani final {
 public:
  using Cesta = std::filesystem::path;
  using Rezim = RezimNahravani;

  RizeniNahravani(NahravacRizeni& nahravac, OkoliRizeni& okoli, Casovace& casovace, PanelZprav& panel);
  ~RizeniNahravani();
  RizeniNahravani(const RizeniNahravani&) = delete;
  RizeniNahravani& operator=(const RizeniNahravani&) = delete;

  // ---- start and stop ----
  // A start of that mode, or a stop of the running recording (then a start of the other mode when it
  // differs). `okno` is the window of a one-window video (0: the whole display). Dropped with a log line
  // while an earlier switch still runs.
  void prepni(Rezim rezim, uint32_t okno);
  bool prepina() const { return prepina_; }
  // The stop button: stops the running recording; nothing while idle.
  void zastavTlacitkem();
  // A stop nobody clicked (a failure of the recording `nahravka`, a health monitor, the program's end; no
  // number: whatever runs): it takes the same road as a click, so the live upload ends and what follows a stop
  // runs. A switch in progress finishes first; a recording started after the failure is left alone. `potom`
  // gets whether something was saved (false when nothing ran any more). Never dropped. The recording is kept
  // however short it came out: never offered for discarding.
  void zastavPoChybe(std::optional<uint64_t> nahravka, std::function<void(bool ulozeno)> potom);

  // The offer to discard a finished recording (3-2-1, then the Trash; "Ponechat" keeps it).
  void nabidniZahozeni(const Cesta& kde, const std::string& duvod);

  // The recorder asks to queue a stopped meeting for cleaning (main thread; App hops here), with the value it
  // made at the meeting's start.
  void cisteniOdNahravace(const ZaznamNahravky& nahravka, bool prednost);

  // ---- pause and the stop countdown ----
  void pozastavNahravani();
  void pokracujVNahravani();
  void ukonciPauzu();
  void nabidniZastaveni(int za_s, const std::optional<std::string>& zprava, bool pozastavit, bool potichu);
  // A stop countdown is pending (the background gates and health monitors ask).
  bool zastavitPozdeji() const { return zastavitPozdeji_ != 0; }

  // ---- the recorder's events ----
  void obnoveno();
  void zapisSelhal();
  void pryc(const std::string& text);
  // The meeting's microphone did not come back after an interruption (`duvod`, in Czech: an alert; the
  // recording goes on), or came back after that (nothing: a passing notice).
  void mikrofonVypadl(const std::optional<std::string>& duvod);

  // ---- screen videos after the stop ----
  void odkazPoNahrani(const Cesta& video, int delka);
  void posliSamostatneCasti(const std::vector<Cesta>& casti, bool zivy);

  // Texts the control shows.
  static std::string textOdpoctu(const std::string& uvod, int zbyva);
  static std::string textZahozeni(const std::string& duvod, int zbyva);

 private:
  struct Cisteni {
    ZaznamNahravky nahravka;
    bool prednost = true;
  };

  struct Zastaveni {
    std::optional<uint64_t> nahravka;
    std::function<void(bool ulozeno)> potom;
  };

  void prepniTed(Rezim rezim, uint32_t okno);
  void start(Rezim rezim, uint32_t okno);
  void stop(Rezim rezim, std::function<void(bool ulozeno)> potom);
  // A switch begins: prepina_ set, a pending stop countdown cancelled.
  void zacniPrepnuti();
  // The switch is over: prepina_ cleared, then the stops that waited for it.
  void poPrepnuti();
  void predej(Rezim rezim, const std::optional<Cesta>& kde, int delka, bool zivy, bool prazdna);
  // The value of a recording the control handles: the one the recorder gave at the stop or with its cleaning
  // request, else one made from the path alone (organisation not known).
  ZaznamNahravky zaznam(const Cesta& kde) const;
  // A kept recording goes on: its held cleaning request to the queue, the recording to the uploader.
  void predejPonechanou(const Cesta& kde);
  void ponech(const Cesta& kde, bool ukazat);
  void pustCisteni(const Cesta& kde);
  void zahodCisteni(const Cesta& kde);
  void zrusOdpocet();
  void zrusZahozeni(bool ponechatStare);

  NahravacRizeni& nahravac_;
  OkoliRizeni& okoli_;
  Casovace& casovace_;
  PanelZprav& panel_;

  bool prepina_ = false;
  bool zastavenoProgramem_ = false;   // the stop that runs is zastavPoChybe's, not the user's
  bool bezMikrofonu_ = false;         // the running meeting's microphone is lost
  Casovace::Id casovac_ = 0;          // the 1 s recording timer

  // The discard offer: its pending discard, its countdown and the recording it is about.
  Casovace::Id zahoditPozdeji_ = 0;
  Casovace::Id odpocetZahozeni_ = 0;
  std::optional<Cesta> nabizeno_;
  // The value of the recording the last stop returned (the recorder's, when it gave one).
  std::optional<ZaznamNahravky> zastavena_;

  // The stop countdown: its pending stop and its countdown.
  Casovace::Id zastavitPozdeji_ = 0;
  Casovace::Id odpocetZastaveni_ = 0;

  // Stops nobody clicked that came while a switch ran.
  std::vector<Zastaveni> cekajiciZastaveni_;

  // Cleaning requests of the recorder held while a stop's hand-off has not decided yet.
  bool drzetCisteni_ = false;
  std::vector<Cisteni> drzeneCisteni_;

  // Lets timers and background completions find out that the control is gone.
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
};

}  // namespace tyrka
