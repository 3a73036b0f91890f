#pragma once
// One bar application per user: the first start holds a lock and listens on a local socket in the
// user's private temporary folder; a later start finds the lock taken, tells the first one through the
// socket and ends. Main thread only; needs the Qt application object.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace tyrka::sys {
class ZamekAplikace;
}

namespace tyrka {

class JedinaInstance final : public QObject {
  Q_OBJECT

 public:
  // Takes the per-user lock when it is free. `slozka` is where the lock and the socket live (the
  // per-user temporary folder when empty).
  explicit JedinaInstance(std::string slozka = {}, QObject* rodic = nullptr);
  ~JedinaInstance() override;
  JedinaInstance(const JedinaInstance&) = delete;
  JedinaInstance& operator=(const JedinaInstance&) = delete;

  // True when this process holds the lock (it is the one instance).
  bool jsemPrvni() const { return prvni_; }

  // A fresh instance started in place of a hung one: waits until the old one has ended and its lock is
  // free, at most `limit`; true when this process now holds the lock. Blocks.
  bool pockejNaZamek(std::chrono::milliseconds limit);

  // First instance: starts listening; `naPredani` runs on the main thread each time a later start hands
  // over. Returns false (and logs) when the socket cannot be opened; the lock is still held.
  bool naslouchej(std::function<void()> naPredani);

  // Later instance: tells the first one and returns whether it was reached (waits at most ~2 s, for a
  // first instance that is still starting).
  bool predejPrvni();

 private:
  std::string soket_;
  std::unique_ptr<sys::ZamekAplikace> zamek_;
  bool prvni_ = false;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> naPredani_;
};

}  // namespace tyrka
