#pragma once
// The screen-video pane: the picture (340 pt high, rounded corners; a click toggles playback) above the control
// strip, 10 pt apart. When the pane first shows, its waveform loads and the video switches to its levelled audio
// side file when that is ready; a side file that comes into being or changes later (nastavZvuk) switches again at
// the same position and reloads the waveform. With the main window's state the strip offers the full-window
// button and the window's keys drive the player while the pane is on screen; without it neither.
//
//   auto* pane = new VideoView(okoli, QUrl::fromLocalFile(film), ZvukVidea::hotovy(film), nahravka.cisteni,
//                              hlavniStav);                      // hlavniStav may be nullptr
//   pane->nastavZvuk(ZvukVidea::hotovy(film));                  // after each rescan
//
// `url` may also be the address of a video known only by its share link (no waveform, no sound switch). Make a
// new pane for another recording (the player lives as long as the pane, or the full-window video). Main thread.

#include <filesystem>
#include <memory>
#include <optional>

#include <QUrl>
#include <QWidget>

#include "base/StavCisteni.h"
#include "library/ZvukPrehravac.h"
#include "ui-kit/Styl.h"

namespace tyrka {

class HlavniStavPrehravace;
class ObrazVidea;
class OvladaniPrehravace;

class VideoView final : public QWidget {
  Q_OBJECT

 public:
  VideoView(const OkoliPrehravace& okoli, const QUrl& url, std::optional<std::filesystem::path> zvuk,
            std::optional<StavCisteni> cisteni, HlavniStavPrehravace* hlavni = nullptr, QWidget* rodic = nullptr);
  ~VideoView() override;

  // The video's levelled audio side file now (none while it is not ready).
  void nastavZvuk(std::optional<std::filesystem::path> zvuk);
  void nastavCisteni(std::optional<StavCisteni> cisteni);
  void nastavVzhled(Vzhled v);

  const std::shared_ptr<ZvukPrehravac>& prehravac() const { return p_; }
  ObrazVidea* obraz() const { return obraz_; }
  OvladaniPrehravace* ovladani() const { return ovladani_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  static std::optional<double> klicVlny(const std::optional<std::filesystem::path>& zvuk);

  std::shared_ptr<ZvukPrehravac> p_;
  HlavniStavPrehravace* hlavni_;
  ObrazVidea* obraz_;
  OvladaniPrehravace* ovladani_;
  std::optional<std::filesystem::path> zvuk_;
  std::optional<double> klicVlny_;
  bool ukazano_ = false;
};

}  // namespace tyrka
