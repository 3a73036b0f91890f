#pragma once
// The system speech recogniser, the last resort of dictation. Linux has no system recogniser: this one
// reports that no Czech recogniser is available, so the engine choice goes on without it, and a
// recognition gives the empty text (which the engine choice counts as failure).

#include <cstddef>
#include <string>
#include <vector>

namespace tyrka {

class AppleDiktat final {
 public:
  // Whether a Czech ("cs-CZ") recogniser is authorised and available: never on Linux. Any thread.
  static bool jdePouzit();
  // 16 kHz mono samples → recognised text; "" without a recogniser. Never fails. Any thread.
  static std::string prepisNahrane(const std::vector<float>& vzorky);
  // How long a recognition may wait for its final result: 2 s plus 0.5 s per second of audio.
  static double limit_s(std::size_t vzorku);
};

}  // namespace tyrka
