#pragma once
// Meeting detection and call end, run once a second. From three questions (is the microphone in use,
// does a call application hold it, is the company's CRM already recording the call in one of its
// windows) it decides that a meeting is under way, keeps the bar expanded while it lasts, offers once
// to record it and, while a meeting recording runs, notices that the call has ended and starts the stop
// countdown. While a meeting recording is paused a new call resumes it.
//
// Everything it asks and does goes through `Sondy`, so tests drive it with a table of answers and a
// fake clock. The probes are asked afresh at every use; an unanswerable probe answers "no". Main thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/Casovace.h"
#include "recorder/RezimNahravani.h"

namespace tyrka {

class DetekceSchuzky {
 public:
  struct Sondy {
    // ---- the questions ----
    std::function<bool()> mikrofonPouzivan;                          // the default input runs in any process
    std::function<std::optional<std::string>()> hovorovaAplikace;    // the call application holding it
    std::function<bool()> crmNahrava;                                // a CRM window records the call
    std::function<bool()> diktuje;                                   // a dictation is recorded or transcribed
    std::function<std::optional<RezimNahravani>()> rezim;            // nothing when idle
    std::function<bool()> pozastaveno;                               // the recording is paused
    std::function<bool()> zastavitPozdeji;                           // a stop countdown is pending
    std::function<bool(const std::string&)> zapnuto;                 // a setting on (on when never set)
    // ---- what it does ----
    std::function<void()> aktualizujVelikost;                        // the bar size follows drzetKvuliSchuzce
    std::function<void()> ukazNabidku;                               // "Začala schůzka. Nahrát?"
    std::function<void()> skryjNabidku;
    std::function<void()> pokracuj;                                  // resume the paused recording
    std::function<void(int za_s, const std::string& zprava, bool pozastavit, bool potichu)> nabidniZastaveni;
  };

  static constexpr int kTikuBezAplikace = 10;     // microphone ticks that make a meeting without a call app
  static constexpr int kTikuDoKonce = 5;          // ticks without a call application that end the call
  static constexpr std::chrono::milliseconds kOvereniNabidky{250};
  static constexpr int kOdpocetKonce_s = 10;
  static inline const std::string kZpravaKonce = "Hovor skončil, ukládám za";

  DetekceSchuzky(Sondy sondy, Casovace& casovace);
  ~DetekceSchuzky();
  DetekceSchuzky(const DetekceSchuzky&) = delete;
  DetekceSchuzky& operator=(const DetekceSchuzky&) = delete;

  // One tick, without the recording-health monitors: `zdravi` (if given) runs between call end and
  // detection, as they do in the real tick.
  void tik(const std::function<void()>& zdravi = {});
  // The call-end rule; `rezim` overrides the recorder's mode (self-tests pass a meeting explicitly).
  void hlidejKonecHovoru(std::optional<std::optional<RezimNahravani>> rezim = std::nullopt);
  // Bookkeeping at the moment a recording is paused: whether a call application held the microphone.
  void poPauze();

  int mikrofonSekund() const { return mikrofonSekund_; }
  bool schuzkaDetekovana() const { return schuzkaDetekovana_; }
  bool drzetKvuliSchuzce() const { return drzetKvuliSchuzce_; }
  bool hovorBezel() const { return hovorBezel_; }
  int hovorKonecSekund() const { return hovorKonecSekund_; }
  bool hovorPriPauze() const { return hovorPriPauze_; }

 private:
  bool aplikace() const;
  void nastavDetekci(bool hodnota);
  void nabidni();

  Sondy s_;
  Casovace& casovace_;
  Casovace::Id overeni_ = 0;  // the pending 0.25 s re-check of the offer
  int mikrofonSekund_ = 0;
  bool schuzkaDetekovana_ = false;
  bool drzetKvuliSchuzce_ = false;
  bool hovorBezel_ = false;
  int hovorKonecSekund_ = 0;
  bool hovorPriPauze_ = false;
};

}  // namespace tyrka
