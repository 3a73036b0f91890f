#include "app/Casovace.h"

#include <QTimer>

namespace tyrka {

CasovaceQt::CasovaceQt() = default;
CasovaceQt::~CasovaceQt() = default;

Casovace::Id CasovaceQt::jednou(std::chrono::milliseconds za, std::function<void()> prace) {
  return pridej(za, false, std::move(prace));
}

Casovace::Id CasovaceQt::opakovane(std::chrono::milliseconds kazdych, std::function<void()> prace) {
  return pridej(kazdych, true, std::move(prace));
}

Casovace::Id CasovaceQt::pridej(std::chrono::milliseconds interval, bool opakovat, std::function<void()> prace) {
  const Id id = dalsi_++;
  auto casovac = std::make_unique<QTimer>();
  casovac->setSingleShot(!opakovat);
  casovac->setTimerType(Qt::PreciseTimer);
  casovac->setInterval(interval);
  QObject::connect(casovac.get(), &QTimer::timeout, [this, id, opakovat, prace = std::move(prace)] {
    // A one-shot timer is forgotten before its work runs, so the work may start new timers freely; the
    // QTimer itself is deleted later, outside its own signal.
    if (!opakovat) {
      auto it = casovace_.find(id);
      if (it != casovace_.end()) {
        it->second.release()->deleteLater();
        casovace_.erase(it);
      }
    }
    prace();
  });
  casovac->start();
  casovace_.emplace(id, std::move(casovac));
  return id;
}

void CasovaceQt::zrus(Id id) {
  auto it = casovace_.find(id);
  if (it == casovace_.end()) return;
  it->second->stop();
  it->second.release()->deleteLater();
  casovace_.erase(it);
}

}  // namespace tyrka
