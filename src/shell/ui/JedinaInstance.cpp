/*
 * Decides by a file lock whether this process is the first one for its folder, and lets a later
 * process wake the first through a local socket beside the lock. The constructor tries the lock
 * once and pockejNaZamek() can go on trying. After that naslouchej() serves only the first
 * instance and predejPrvni() only a later one. Without a folder or a lock that opens, the process
 * counts as first and runs unguarded.
 */
#include "shell/ui/JedinaInstance.h"

#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"
#include "platform/sys/ZamekAplikace.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <chrono>
#include <thread>

namespace tyrka {
namespace {
constexpr char kZprava[] = "ukaz\n";
}

JedinaInstance::JedinaInstance(std::string slozka, QObject* rodic) : QObject(rodic) {
  if (slozka.empty()) {
    try {
      slozka = sys::docasnaSlozka().string();
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("spuštění: dočasná složka chybí, běží bez hlídání druhého spuštění: ") + e.what());
      // soket_ is still empty here, so a later naslouchej() returns false instead of listening.
      prvni_ = true;
      return;
    }
  }
  soket_ = slozka + "/aplikace.soket";
  zamek_ = std::make_unique<sys::ZamekAplikace>(sys::souborZamkuAplikace(slozka));
  if (!zamek_->otevreny()) {
    zapisDoLogu("spuštění: zámek jedné instance nejde otevřít, běží bez něj");
    prvni_ = true;
    return;
  }
  // The lock lives as long as the process: the kernel drops it when we end, even after a crash.
  prvni_ = zamek_->zkus();
}

JedinaInstance::~JedinaInstance() {
  if (server_) server_->close();
}

bool JedinaInstance::pockejNaZamek(std::chrono::milliseconds limit) {
  if (prvni_ || !zamek_ || !zamek_->otevreny()) return prvni_;
  const auto konec = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tried before the clock is read, so a limit of zero still gets one attempt.
    if (zamek_->zkus()) return prvni_ = true;
    if (std::chrono::steady_clock::now() >= konec) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool JedinaInstance::naslouchej(std::function<void()> naPredani) {
  if (!prvni_ || soket_.empty()) return false;
  naPredani_ = std::move(naPredani);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a crashed first instance: we hold the lock, so nobody listens there.
  QLocalServer::removeServer(QString::fromStdString(soket_));
  if (!server_->listen(QString::fromStdString(soket_))) {
    zapisDoLogu("spuštění: soket jedné instance nejde otevřít: " + server_->errorString().toStdString());
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        // Bytes without a newline stay buffered, and the next readyRead asks again.
        if (!s->canReadLine()) return;
        s->readAll();
        zapisDoLogu("spuštění: druhé spuštění předalo řízení této instanci");
        if (naPredani_) naPredani_();
        s->disconnectFromServer();
      });
    }
  });
  return true;
}

bool JedinaInstance::predejPrvni() {
  if (prvni_ || soket_.empty()) return false;
  const auto konec = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  do {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(soket_));
    if (s.waitForConnected(500)) {
      // The size without the closing zero: five bytes, "ukaz" and the newline that the listener's
      // canReadLine() waits for.
      s.write(kZprava, sizeof kZprava - 1);
      const bool zapsano = s.waitForBytesWritten(1000);
      s.disconnectFromServer();
      if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(500);
      return zapsano;
    }
    // The first instance may hold the lock but not listen yet, so a failed connection is tried
    // again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < konec);
  return false;
}

}  // namespace tyrka
