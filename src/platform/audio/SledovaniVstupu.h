#pragma once
// A watch over the sound server's inputs: the default input changed (the server's change event), or an
// input came or went. It stands for the audio engine's configuration-change notice of the microphone
// recorder. The watch has a connection of its own, so it neither depends on nor disturbs the shared one;
// when the server goes away the watch ends silently (the captures report that themselves).

#include <chrono>
#include <functional>
#include <memory>

#include "platform/audio/ZvukovaZarizeni.h"

namespace tyrka::audio {

class SledovaniVstupu final {
 public:
  // Called on the sound layer's thread for every such change: hand it over and return.
  using NaZmenu = std::function<void()>;

  // Connects and subscribes; throws ChybaZvuku when the server cannot be reached within `limit`.
  // Any thread; blocks up to the limit.
  explicit SledovaniVstupu(NaZmenu naZmenu, std::chrono::milliseconds limit = kLimitDotazu);
  // No callback runs after it returns. Any thread but the sound layer's own.
  ~SledovaniVstupu();
  SledovaniVstupu(const SledovaniVstupu&) = delete;
  SledovaniVstupu& operator=(const SledovaniVstupu&) = delete;

 private:
  struct Stav;
  std::unique_ptr<Stav> stav_;
};

}  // namespace tyrka::audio
