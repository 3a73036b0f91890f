#pragma once
// The library wing: the main window's state (screens, login form, players, the native library's data), the
// web library's view of the local recordings, its settings model and bridge neighbours, the waveform queue
// and the players' neighbours, and the corrections dictionary. What it needs of the other wings comes
// through `Zavislosti`. Main thread only, except where a member says otherwise.
//
//   KridloKnihovny knihovna({.ulohy = &ulohy, .zobrazeni = …, .cisteni = &fronta, …});
//   knihovna.ukazOkno(HlavniStav::Obrazovka::knihovna);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Sluzba.h"
#include "library/Vlna.h"
#include "library/ZvukPrehravac.h"
#include "main-window/HlavniStav.h"
#include "platform/sys/HlavniVlakno.h"
#include "web-library/MostKnihovny.h"

namespace tyrka {

class CisteniFronta;
class FrontaVln;
class MistniNahravky;
class NastaveniData;
class NastaveniWebKnihovny;
class Sdileni;
class SlovnikData;
class ZastaveniPrace;
class Zobrazeni;
namespace sys {
class Vlakna;
}

class KridloKnihovny final {
 public:
  using Cesta = std::filesystem::path;

  struct Zavislosti {
    sys::Vlakna* ulohy = nullptr;   // the core's owner of background work
    // The screen, from the launch on (nullptr before).
    std::function<Zobrazeni*()> zobrazeni;
    // The recording wing's cleaning queue and share links (the library shows their progress); both outlive
    // this wing.
    const CisteniFronta* cisteni = nullptr;
    Sdileni* sdileni = nullptr;
    // The recording wing: the uploads' and videos' catch-up.
    std::function<void()> dohon;
    // The account wing: its settings model (outlives this wing), the wizard, a fresh sign-in, the
    // organisations after a sign-in, the active organisation, a recording moved to another organisation, the
    // sign-out.
    NastaveniData* nastaveni = nullptr;
    std::function<void(std::optional<int> od)> spustPruvodce;
    std::function<void()> zastavPruvodce;
    std::function<void(std::function<void()> hotovo)> novePrihlaseni;
    std::function<void()> poPrihlaseni;
    std::function<void(const std::string& id)> zmenOrg;
    std::function<void(const std::string& klic, const std::string& org,
                       std::function<void(const std::optional<std::string>&)> hotovo)>
        presun;
    std::function<void()> odhlas;
    // The update wing: the user's check; the sentence comes back on the main thread.
    std::function<void(std::function<void(const std::string&)>)> aktualizuj;
    // The service the wing's components talk to (composed once by the core).
    SluzbaTyrky sluzba;
  };

  explicit KridloKnihovny(Zavislosti z);
  ~KridloKnihovny();
  KridloKnihovny(const KridloKnihovny&) = delete;
  KridloKnihovny& operator=(const KridloKnihovny&) = delete;

  // Its owners of threads (the library scan, the waveform workers), for the shutdown.
  void pridejVlastniky(ZastaveniPrace& konec);

  // The main window's state, made on first use with its neighbours; the window itself is the screen's.
  HlavniStav& hlavniStav();
  // The corrections dictionary's screen state, made on first use.
  SlovnikData& slovnik();
  // The web library page's view of the local recordings, made on first use.
  MistniNahravky& mistniNahravky();
  // The web library bridge's neighbours this wing serves (the screen adds the desktop's: the file browser and
  // the clipboard). Valid while the wing lives.
  MostKnihovny::Sousede sousedeMostu();
  // The neighbours of the library's players: the waveform queue and a screen video's levelled sound.
  OkoliPrehravace okoliPrehravace();
  // The waveform of a recording, computed or read from its cache on the waveform workers; `hotovo` runs on the
  // main thread with the waveform or none, never once the work has stopped.
  void vlna(const Cesta& audio, bool video, std::function<void(std::optional<Vlna>)> hotovo);

  // The main window on a screen (none: as it is) with a recording selected; nothing before the launch built
  // the screen.
  void ukazOkno(std::optional<HlavniStav::Obrazovka> obrazovka, std::optional<Cesta> vyber = std::nullopt);
  // The main window with the login form (the first-run offer, the menu's sign-in item).
  void nabidniPrihlaseni();
  // The main menu's "Nastavení…".
  void otevriNastaveni() { ukazOkno(HlavniStav::Obrazovka::nastaveni); }
  // A second start of the program: the main window, unless recording-only mode is on.
  void znovuOtevreno();
  // The recordings folder, created when missing, in the file browser.
  void otevriNahravky();
  // Recording-only mode's calls window.
  void otevriHovory();

 private:
  Zavislosti z_;
  std::unique_ptr<FrontaVln> vlny_;
  std::unique_ptr<SlovnikData> slovnik_;
  std::unique_ptr<HlavniStav> hlavni_;
  std::unique_ptr<MistniNahravky> mistni_;
  std::unique_ptr<NastaveniWebKnihovny> nastaveniWebu_;
  sys::Zije zije_ = sys::novaZivost();
};

}  // namespace tyrka
