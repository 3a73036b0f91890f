#pragma once
// The application's dictation objects, made once by the core and kept for the life of the process: the
// engine choice (Prepisovac, shared with the live transcript, the live cleaning's block transcript and the
// uploader), the take (Diktovac), the hot key (Klavesa) and the flow (Diktovani), wired to each other and to
// the recorder's microphone rules. The core plugs in the screen's parts of the flow (alerts, the bubble, the
// bar, pasting). Main thread only, except where a member says otherwise.

#include "base/Sluzba.h"
#include "speech/Diktovac.h"
#include "speech/Diktovani.h"
#include "speech/Klavesa.h"
#include "speech/Prepisovac.h"

#include <atomic>
#include <memory>

namespace tyrka {

class SherpaDiktat;
class ZastaveniPrace;
class VyberKanalu;
namespace sys {
class Vlakna;
}

class DiktatJadra final {
 public:
  // `okoli`: the flow's neighbours from the core (alerts, bubble, bar, pasting, recorder state); the capture,
  // the engine and the engine's transcription are filled in here. `ulohy` runs the engine's preparation.
  // `sluzba`: the service of the server transcription.
  DiktatJadra(Diktovani::Zavislosti okoli, sys::Vlakna& ulohy, SluzbaTyrky sluzba);
  ~DiktatJadra();

  // The hot key starts listening (once).
  void spustKlavesu();
  // Prepares the local engine in the background, unless the key is off or the service is the engine and
  // the run-time library is present. A failure is logged.
  void pripravMotor();

  // The speech engine over the run-time library, made here and handed to the engine choice: an owner of its
  // queue's thread that the shutdown stops after the engine choice. Any thread.
  const std::shared_ptr<SherpaDiktat>& motor() const { return motor_; }
  // The engine choice shared by every transcription of the process (an owner of its background work). Any
  // thread.
  const std::shared_ptr<Prepisovac>& prepisovac() const { return prepisovac_; }
  // Adds the dictation's owners of threads to the shutdown's order in the order they were built: the engine,
  // the engine choice, the hot key's listener, the flow's transcription thread (stopped the other way round).
  void pridejVlastniky(ZastaveniPrace& konec);
  Diktovac& diktovac() { return *diktovac_; }
  Klavesa& klavesa() { return klavesa_; }
  Diktovani& diktovani() { return *diktovani_; }
  // A dictation is taken or transcribed: published at each change of the flow, read from any thread (the
  // live transcript's and live cleaning's gate).
  bool bezi() const { return bezi_->load(); }
  std::shared_ptr<const std::atomic<bool>> stavBehu() const { return bezi_; }

 private:
  sys::Vlakna& ulohy_;
  std::shared_ptr<SherpaDiktat> motor_;
  std::shared_ptr<Prepisovac> prepisovac_;
  std::shared_ptr<VyberKanalu> vyber_;
  std::shared_ptr<std::atomic<bool>> bezi_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<Diktovac> diktovac_;
  Klavesa klavesa_;
  std::unique_ptr<Diktovani> diktovani_;
};

}  // namespace tyrka
