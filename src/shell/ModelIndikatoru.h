#pragma once
// The bar's level indicator without its widget: the flags of its looks, its animation step and the shapes it
// draws. The widget only runs a timer, calls tik() and paints tvary(). Main thread only.
//
// Looks, first match wins:
//   cernobila and neither zpracovava nor diktovani   eleven cream bars of the smoothed spectrum (or five dots
//                                                     when paused); one step of smoothing per tick, and a
//                                                     redraw only when that step changed a value
//   zpracovava                                        three pulsing dots
//   otherwise                                         5 (11 when diktovani) level bars, red for a video
//                                                     (colour looks: the phase moves and the bar redraws on
//                                                     every tick)

#include "base/VlnaPlynule.h"
#include "shell/GeometrieListy.h"

#include <functional>
#include <vector>

namespace tyrka {

class ModelIndikatoru final {
 public:
  static constexpr int kPasem = 6;

  bool video = false;
  bool diktovani = false;
  bool zpracovava = false;
  bool vodorovne = false;
  bool pauza = false;
  // Current level 0…1 (colour looks). Returns 0 until the application installs its source.
  std::function<float()> uroven = [] { return 0.0f; };
  // Current band levels 0…1 (black-and-white look). Six zeros until the application installs its source
  // (the shared spectrum at the current time).
  std::function<std::vector<float>()> pasma = [] { return std::vector<float>(kPasem, 0.0f); };
  VlnaPlynule vlna{std::vector<float>(kPasem, 0.0f)};

  bool cernobila() const { return cernobila_; }
  // Switches the look; a change resets the smoothed values to zeros. Returns whether it changed (the widget
  // then stops its timer, because the timer's kind belongs to the look it was started for).
  bool nastavCernobilou(bool cernobila);

  // Seconds between ticks for a timer started now: 1/30 s for the spectrum, 0.05 s for the colour looks.
  double interval_s() const;
  // A timer starts: its ticks follow the look of this moment.
  void spust();
  // One timer tick; true when the indicator must be redrawn.
  bool tik();

  double faze() const { return faze_; }

  enum class Barva { bila, cervena, krem };
  struct Tvar {
    Obdelnik ramec;      // bottom-up, in the indicator's bounds
    double polomer = 0;  // corner radius
    double alfa = 1;
  };
  struct Kresba {
    Barva barva = Barva::bila;
    std::vector<Tvar> tvary;
  };
  // What to paint in bounds of this size now.
  Kresba kresba(Velikost meze) const;

 private:
  bool cernobila_ = false;
  bool casovacCernobily_ = false;
  double faze_ = 0;
};

}  // namespace tyrka
