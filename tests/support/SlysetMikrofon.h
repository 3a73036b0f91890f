#pragma once
// Listens to the default input until a sound played into it comes through: a player just started is heard some
// time after its stream appears on the sound server (up to two seconds on the test server, longer on a busy
// machine). For tests that link the sound platform.

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "platform/audio/PulseMikrofon.h"
#include "platform/media/ZvukovyBlok.h"
#include "support/Cekani.h"

namespace tyrka::test {

// Whether a block louder than `prah` (RMS) came within `limit`.
inline bool slysetVMikrofonu(double prah, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  audio::PulseMikrofon mikrofon(std::nullopt, audio::ParametryZaznamu{.frekvence_hz = 48000, .kanaly = 1});
  std::atomic<bool> slyset{false};
  mikrofon.spust(
      [&](media::ZvukovyBlok b) {
        double e = 0;
        for (int64_t i = 0; i < b.snimku; ++i) e += static_cast<double>(b.vzorek(0, i)) * b.vzorek(0, i);
        if (b.snimku > 0 && std::sqrt(e / static_cast<double>(b.snimku)) > prah) slyset = true;
      },
      [](const std::string&) {});
  const bool ok = pockejNa([&] { return slyset.load(); }, limit);
  mikrofon.zastav();
  return ok;
}

}  // namespace tyrka::test
