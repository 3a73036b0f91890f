#pragma once
// The first-run wizard's state: which of its seven steps shows, which permissions the desktop grants, the text
// of a test dictation, a one-second poll that notices a permission granted meanwhile and moves on by itself,
// the permission requests and the restart offered when the screen still cannot be read. The main window's
// state owns one for the life of the program and opens it (spust) or leaves it (zastav); the views draw it.
//
//   PruvodceData data({.opravneni = &probes, .nactiOrganizace = …, .restartuj = …,
//                      .zavri = [&] { stav.otevri(HlavniStav::Obrazovka::knihovna); }});
//   data.spust(std::nullopt);   // the first permission not granted, or the key step
//
// Main thread only. Delayed work (the poll, the advance 0.7 s after a grant, the restart offer) holds the
// object weakly: nothing runs once it is gone.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/Opravneni.h"
#include "platform/sys/Sbernice.h"

namespace tyrka {

namespace sys {
struct VysledekProcesu;
}

enum class PruvodceKrok { mikrofon = 0, zpristupneni, obrazovka, klavesa, organizace, konektor, hotovo };
inline constexpr int kPocetKrokuPruvodce = 7;

// The step of a stored number; nothing outside 0–6.
std::optional<PruvodceKrok> pruvodceKrokZ(std::int64_t cislo);

class PruvodceData final : public QObject {
  Q_OBJECT

 public:
  struct Zavislosti {
    // The permission probes; without them (and without `nahled`) nothing is granted.
    Opravneni* opravneni = nullptr;
    // Runs `prace` once, `za` from now, on the main thread (default: a Qt timer).
    std::function<void(std::chrono::milliseconds za, std::function<void()> prace)> pozdeji{};
    // Runs `prace` every `kazdych` until the returned function is called (default: a Qt timer).
    std::function<std::function<void()>(std::chrono::milliseconds kazdych, std::function<void()> prace)> opakuj{};
    // The bus the dictation posts "pruvodceDiktatHotov" on (nullptr: the program's).
    sys::Sbernice* sbernice = nullptr;
    // Reloads the user's organisations now: when the wizard starts (the organisation step shows a fresh list)
    // and after each choice of another organisation while it runs (the connector step shows that one's address).
    std::function<void()> nactiOrganizace{};
    // Starts a new instance of the program, which resumes the stored step, and ends this one; false when
    // it refused (a recording or dictation runs) or could not start one.
    std::function<bool()> restartuj{};
    // The self-tests' permission states: while set, the flags come from here (a missing step is false) and
    // no poll runs.
    std::optional<std::map<PruvodceKrok, bool>> nahled{};
    // Closes the wizard (the main window returns to the library); "Další" on the last step runs it.
    std::function<void()> zavri{};
  };

  // The notice a finished test dictation is posted with (its text as the data).
  static constexpr std::string_view diktatHotov = "pruvodceDiktatHotov";

  static constexpr std::chrono::milliseconds kPoll{1000};
  static constexpr std::chrono::milliseconds kPosun{700};
  static constexpr std::chrono::milliseconds kNabidkaRestartu{2000};
  // Shown when the desktop would not switch its accessibility service on.
  static constexpr std::string_view kZpristupneniNejde =
      "Zpřístupnění se nezapnulo: v tomto sezení neběží služba zpřístupnění (AT-SPI, balík at-spi2-core). "
      "Nainstaluj ji, přihlas se znovu a zkus to ještě jednou.";

  PruvodceData();
  explicit PruvodceData(Zavislosti zavislosti, QObject* rodic = nullptr);
  ~PruvodceData() override;
  PruvodceData(const PruvodceData&) = delete;
  PruvodceData& operator=(const PruvodceData&) = delete;

  PruvodceKrok krok() const { return krok_; }
  // True exactly while the key step of a started wizard shows: the dictation then posts its text instead of
  // typing it.
  bool zachytavaDiktat() const { return zachytavaDiktat_; }
  bool mikrofon() const { return stav_.mikrofon; }
  bool zpristupneni() const { return stav_.zpristupneni; }
  bool obrazovka() const { return stav_.obrazovka; }
  bool obrazovkaRestart() const { return obrazovkaRestart_; }
  const std::optional<std::string>& diktat() const { return diktat_; }
  // Why the last action of the page shown did not do what its button says (the page shows it under the
  // button); cleared when the step changes.
  const std::optional<std::string>& hlaska() const { return hlaska_; }
  void nastavHlasku(std::optional<std::string> text);

  // Starts (or restarts) the wizard at a step; none: the first permission not granted, or the key step.
  // Marks the wizard shown ("pruvodceUkazan").
  void spust(std::optional<PruvodceKrok> od);
  // The same from a stored number (outside 0–6: none).
  void spustOd(std::optional<std::int64_t> od);
  // Reads the permissions anew.
  void zjisti();
  // Whether a step is satisfied: a permission step by its flag; every other step never.
  bool splneno(PruvodceKrok k) const;
  void dalsi();
  void zpet();
  void povolMikrofon();
  void povolZpristupneni();
  void povolObrazovku();
  // Stores the step under "pruvodcePokracovat" and restarts the program; a refused or failed restart
  // removes it again.
  void restartuj();
  // Stops the poll and the dictation capture (another screen of the main window shows).
  void zastav();
  // Closes the wizard through its neighbour (the back arrow, the last step's button).
  void zavri();

  // Why the browser helper (xdg-open) did not take an address, as the page says it; nothing when it did or
  // was stopped by the program's shutdown. Any thread.
  static std::optional<std::string> procSeNeotevrelo(const sys::VysledekProcesu& v);

  // The self-tests' states.
  void nastavDiktat(std::optional<std::string> text);
  void nastavObrazovkaRestart(bool ano);

 signals:
  void zmeneno();

 private:
  void zjistiAPak(std::function<void(StavOpravneni pred)> potom);
  void prijmi(StavOpravneni s, const std::function<void(StavOpravneni pred)>& potom);
  void poll();
  void hlidejDiktat();
  void nastavKrok(PruvodceKrok k);
  void zastavPoll();

  Zavislosti z_;
  PruvodceKrok krok_ = PruvodceKrok::mikrofon;
  StavOpravneni stav_;
  bool obrazovkaRestart_ = false;
  bool zachytavaDiktat_ = false;
  std::optional<std::string> diktat_;
  std::optional<std::string> hlaska_;
  // The step is chosen by the first answer of the probes.
  bool hledatPrvni_ = false;
  std::function<void()> zrusPoll_;
  sys::Odber pozorovatel_;
  sys::Odber volbaOrganizace_;
  bool bezi_ = false;
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
};

}  // namespace tyrka
