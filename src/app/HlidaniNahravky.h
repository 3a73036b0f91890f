#pragma once
// The recording-health watch. Its rules are kept apart from the recorder so that a test can step through
// them with made-up times: the one silence or weak-microphone notice a recording gets, the reconnect
// schedule for computer sound gone to pure zeros, and the report of a video file that stopped growing.
// Times are seconds on any one clock. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Casovace.h"
#include "app/PanelZprav.h"
#include "recorder/RezimNahravani.h"

namespace tyrka {

// A recording (known by its start time) gets at most one silence or weak-microphone notice.
class JednoUpozorneni {
 public:
  // True the first time for a recording start, false after that until another start.
  bool jesteNeupozorneno(double startNahravky);

 private:
  std::optional<double> upozornenoProNahravku_;
};

// When to reconnect computer sound that has been silent: after 30 s of silence, then with waits doubling up
// to 300 s (30, 90, 210, 450, 750, 1050 … s); sound heard again starts the schedule over.
class HlidacNapojeni {
 public:
  // ticho: seconds since the last computer-sound buffer that was not silence; odHlasu: seconds since the
  // user's own voice. True: reconnect now (then call poNapojeni with the same ticho, whatever the outcome).
  bool napojit(double ticho, double odHlasu);
  void poNapojeni(double ticho);

  double po() const { return po_; }
  double cekani() const { return cekani_; }

 private:
  double po_ = 30;
  double cekani_ = 30;
};

// A screen video's file that keeps one size for more than 45 s is reported once per size.
class HlidacRustuVidea {
 public:
  explicit HlidacRustuVidea(double ted) : od_(ted) {}
  // One tick; the seconds the size has stood still when this is the report, else nothing.
  std::optional<double> tik(bool nahravaVideo, bool pozastaveno, int64_t velikost, double ted);

 private:
  int64_t velikost_ = 0;
  double od_;
  bool varovano_ = false;
};


// The five monitors of a running recording, run once a second inside the meeting-detection tick, in this
// order: a screen video without the user's voice, a weak microphone, a call whose far side is not heard,
// computer sound gone to pure zeros, a video file that stopped growing. Each repairs what it can (rescue
// the microphone, reconnect the capture stream, stop the recording when that fails) and says so in a short
// notice beside the bar. Everything it reads and does goes through `Okoli`, so a test drives it with a fake
// recorder and a fake clock. Main thread only; the repairs run off it and report back on it.
class HlidaniNahravky final {
 public:
  struct Okoli {
    // ---- the recorder's state (times: seconds since 1970 on the wall clock) ----
    std::function<std::optional<RezimNahravani>()> rezim;  // nothing when idle
    std::function<bool()> pozastaveno;
    std::function<double()> start;             // the running recording's start
    std::function<double()> signalMikrofonu;   // last microphone block that was not digital silence
    std::function<double()> signalSystemu;     // the same for the computer's sound
    std::function<int()> obnovy;               // reconnections made in this recording
    std::function<int64_t()> velikostVidea;    // bytes of the video file being written
    std::function<bool(double ted)> slabyMikrofon;  // the weak-microphone watch fires (asked under its lock)
    std::function<double()> posledniHlas;      // the user's last voice (read under the watch's lock)
    std::function<bool()> chybiDruhaStrana;
    // ---- the recorder's repairs: each returns at once and calls `hotovo` on the main thread ----
    std::function<void(std::function<void(bool prepnuto, bool zesileno)> hotovo)> zachranMikrofon;
    std::function<void(std::function<void(bool napojeno)> hotovo)> obnov;
    std::function<void(std::function<void(bool ulozeno)> hotovo)> zastav;
    std::function<void(const std::string& text)> pryc;  // the recording ended for good (may stay empty)
    // ---- the application ----
    std::function<std::optional<std::string>()> hovorovaAplikace;  // the call application holding the microphone
    std::function<bool()> zastavitPozdeji;                         // a stop countdown is pending
    std::function<bool(const std::string& klic)> zapnuto;          // a setting on (on when never set)
    std::function<double()> ted;
  };

  static constexpr int kNejvicObnov = 14;  // no reconnection once a recording counts more
  static inline const std::string kTichoVidea =
      "Mikrofon nic nenahrává, video je bez tvého hlasu. Zkontroluj vstup v nastavení zvuku.";
  static inline const std::string kSlabyPrepnuto =
      "Tvůj hlas se nenahrává, mikrofon skoro nic neslyší. Přepnul jsem na vestavěný mikrofon počítače.";
  static inline const std::string kSlabyZesileno =
      "Tvůj hlas se nenahrává, mikrofon skoro nic neslyší. Zvýšil jsem mu citlivost, mluv blíž k počítači.";
  static inline const std::string kSlaby =
      "Tvůj hlas se nenahrává, mikrofon skoro nic neslyší. Zkontroluj vstup v nastavení zvuku.";
  static inline const std::string kDruhaStrana =
      "Druhá strana hovoru se nenahrává. Pusť zvuk hovoru do počítače (ne do sluchátek u telefonu).";
  static inline const std::string kVideoNeroste =
      "Video se přestalo zapisovat! Zkouším to znovu napojit. Když bublina nezmizí, zastav a spusť nahrávání znovu.";
  static inline const std::string kZvukVypadl = "Zvuk z počítače vypadl a nahrávání se nepodařilo znovu napojit.";
  static inline const std::string kUlozeno = "\n\nCo se stihlo nahrát, je uložené.";

  HlidaniNahravky(Okoli okoli, PanelZprav& panel, Casovace& casovace);
  ~HlidaniNahravky();
  HlidaniNahravky(const HlidaniNahravky&) = delete;
  HlidaniNahravky& operator=(const HlidaniNahravky&) = delete;

  // The five monitors in their order.
  void tik();
  void hlidejTichoVidea();
  void hlidejSlabyMikrofon();
  void hlidejDruhouStranu();
  void hlidejZvukPocitace();
  void hlidejRustVidea();

  // A reconnection started by a monitor runs.
  bool systemObnovuje() const { return systemObnovuje_; }
  const HlidacNapojeni& napojeni() const { return napojeni_; }

 private:
  bool jesteNeupozorneno();
  // A text-only notice beside the bar, hidden after `na_s` unless a stop countdown is pending by then.
  void oznam(const std::string& text, int na_s);
  bool zije() const;

  Okoli o_;
  PanelZprav& panel_;
  Casovace& casovace_;
  JednoUpozorneni upozorneni_;
  HlidacNapojeni napojeni_;
  HlidacRustuVidea rust_;
  bool systemObnovuje_ = false;
  // Lets timers and the repairs' answers find out that the monitors are gone.
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
};

}  // namespace tyrka
