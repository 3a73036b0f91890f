#pragma once
// The floating bar: its panel, the bar view, the seven buttons, the level indicator and the hover bubble, laid out
// for what the application is doing, collapsed and expanded as the pointer comes and goes, docked to the nearest
// screen edge after a drag. The application creates one for the life of the process, installs the buttons'
// actions and hover callbacks, tells it the state through `stav`, and calls aktualizujVelikost() after every
// change of state and hlidejMys() from its 0.06 s poll. Main thread only.
//
//   Lista lista({.stav = [&] { return stavListy(); }, .delkaNahravani_s = [&] { return nahravac.delka(); }});
//   lista.schuzka.akce = [&] { prepni(Rezim::schuzka); };
//   lista.indikator.model().uroven = [&] { return aktualniUroven(); };
//   lista.indikator.model().pasma = [] { return pasmaSdilenehoSpektraTed(); };  // six levels 0…1
//   if (!lista.obnovRamec()) lista.umistiPoprve();
//   lista.panel.show();
//   lista.nastavSbaleni(true, false, false);
//   lista.pritahniKHrane();

#include "shell/GeometrieListy.h"
#include "shell/ui/Bublina.h"
#include "shell/ui/Indikator.h"
#include "shell/ui/Tlacitko.h"
#include "shell/ui/Tyrka.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QPropertyAnimation;

namespace tyrka {

// The bar's window: a floating panel that never takes the focus, filled by the bar view.
class Panel final : public QWidget {
  Q_OBJECT

 public:
  Panel();
  Tyrka& tyrka() { return *tyrka_; }
  // Draws the bar opaque and cuts the window to its outline (no compositing manager), or translucent and whole.
  void nastavNepruhledny(bool ano);
  bool nepruhledny() const { return nepruhledny_; }
  // Cuts the window to the bar's outline again after a change of look or size (opaque only).
  void obnovTvar();

  // Called when the window is shown and after every move or resize.
  std::function<void()> poZmeneRamce;

 protected:
  void resizeEvent(QResizeEvent* udalost) override;
  void moveEvent(QMoveEvent* udalost) override;
  void showEvent(QShowEvent* udalost) override;

 private:
  Tyrka* tyrka_;
  bool nepruhledny_ = false;
};

class Lista final : public QObject {
  Q_OBJECT

 public:
  struct Zavislosti {
    // What the application is doing now. Default: idle.
    std::function<StavListy()> stav;
    // Whole seconds recorded so far (the bar grows out of a dot while a recording is at most 1 s old).
    std::function<double()> delkaNahravani_s;
    // Stores a new edge (the setting "hrana"). Default: the settings store.
    std::function<void(Hrana)> ulozHranu;
    // Reads and stores the window's frame (the setting "NSWindow Frame ZRMTyrka"). Default: the settings store.
    std::function<std::optional<std::string>()> nactiRamec;
    std::function<void(const std::string&)> ulozRamec;
  };

  explicit Lista(Zavislosti zavislosti, Hrana hrana = Hrana::vlevo);
  ~Lista() override;

  Panel panel;
  Tlacitko& diktovat;
  Tlacitko& schuzka;
  Tlacitko& video;
  Tlacitko& stopka;
  Tlacitko& pauzaTl;
  Tlacitko& zrusitTl;
  Tlacitko& potvrditTl;
  Indikator& indikator;
  Bublina bublina;
  Tyrka& tyrka() { return panel.tyrka(); }
  // The three main buttons in bar order.
  std::array<Tlacitko*, 3> tlacitka() { return {&diktovat, &schuzka, &video}; }

  Hrana hrana() const { return hrana_; }
  // Stores the edge (and the setting).
  void nastavHranu(Hrana h);

  // Keep the bar expanded because a meeting was just detected (cleared when the pointer leaves the bar).
  bool drzetKvuliSchuzce = false;
  bool mysNad() const { return mysNad_; }
  bool animaceTecky() const { return animaceTecky_; }
  bool sbaleniCeka() const { return sbalitPozdeji_.isActive(); }

  // Lays the bar out collapsed or expanded for the current state; `animovat` animates the change; `vynutit` lays
  // out even when the size would not change.
  void nastavSbaleni(bool sbalit, bool animovat, bool vynutit);
  // Collapsed or expanded after a change of state: expanded at once while anything keeps it so, else collapsed
  // 0.12 s later unless something changes meanwhile.
  void aktualizujVelikost();
  // The hover poll with the pointer's position (global Qt coordinates). Besides expanding and collapsing, it
  // makes the button really under the pointer the hovered one (a layout that moved the buttons under a resting
  // pointer leaves Qt believing the old one is).
  void hlidejMys(QPoint mys);
  // Docks the bar to the edge nearest its centre and remembers it.
  void pritahniKHrane();
  // Puts the window where its saved frame says; false (and nothing moved) without a usable saved frame. While the
  // window is shown, its frame is saved 0.3 s after it last moved or changed size.
  bool obnovRamec();
  // The first placement without a saved frame: on the bottom edge, centred, 8 pt up.
  void umistiPoprve();
  // Stores the window's frame now (a pending delayed save is dropped).
  void ulozRamec();

  // The hover bubble for a bar button, or hidden when that button's bubble is the one shown. `cas`, when present, follows the title in red (the recorded
  // time); `druha`, when present (also empty), follows in bold; `organizace` follows small and dim.
  void bublinu(bool ukaz, const Tlacitko& tlacitko, const QString& titulek, const std::optional<QString>& druha = {},
               const std::optional<QString>& cas = {}, const std::optional<QString>& organizace = {});

 private:
  StavListy stav() const;
  void opravNajeti(QPoint mys);
  void animuj(const QRect& cil, int trvani_ms, QEasingCurve krivka);

  Zavislosti z_;
  Hrana hrana_;
  bool mysNad_ = false;
  bool animaceTecky_ = false;
  QTimer sbalitPozdeji_;
  QTimer ulozitRamec_;
  QPointer<QPropertyAnimation> animace_;
  const Tlacitko* majitelBubliny_ = nullptr;  // the button whose bubble was shown last
};

}  // namespace tyrka
