#pragma once
// The bar's context menu as data: built anew from the state of the moment (recording, dictations, windows,
// displays, organisations, login) on every right click, so each title, check mark and list is current. The
// widget layer turns the items into a QMenu and a chosen item into one call of the application with the
// item's data. Plain functions; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Sluzba.h"
#include "recorder/RezimNahravani.h"

namespace tyrka {

class OrgVyber;
namespace capture {
struct InfoOkna;
}

// A window that a screen video can record.
struct OknoKNahrani {
  uint32_t id = 0;
  std::string nazev;  // owner, ": " and title, at most 70 characters and "…"
  std::vector<uint32_t> ikona{};  // the window's icon, 16 × 16 ARGB pixels (0xAARRGGBB, rows top down); empty: none
  bool operator==(const OknoKNahrani&) const = default;
};

struct PolozkaMenu {
  enum class Akce {
    zadna,           // shown disabled ("Zatím nic", "Žádné otevřené okno")
    podmenu,
    oddelovac,
    otevriHovory,
    otevriKnihovnu,
    kopirujDiktat,   // data: the text
    vyberOrg,        // data: the organisation's id
    nahrajOkno,      // data: the window id (0: the whole display)
    vyberObrazovku,  // data: the display's stable id
    prepniKameru,
    otevriNastaveni,
    aktualizujTed,
    prihlas,
    odhlas,
    ukoncit,
  };
  std::string titulek;
  Akce akce = Akce::zadna;
  std::variant<std::monostate, std::string, uint32_t> data;
  std::string tip;          // tooltip
  bool zaskrtnuto = false;
  std::string zkratka;      // "Ctrl+," (portable key sequence text) or empty
  std::vector<uint32_t> ikona;  // 16 × 16 ARGB pixels (as OknoKNahrani::ikona) or empty
  std::vector<PolozkaMenu> podmenu;
};

struct StavMenu {
  struct Organizace {
    std::string id, nazev;
  };
  struct Obrazovka {
    std::string uuid, nazev;
    uint32_t id = 0;
  };
  bool jenNahravani = false;                 // recording-only mode (only ever on with a login)
  std::vector<std::string> diktaty;          // newest first
  std::vector<Organizace> organizace;
  std::optional<std::string> aktivniOrg;
  std::optional<RezimNahravani> rezim;       // nothing when idle
  uint32_t jenOkno = 0;                      // the recorded window of a running video (0: the whole display)
  std::vector<OknoKNahrani> okna;
  std::vector<Obrazovka> obrazovky;
  uint32_t obrazovkaVidea = 0;               // the display number screen videos record
  bool kameraVidea = false;
  int64_t verze = 0;
  bool prihlasen = false;                    // a login token is stored
};

// The menu, top level first.
std::vector<PolozkaMenu> sestavMenu(const StavMenu& stav);

// The bar's menu as the running program serves it: the state of the moment read from the wings, and a chosen
// item's action handed to the wing that owns it. Main thread.
class KontextoveMenu final {
 public:
  struct Zavislosti {
    OrgVyber* organizace = nullptr;                        // the account wing's organisations (outlives this)
    std::function<std::optional<RezimNahravani>()> rezim;  // the recording wing: the running mode
    std::function<uint32_t()> jenOkno;                     // and a video's recorded window
    std::function<void()> otevriHovory;
    std::function<void()> otevriKnihovnu;
    std::function<void()> otevriNastaveni;
    std::function<void(const std::string&)> doSchranky;
    std::function<void(uint32_t okno)> nahrajOkno;
    std::function<void()> prepniKameru;
    std::function<void()> aktualizujTed;
    std::function<void()> prihlas;
    std::function<void()> odhlas;
    std::function<void()> ukoncit;
    SluzbaTyrky sluzba;  // signed in or not (the login and sign-out items)
  };

  explicit KontextoveMenu(Zavislosti z) : z_(std::move(z)) {}

  // The menu's state now (a stale organisation list reloads in the background: the next menu shows it).
  StavMenu stav();
  // A chosen item.
  void proved(const PolozkaMenu& polozka);

 private:
  Zavislosti z_;
};

// The windows worth recording, in the window list's front-to-back order: ordinary on-screen windows of
// other processes, at least 200 × 150.
std::vector<OknoKNahrani> oknaKNahrani(const std::vector<capture::InfoOkna>& okna, int32_t vlastniPid);

// The same over the X server's window list now, each with its icon; empty without a display. Main thread; a few
// round trips per window.
std::vector<OknoKNahrani> oknaKNahrani();

// The text cut to `nejvic` user-perceived characters, "…" appended when it was longer.
std::string zkratText(const std::string& text, int nejvic);

}  // namespace tyrka
