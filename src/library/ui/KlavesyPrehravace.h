#pragma once
// Registers a pane's player with the main window's state while the pane is on screen, so the window's keys
// drive it: when the pane is shown it becomes the state's player; when it is hidden or destroyed the
// registration is cleared, but only while it still names this player (a pane shown in the meantime keeps its
// own). It handles no keys itself: the window's key handling drives the registered player.
//
//   new KlavesyPrehravace(pane, player, hlavni);   // a child of the pane; nothing happens without `hlavni`
//
// Main thread only.

#include <memory>

#include <QObject>

class QWidget;

namespace tyrka {

class HlavniStavPrehravace;
class OvladanyPrehravac;
class ZvukPrehravac;

class KlavesyPrehravace final : public QObject {
  Q_OBJECT

 public:
  KlavesyPrehravace(QWidget* pohled, std::shared_ptr<ZvukPrehravac> prehravac, HlavniStavPrehravace* hlavni);
  ~KlavesyPrehravace() override;

 protected:
  bool eventFilter(QObject* objekt, QEvent* udalost) override;

 private:
  void zrus();

  QWidget* pohled_;
  std::weak_ptr<ZvukPrehravac> prehravac_;
  HlavniStavPrehravace* hlavni_;
  const OvladanyPrehravac* identita_;  // compared only, never used
};

}  // namespace tyrka
