#pragma once
// Cleaning and transcription of a running call in 2-minute blocks. For now only its entry point, which
// records what it is given: the block pipeline comes with the cleaning subsystem and keeps this signature.
// The recorder holds a slot for it but starts none.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/media/ZvukovyBlok.h"

namespace tyrka {

class CisteniZive final {
 public:
  CisteniZive() = default;
  CisteniZive(const CisteniZive&) = delete;
  CisteniZive& operator=(const CisteniZive&) = delete;

  // Appends a block of the working format (48 kHz mono float) of one track (0 the microphone, 1 the
  // computer's sound); `od` is the host time where the recording's timeline begins. Any thread.
  void pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds od);

  // Frames received per track. Any thread.
  int64_t prijato(int stopa) const;

 private:
  mutable std::mutex zamek_;
  int64_t prijato_[2] = {0, 0};  // guarded by zamek_
};

}  // namespace tyrka
