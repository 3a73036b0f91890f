#pragma once
// The application's side of a dictation: start and finish on the hot key or the bar's buttons, the take
// transcribed on a worker thread, corrections applied, the text remembered in "posledniDiktaty" and put into
// the focused text field, or left on the clipboard with a bubble when nothing there takes text.
//
// The application makes one, plugs in its neighbours (bar, bubble, alerts, hang watchdog, recorder state,
// onboarding) and points the hot key's callbacks at it (napojKlavesu). Main thread only, every member.

#include "platform/sys/Vlakna.h"
#include "platform/sys/Zivotnost.h"
#include "speech/Prepisovac.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <atomic>
#include <vector>

namespace tyrka {

class Klavesa;

class Diktovani final : public sys::VlastnikVlaken {
 public:
  struct Zavislosti {
    // The capture: start a take (throws with the text for the user), stop and hand it over.
    std::function<void()> spustZaznam;
    std::function<std::vector<float>()> zastavZaznam;
    // The engine choice; runs on a worker thread.
    std::function<VysledekDiktatu(const std::vector<float>&)> prepis;
    // Corrections dictionary; default: opravText.
    std::function<std::string(const std::string&)> oprav;
    // Insertion: whether the focused element takes text, and putting text there through the clipboard
    // (false: the paste keystroke could not be sent and the text stays on the clipboard).
    std::function<bool()> jeKamPsat;
    std::function<bool(const std::string& text, bool nechatVeSchrance)> vloz;
    // The neighbours; each may be left empty.
    std::function<void(const std::string& titulek, const std::string& text)> upozorni;  // modal alert
    std::function<void(bool ukaz, const std::string& titulek, const std::string& druhy)> bublina;
    std::function<void()> aktualizujVelikost;
    std::function<bool()> nahrava;             // a recording runs or is still finishing
    std::function<void()> nabidniZastaveni;    // the 2 s stop countdown of the running recording
    // Arms the hang watchdog (a recording runs?, limit in seconds) and returns its "finished" marker.
    std::function<std::function<void()>(bool nahrava, double limit_s)> hlidac;
    // Why no engine could transcribe now (Czech), nothing when one could: asked before a take starts, so
    // the user's speech is never recorded only to be lost. Empty: always possible.
    std::function<std::optional<std::string>()> nelzeDiktovat;
    std::function<bool()> pruvodceCeka;        // the onboarding waits for a test dictation
    std::function<void(const std::string&)> pruvodceHotov;
    std::function<void(double sekund, std::function<void()>)> pozdeji;  // default: a Qt timer
    std::function<std::chrono::steady_clock::time_point()> ted;         // default: steady_clock
  };

  explicit Diktovani(Zavislosti zavislosti);
  ~Diktovani() override;
  Diktovani(const Diktovani&) = delete;
  Diktovani& operator=(const Diktovani&) = delete;

  void zacniDiktat();
  void dokonciDiktat();
  void zrus();
  void jedenTuk();
  // The bar's dictation button: start, finish, or nothing while transcribing.
  void tlacitko();
  bool diktuje() const { return diktuje_; }
  bool prepisuje() const { return prepisuje_; }
  bool bezi() const { return diktuje_ || prepisuje_; }

  // ---- the owner's steps (sys::VlastnikVlaken) of the transcription's thread; any thread ----
  std::string nazevVlastnika() const override { return "diktování"; }
  // No take starts and a finished take is not transcribed any more.
  void zastavPrijem() override;
  // The running transcription's stop token is stopped (a request to the service ends with it).
  void pozadejZastaveni() override;
  bool pockej(Hodiny::time_point termin) override;

  // Points the hot key's start, hotovo, zrus, jedenTuk and bezi at this object.
  void napojKlavesu(Klavesa& klavesa);

  static constexpr const char* kZkopirovano = "Zkopírováno do schránky";
  static constexpr const char* kZkopirovanoKlavesa = "Ctrl+V";
  static constexpr double kBublina_s = 3.0;
  static constexpr double kBublinaNejde_s = 6.0;  // the bubble that says why a dictation does not start

 private:
  void hotovo(const std::vector<float>& vzorky, double sekund, const VysledekDiktatu& v);
  void ukazZkopirovano();

  Zavislosti z_;
  bool diktuje_ = false;
  bool prepisuje_ = false;
  std::shared_ptr<Diktovani*> ja_;
  std::atomic<bool> prijima_{true};
  // The transcription of the last take, with its stop token as the thread's current one. Last: joined first.
  sys::Vlakna prace_{"diktování"};
};

// Puts a text in front of "posledniDiktaty", keeping the newest 20.
void zapamatujDiktat(const std::string& text);

}  // namespace tyrka
