#pragma once
// The settings model behind the settings screen, the onboarding wizard and the web library's settings
// bridge: it copies the stored values when loaded and writes through on every change made through its
// bindings. Main thread only (its one background step, the summary-tool probe, reports back there).

#include "base/Sluzba.h"
#include "base/Nastaveni.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tyrka {

namespace sys {
class Vlakna;
}

// A two-way binding a control attaches to: read the field, or store a new value.
template <class T>
struct Vazba {
  std::function<T()> ziskej;
  std::function<void(T)> nastav;
};

class NastaveniData final : public QObject {
  Q_OBJECT

 public:
  // What the summary-tool probe found.
  enum class StavClaude { nalezen, nenalezen, neprihlasen };

  // The summary subsystem as the model sees it, filled by the application's core: switching summaries
  // through the local tool (without one only "shrnutiPresClaude" is stored) and probing the tool (blocking,
  // run as a job of the model's own owner of background work; without one the state stays "Hledám…").
  struct Zavislosti {
    std::function<void(bool zapnuto)> prepinacClaude{};
    std::function<StavClaude(bool znovu)> sondaClaude{};
    // The neighbours the screens reach through the model; empty ones do nothing. After the dictation key or
    // mode changed (the engine is prepared again), after the cleaning switch changed (its new value).
    std::function<void()> poZmeneMotoru{};
    std::function<void(bool zapnuto)> poZmeneCisteni{};
    // The dictionary screen, the wizard, a cleanup run, the recordings folder, the login form, the sign-out.
    std::function<void()> otevriSlovnik{};
    std::function<void()> otevriPruvodce{};
    std::function<void()> uvolniMisto{};
    std::function<void()> otevriFinder{};
    std::function<void()> zmenKod{};
    std::function<void()> odhlas{};
    // Whose token says whether the user is signed in (asked at each nacti()).
    SluzbaTyrky sluzba{};
  };

  // Takes the dictation key and mode from the store; everything else keeps its initial value until
  // nacti() runs.
  NastaveniData();
  explicit NastaveniData(Zavislosti zavislosti, QObject* rodic = nullptr);
  // Stops a probe still running and waits for it.
  ~NastaveniData() override;
  NastaveniData(const NastaveniData&) = delete;
  NastaveniData& operator=(const NastaveniData&) = delete;

  // Loads every field from the store (and probes the summary tool when summaries are on).
  void nacti();
  // Asks the summary tool for its state when summaries are on; `znovu` ignores a cached answer.
  void zjistiClaude(bool znovu);

  // Bindings: each setter stores, updates the field, then runs its callback. They refer to this model
  // and must not outlive it.
  Vazba<DiktovaciKlavesa> bKlavesa();      // then poZmeneMotoru
  Vazba<PrepisDiktovani> bPrepis();        // then poZmeneMotoru
  Vazba<bool> bCisteni();                  // then poZmeneCisteni(value)
  Vazba<bool> bSamoZastavit();
  Vazba<bool> bUklid();
  Vazba<bool> bClaude();                   // then zjistiClaude(true)
  Vazba<bool> bOznameni(Oznameni druh);    // reads the stored switch for a kind not loaded yet

  // Fields.
  DiktovaciKlavesa klavesa() const { return klavesa_; }
  PrepisDiktovani prepis() const { return prepis_; }
  bool cisteni() const { return cisteni_; }
  bool samoZastavit() const { return samoZastavit_; }
  bool uklid() const { return uklid_; }
  bool claude() const { return claude_; }
  const std::optional<std::string>& claudeStav() const { return claudeStav_; }
  bool prihlaseno() const { return prihlaseno_; }
  bool uklidBezi() const { return uklidBezi_; }
  const std::optional<std::string>& uklidHlaska() const { return uklidHlaska_; }
  const std::map<Oznameni, bool>& oznameni() const { return oznameni_; }
  int zalozka() const { return zalozka_; }
  const std::optional<std::string>& email() const { return email_; }

  // Set by the application delegate around a cleanup started from the settings.
  void nastavUklidBezi(bool bezi);
  void nastavUklidHlasku(std::optional<std::string> hlaska);
  void nastavZalozku(int zalozka);
  // For pictures: the summary switch shown on with a tool state, without storing or probing anything.
  void nahledClaude(std::string stav);
  // The summary tool's state found elsewhere (the web library's settings).
  void nastavClaudeStav(std::optional<std::string> stav);

  // What the screens' buttons ask, passed on to the neighbours (nothing without one).
  void otevriSlovnik() const { zavolej(z_.otevriSlovnik); }
  void otevriPruvodce() const { zavolej(z_.otevriPruvodce); }
  void uvolniMisto() const { zavolej(z_.uvolniMisto); }
  void otevriFinder() const { zavolej(z_.otevriFinder); }
  void zmenKod() const { zavolej(z_.zmenKod); }
  void odhlas() const { zavolej(z_.odhlas); }

  // The texts of the summary-tool state.
  static constexpr const char* kHledam = "Hledám…";
  static const char* textStavuClaude(StavClaude stav);

 signals:
  // After any field changed.
  void zmeneno();

 private:
  static void zavolej(const std::function<void()>& f) {
    if (f) f();
  }

  Zavislosti z_;
  std::unique_ptr<sys::Vlakna> vlakna_;  // the summary-tool probes
  DiktovaciKlavesa klavesa_;
  PrepisDiktovani prepis_;
  bool cisteni_ = true;
  bool samoZastavit_ = true;
  bool uklid_ = true;
  bool claude_ = false;
  std::optional<std::string> claudeStav_;
  bool prihlaseno_ = false;
  bool uklidBezi_ = false;
  std::optional<std::string> uklidHlaska_;
  std::map<Oznameni, bool> oznameni_;
  int zalozka_ = 0;
  std::optional<std::string> email_;
};

}  // namespace tyrka
