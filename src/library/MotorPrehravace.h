#pragma once
// What the library's player needs of a media engine: one file played at a rate, its position and length, exact
// seeks and the replacement of the file being played. The widgets plug in Qt Multimedia (library/ui/MotorQt.h),
// the tests a fake. Main thread only: every member, and every callback the engine makes.

#include <filesystem>
#include <functional>
#include <optional>

namespace tyrka {

class MotorPrehravace {
 public:
  // What the engine tells its player; each runs on the main thread.
  struct Udalosti {
    std::function<void()> tik;                   // every 0.25 s for as long as the engine lives
    std::function<void(double delka_s)> delka;   // the length of the file just opened, once it is known
    std::function<void()> konec;                 // the file can no longer be played (gone, unreadable)
  };

  virtual ~MotorPrehravace() = default;

  // Set once by the player before anything plays.
  virtual void nastavUdalosti(Udalosti udalosti) = 0;

  // The position in seconds (may be not finite while nothing is loaded).
  virtual double cas_s() const = 0;
  // The current file's length when the engine knows it.
  virtual std::optional<double> delka_s() const = 0;
  // The playback rate: 0 while paused or stopped.
  virtual float rychlost() const = 0;

  // Starts playback at once at `rychlost` (or changes the rate while playing).
  virtual void hraj(float rychlost) = 0;
  virtual void pauza() = 0;
  // Seeks exactly (not to the nearest key frame); `hotovo` runs once the engine stands at the new time.
  virtual void skoc(double cas_s, std::function<void()> hotovo = {}) = 0;
  // Plays `soubor` from now on, paused at its start; `nahrano` runs once it can be sought and played (not at
  // all when it cannot be opened).
  virtual void nahrad(const std::filesystem::path& soubor, std::function<void()> nahrano) = 0;
};

}  // namespace tyrka
