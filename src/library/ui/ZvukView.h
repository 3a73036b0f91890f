#pragma once
// The meeting pane: the control strip alone for a player of the meeting's audio file, with the cleaning badge,
// without a full-window button. Its waveform loads when the pane first shows and again whenever the audio file's
// modification time changes (a rewritten file redraws it). With the main window's state the window's keys drive
// its player while it is on screen.
//
//   auto* pane = new ZvukView(okoli, QUrl::fromLocalFile(audio), VlnaVypocet::zmena({audio}), nahravka.cisteni,
//                             hlavniStav);                       // hlavniStav may be nullptr
//   pane->nastavZmenu(VlnaVypocet::zmena({audio}));             // after each rescan
//
// Make a new pane for another recording (the player lives as long as the pane). Main thread only.

#include <memory>
#include <optional>

#include <QUrl>
#include <QWidget>

#include "base/StavCisteni.h"
#include "library/ZvukPrehravac.h"
#include "ui-kit/Styl.h"

namespace tyrka {

class HlavniStavPrehravace;
class OvladaniPrehravace;

class ZvukView final : public QWidget {
  Q_OBJECT

 public:
  ZvukView(const OkoliPrehravace& okoli, const QUrl& url, double zmena, std::optional<StavCisteni> cisteni,
           HlavniStavPrehravace* hlavni = nullptr, QWidget* rodic = nullptr);
  ~ZvukView() override;

  // The audio file's modification time (seconds since 1970): a different one loads the waveform again.
  void nastavZmenu(double zmena);
  void nastavCisteni(std::optional<StavCisteni> cisteni);
  void nastavVzhled(Vzhled v);

  const std::shared_ptr<ZvukPrehravac>& prehravac() const { return p_; }
  OvladaniPrehravace* ovladani() const { return ovladani_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::shared_ptr<ZvukPrehravac> p_;
  OvladaniPrehravace* ovladani_;
  double zmena_;
  bool ukazano_ = false;
};

}  // namespace tyrka
