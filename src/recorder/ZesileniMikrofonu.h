#pragma once
// Raising the built-in microphone's input volume when the weak-microphone watch raises its alarm, and
// putting the user's own volume back when the recording stops: a rescue must not leave the computer's
// microphone louder for good.

#include <mutex>
#include <optional>
#include <string>

#include "recorder/ZarizeniZvuku.h"

namespace tyrka {

class ZesileniMikrofonu final {
 public:
  // The floor the volume is raised to.
  static constexpr float kNejmene = 0.75f;

  explicit ZesileniMikrofonu(ZarizeniZvuku& zarizeni);

  // The one used by the recorder, over the computer's devices. Any thread.
  static ZesileniMikrofonu& sdilene();

  // Raises the built-in microphone's volume to 0.75 when it is below; true when it was raised. The volume
  // found before the first raise is remembered. False when there is no built-in microphone, its volume
  // cannot be read or set, or it is already at 0.75 or above. Any thread; blocks briefly.
  bool zesil();

  // Puts the remembered volume back, unless the user has changed the volume since it was raised, and forgets
  // it; true when a volume was put back. Nothing happens when nothing was raised. Any thread.
  bool vrat();

 private:
  struct Zesileno {
    std::string zdroj;
    float puvodni = 0;
  };
  ZarizeniZvuku& zarizeni_;
  std::mutex mutex_;
  std::optional<Zesileno> zesileno_;  // guarded by mutex_
};

// ZesileniMikrofonu::sdilene().zesil(): raise the built-in microphone's input volume to at least 0.75.
bool zesilVestavenyMikrofon();
// ZesileniMikrofonu::sdilene().vrat(): called when a recording stops.
bool vratVestavenyMikrofon();

}  // namespace tyrka
