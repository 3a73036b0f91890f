#pragma once
// The application's dictation objects, made once at launch and kept for the life of the process: the engine
// choice (Prepisovac), the take (Diktovac), the hot key (Klavesa) and the flow (Diktovani), wired to each
// other and to the recorder's microphone rules. App plugs in the bar, the bubble and its alerts. Main thread.

#include "speech/Diktovac.h"
#include "speech/Diktovani.h"
#include "speech/Klavesa.h"
#include "speech/Prepisovac.h"

#include <memory>

namespace tyrka {

class VyberKanalu;

class DiktatAplikace final {
 public:
  // `okoli`: the flow's neighbours from App (alerts, bubble, bar, recorder state); the capture, the engine
  // and the insertion are filled in here.
  explicit DiktatAplikace(Diktovani::Zavislosti okoli);
  ~DiktatAplikace();

  // The hot key starts listening (once).
  void spustKlavesu();
  // Prepares the local engine in the background, unless the key is off or the service is the engine and
  // the run-time library is present. A failure is logged.
  void pripravMotor();

  Prepisovac& prepisovac() { return *prepisovac_; }
  Diktovac& diktovac() { return *diktovac_; }
  Klavesa& klavesa() { return klavesa_; }
  Diktovani& diktovani() { return *diktovani_; }

 private:
  std::shared_ptr<Prepisovac> prepisovac_;  // shared with a preparation still running at exit
  std::shared_ptr<VyberKanalu> vyber_;
  std::unique_ptr<Diktovac> diktovac_;
  Klavesa klavesa_;
  std::unique_ptr<Diktovani> diktovani_;
};

}  // namespace tyrka
