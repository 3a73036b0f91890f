#pragma once
// The main window "Uxo Týrka" and its controller. The window is built on the first show (920 × 600 at first, at
// least 720 × 480, its size and place kept in the settings under "ZRMKnihovna"), is only hidden when closed (full
// screen is left first) and shown again later. Showing raises and activates it; a window manager that refuses the
// focus gets the urgency hint. One event filter turns the window's keys into HlavniStav::klavesa (Space plays or
// pauses the shown player, the side arrows seek, Escape closes the full-window video or goes back a screen);
// Ctrl+, opens the settings. Recording-only mode closes the window while it shows the library.
//
//   HlavniOkno okno(stav, obrazovky);   // the application keeps one for the life of the process
//   okno.ukaz(std::nullopt, slozkaSchuzky);
//
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

#include "main-window/HlavniStav.h"
#include "main-window/ui/ObrazovkyOkna.h"
#include "ui-kit/Styl.h"

class QKeyEvent;
class QMenuBar;
class QShortcut;
class QWidget;

namespace tyrka {

class HlavniView;

class HlavniOkno final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSirka = 920;
  static constexpr int kVyska = 600;
  static constexpr int kNejmensiSirka = 720;
  static constexpr int kNejmensiVyska = 480;

  HlavniOkno(HlavniStav& stav, ObrazovkyOkna obrazovky, QObject* rodic = nullptr);
  ~HlavniOkno() override;
  HlavniOkno(const HlavniOkno&) = delete;
  HlavniOkno& operator=(const HlavniOkno&) = delete;

  // Shows the window (built on the first call), optionally on a screen and with a recording selected; in
  // recording-only mode a request for the library or a recording shows nothing (HlavniStav::ukaz).
  void ukaz(std::optional<HlavniStav::Obrazovka> obrazovka = std::nullopt,
            std::optional<std::filesystem::path> vyber = std::nullopt);
  // Hides the window as its close button does.
  void zavri();

  // The program's main menu, carried by the window above its content (its keys act while the window is in
  // front). Before it is given, the window has only its own settings key (Ctrl+,).
  void nastavMenu(std::unique_ptr<QMenuBar> menu);
  QMenuBar* menu() const { return menu_.get() ? menu_.get() : menuVOkne_; }

  // Shows the window's content in an appearance: a change rebuilds it over the same state (screen, selection,
  // the library's page), in the new colours.
  void nastavVzhled(Vzhled v);
  Vzhled vzhled() const { return vzhled_; }

  // The window, nullptr before the first show.
  QWidget* okno() const;
  HlavniView* pohled() const { return pohled_; }
  bool viditelne() const;

  // Gives a window the main window's title, minimum size and content (a HlavniView over the state, in the
  // appearance); the window's size and place are the caller's. The self-tests use it for off-screen windows.
  static HlavniView* priprav(QWidget& okno, HlavniStav& stav, ObrazovkyOkna obrazovky, Vzhled v);

  // What the window does with a key pressed in it (its focus widget first): true when used. Tests call it.
  bool klavesa(const QKeyEvent& udalost);

 protected:
  bool eventFilter(QObject* objekt, QEvent* udalost) override;

 private:
  class Okno;
  void postav();
  void ulozRamec();
  void priZavreni();

  HlavniStav& stav_;
  ObrazovkyOkna obrazovky_;
  Okno* okno_ = nullptr;
  HlavniView* pohled_ = nullptr;
  QTimer ukladani_;
  Vzhled vzhled_;
  std::unique_ptr<QMenuBar> menu_;    // given before the window exists
  QMenuBar* menuVOkne_ = nullptr;     // owned by the window
  QShortcut* klavesaNastaveni_ = nullptr;
  void vlozMenu();
};

// Renders the main window over `stav` in an appearance into a PNG of 1840 × 1200 pixels (920 × 600 at 2×): an
// off-screen window is shown, the event loop runs for `cekej_s` seconds and then, when `dokud` is given, until it
// holds (at most 40 s, then 1 s more). Returns "OK " or "CHYBA " followed by the path. Main thread only; blocks
// while the event loop runs, so timers and queued work go on.
std::string vyfotHlavniOkno(HlavniStav& stav, const ObrazovkyOkna& obrazovky, Vzhled v,
                            const std::filesystem::path& cesta, double cekej_s,
                            const std::function<bool()>& dokud = {});

}  // namespace tyrka
