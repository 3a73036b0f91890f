/*
 * Listens to application-wide events for a theme or palette change, waits for the event loop to
 * come round, then reads the appearance and emits zmenen if it differs from the stored one. The
 * constructor reads the first value without emitting, so a listener takes the starting state from
 * vzhled().
 */
#include "shell/ui/SledovaniVzhledu.h"

#include "ui-kit/StylKit.h"

#include <QCoreApplication>
#include <QEvent>

namespace tyrka {

SledovaniVzhledu::SledovaniVzhledu(std::function<Vzhled()> zjisti, QObject* rodic)
    : QObject(rodic), zjisti_(zjisti ? std::move(zjisti) : std::function<Vzhled()>(vzhledPlochy)), vzhled_(zjisti_()) {
  overit_.setSingleShot(true);
  // Starting a running timer restarts it, so a burst of events ends in a single over().
  overit_.setInterval(0);
  connect(&overit_, &QTimer::timeout, this, [this] { over(); });
  if (auto* aplikace = QCoreApplication::instance()) aplikace->installEventFilter(this);
}

SledovaniVzhledu::~SledovaniVzhledu() {
  if (auto* aplikace = QCoreApplication::instance()) aplikace->removeEventFilter(this);
}

bool SledovaniVzhledu::eventFilter(QObject*, QEvent* udalost) {
  // One change reaches every window and widget: the appearance is read once, after they all had it.
  if (udalost->type() == QEvent::ThemeChange || udalost->type() == QEvent::ApplicationPaletteChange)
    overit_.start();
  return false;
}

void SledovaniVzhledu::over() {
  const Vzhled v = zjisti_();
  if (v == vzhled_) return;
  // Stored before the signal, so a slot that calls vzhled() gets the new value.
  vzhled_ = v;
  emit zmenen(v);
}

}  // namespace tyrka
