#include "platform/sys/HlavniVlakno.h"

#include "platform/sys/Fronta.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tyrka::sys {
namespace {
Fronta& nahradni() {
  static Fronta f("cz.zubrovnik.tyrka.hlavni");
  return f;
}
}  // namespace

void naHlavnimVlakne(std::function<void()> prace) {
  if (auto* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(prace), Qt::QueuedConnection);
    return;
  }
  nahradni().async(std::move(prace));
}

void naHlavnimVlakneDokud(std::weak_ptr<void> zije, std::function<void()> prace) {
  naHlavnimVlakne([zije = std::move(zije), prace = std::move(prace)] {
    if (zije.lock()) prace();
  });
}

bool jsemNaHlavnimVlakne() {
  if (auto* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
  return nahradni().jsemNaFronte();
}

}  // namespace tyrka::sys
