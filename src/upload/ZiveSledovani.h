#pragma once
// Live delivery of the transcript lines of one running recording to the service, so that the
// organisation can follow the recording while it runs. One object per recording: it opens a session,
// sends the lines in order in batches of at most 200, keeps the session alive with a heartbeat, carries
// the title whenever the user gives or changes it, and judges from the replies whether delivery is live.
// At the end it makes a short schedule of final deliveries and closes the session.
//
// Threads: the state lives under one lock; the step timer has its own thread, every step and the final
// deliveries run their requests on a thread of their own. Nothing waits on the network while holding
// the lock. Destroying the object cuts requests and waits short.
//
// As an owner of its threads (sys::VlastnikVlaken): zastavPrijem() stops the timer and starts no step and no
// final delivery any more (lines are still kept); pozadejZastaveni() cuts the running requests and the final
// deliveries' waits; pockej(termin) joins every thread once they all ended by the deadline.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/RadekPrepisu.h"
#include "platform/net/Http.h"
#include "platform/sys/Zivotnost.h"
#include "base/Sluzba.h"

namespace tyrka {

class ZiveSledovani final : public sys::VlastnikVlaken {
 public:
  using Cas = std::chrono::system_clock::time_point;

  // Timing and the service; the timing's defaults are the program's, tests shorten them.
  struct Nastaveni {
    std::chrono::milliseconds prvniKrok{1000};  // first step after spust()
    std::chrono::milliseconds perioda{30000};   // then every this long
    // Waits before each final delivery attempt after ukonci().
    std::vector<std::chrono::milliseconds> cekaniNaKonci{std::chrono::seconds(0),  std::chrono::seconds(5),
                                                         std::chrono::seconds(10), std::chrono::seconds(20),
                                                         std::chrono::seconds(30), std::chrono::seconds(60)};
    double casovyLimit_s = 20;
    std::function<Cas()> ted{};               // clock of the status rule and delivery times; system clock
    // Called whenever delivery becomes live or stops being live, only on a change. Called on a delivery
    // thread: the receiver moves to its own thread (the application does so for the bar).
    std::function<void(bool aktivni)> naZmenuStavu{};
    // Sends one request, blocking, on the delivery's thread with its stop token; net::proved without one.
    std::function<net::Odpoved(const net::Pozadavek&, std::stop_token)> posli{};
    // The service the lines go to; its token is asked at each request (none: nothing is sent).
    SluzbaTyrky sluzba{};
  };

  // `typ` "schuzka" or "video"; `recId` the recording's id; `nazevSoubor` the title file read at every
  // delivery; `zacatek` the start of the recording. Nothing runs before spust().
  ZiveSledovani(std::string typ, std::string recId, std::filesystem::path nazevSoubor, Cas zacatek);
  ZiveSledovani(std::string typ, std::string recId, std::filesystem::path nazevSoubor, Cas zacatek,
                Nastaveni nastaveni);
  ~ZiveSledovani() override;
  ZiveSledovani(const ZiveSledovani&) = delete;
  ZiveSledovani& operator=(const ZiveSledovani&) = delete;


  // Starts the step timer (first step after `prvniKrok`, then every `perioda`). Once per object.
  void spust();
  // Appends lines and, while running, starts a step; an empty list does nothing. Any thread.
  void pridej(const std::vector<RadekPrepisu>& radky);
  // Stops the steps and starts the final deliveries; returns at once. After zastavPrijem() nothing more is
  // delivered and the delivery counts as over. Any thread.
  void ukonci();

  // ---- the owner's steps (sys::VlastnikVlaken); any thread but the object's own ----
  std::string nazevVlastnika() const override { return "živé sledování"; }
  void zastavPrijem() override;
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  const std::string& typ() const { return typ_; }
  const std::string& recId() const { return recId_; }
  const std::filesystem::path& nazevSoubor() const { return nazevSoubor_; }
  Cas zacatek() const { return zacatek_; }

  // ---- what the self-tests watch (any thread) ----
  std::optional<std::string> sezeni() const;
  int pocetRadku() const;
  // The end was announced and the final deliveries are still running.
  bool cekaNaKonec() const;
  bool hotovo() const;
  bool aktivni() const;
  // For every line the service confirmed: confirmation time − `start` − the line's time, in seconds,
  // in no particular order.
  std::vector<double> zpozdeni(Cas start) const;
  // Steps finished so far.
  int dokoncenychKroku() const;

  // What was received so far.
  struct Zaznam {
    bool spusteno = false;
    bool ukonceno = false;
    std::vector<RadekPrepisu> radky;
    int davek = 0;  // non-empty batches appended
  };
  Zaznam zaznam() const;

  // The line time as sent: tenths of a second, halves away from zero.
  static double zaokrouhliCas(double t);
  // A session id from the service's reply that may go into the request paths: 1–128 characters of
  // A–Z a–z 0–9 "-" "_" "." ":", and not only dots. Anything else is refused (the session is not created).
  static bool jePlatneIdSezeni(std::string_view id);

 private:
  struct Snimek {
    std::optional<std::string> id;
    int od = 0;
    std::vector<RadekPrepisu> radky;  // at most 200 pending
    std::optional<std::string> nazev;
    std::optional<std::string> poslanyNazev;
  };

  void krok();
  bool synchronizuj(std::stop_token st);
  bool synchronizujPriKonci(std::stop_token st);
  void koncoveDoruceni(std::stop_token st);
  Snimek stav() const;
  bool zaloz(const std::optional<std::string>& nazev, std::stop_token st);
  // Sends the lines of a snapshot and says whether the service now holds more than before.
  bool posliRadky(const Snimek& s, std::stop_token st);
  bool posli(const std::string& cesta, const nlohmann::json& telo, std::stop_token st);
  std::optional<nlohmann::json> volej(const std::string& cesta, const nlohmann::json& telo, std::stop_token st);
  void zaloguj(const std::string& text);
  // A thread of the object: counted from here (under the lock) until `prace` returned.
  template <class F>
  std::jthread vlakno(F prace);
  // Sets `aktivni_` (under the lock) and says whether it changed.
  bool nastavAktivni(bool hodnota);
  void ohlas(bool aktivni);
  Cas ted() const;

  const std::string typ_;
  const std::string recId_;
  const std::filesystem::path nazevSoubor_;
  const Cas zacatek_;
  const Nastaveni nastaveni_;

  mutable std::mutex zamek_;
  std::condition_variable_any budik_;  // wakes the final deliveries' waits on destruction
  std::condition_variable skoncilo_;   // notified when a thread of the object ends
  // Guarded by zamek_:
  std::optional<std::string> id_;
  std::vector<RadekPrepisu> radky_;
  int odeslano_ = 0;
  std::optional<std::string> poslanyNazev_;
  bool spusteno_ = false;
  bool bezi_ = false;
  bool konec_ = false;
  bool hotovo_ = false;
  std::optional<Cas> posledniUspech_;
  std::optional<std::string> hlaseno_;
  bool aktivni_ = false;
  std::map<int, Cas> dorucenoKdy_;
  int davek_ = 0;
  int kroku_ = 0;
  bool prijima_ = true;  // no zastavPrijem() yet
  int bezicich_ = 0;     // threads started and not yet ended
  std::jthread krokVlakno_;
  std::jthread konecVlakno_;

  std::jthread casovac_;  // last member: stopped and joined first
};

}  // namespace tyrka
