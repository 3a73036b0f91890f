#include "speech/Pozdeji.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace tyrka {

void pozdejiNaHlavnim(double sekund, std::function<void()> prace) {
  QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(sekund * 1000.0)), QCoreApplication::instance(),
                     std::move(prace));
}

}  // namespace tyrka
