#pragma once
// What the player panes need of the main window's state: the player its keys drive (held weakly) and the
// full-window video (held strongly). The main window's state implements it; a pane outside the main window gets
// none and then offers no full-window button and registers nothing for the keys. Main thread only.

#include <memory>

namespace tyrka {

class ZvukPrehravac;

class HlavniStavPrehravace {
 public:
  virtual ~HlavniStavPrehravace() = default;
  // The player on screen that the window's keys drive; empty when none (or it has gone).
  virtual std::shared_ptr<ZvukPrehravac> prehravac() const = 0;
  virtual void nastavPrehravac(std::weak_ptr<ZvukPrehravac> prehravac) = 0;
  // Shows the player full-window (the same object: position, speed and playing state carry over).
  virtual void nastavCeleVideo(std::shared_ptr<ZvukPrehravac> prehravac) = 0;
};

}  // namespace tyrka
