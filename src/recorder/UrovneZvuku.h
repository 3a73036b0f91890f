#pragma once
// Audio levels: the formula the bar's indicator shows, and the measurement of every captured sound block,
// which feeds the levels, the shared spectrum, the times of the last real signal and (in a meeting) the
// weak-microphone watch with the computer sound's RMS.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/media/ZvukovyBlok.h"
#include "recorder/ZachytavaciStream.h"  // TypVystupu, the capture stream's output types

namespace tyrka {

class Spektrum;

// Level 0…1 of an RMS: clamp((20·log10(max(rms, 0.00001)) + 50) ÷ 40, 0, 1); −50 dBFS and below show 0,
// −10 dBFS and above show 1, linear in dB between.
float urovenZRms(float rms);

// RMS of a float block as the levels see it: every fourth value of its data whatever the channel layout
// (planes taken one after another), the sum of squares divided by max(bytes, 16) ÷ 16. Nothing for a block
// that is not float or holds fewer than 4 bytes.
std::optional<float> rmsBloku(const media::ZvukovyBlok& blok);

// The recorder's level metering of the capture stream. Levels jump up at once and fall by 0.85 per block.
// zmerUroven() runs on the capture queue; the levels are read on the main thread without a lock.
class UrovneZvuku final {
 public:
  struct Prijemci {
    // A block of the source carried signal (RMS above 0.000001) at this date; the recorder posts it to the
    // main thread. Capture queue.
    std::function<void(TypVystupu typ, std::chrono::system_clock::time_point kdy)> signal;
    // The computer sound's RMS of a meeting block, for the weak-microphone watch (the recorder takes its
    // lock), with the time in seconds since 1970. Capture queue.
    std::function<void(float rms, double cas)> hlidac;
  };
  using Hodiny = std::function<std::chrono::system_clock::time_point()>;

  explicit UrovneZvuku(Prijemci prijemci = {}, Spektrum* spektrum = nullptr, Hodiny hodiny = {});

  // Measures one captured block of output type `typ`; `video`: a screen video is recorded (its microphone
  // comes through the stream, and its writer feeds the watch instead). Capture queue only.
  void zmerUroven(const media::ZvukovyBlok& blok, TypVystupu typ, bool video);

  // Current levels 0…1. Any thread.
  float urovenSystem() const { return urovenSystem_.load(std::memory_order_relaxed); }
  float urovenMikVidea() const { return urovenMikVidea_.load(std::memory_order_relaxed); }
  // Sets both levels (a new recording starts from 0). Any thread.
  void vynuluj();

 private:
  Prijemci prijemci_;
  Spektrum* spektrum_;
  Hodiny hodiny_;
  std::atomic<float> urovenSystem_{0.0f};
  std::atomic<float> urovenMikVidea_{0.0f};
};

}  // namespace tyrka
