#pragma once
// The microphone take of one dictation, handed over whole as 16 kHz mono float samples. While it records it
// keeps a level for the bar and guards against an input that delivers nothing: a Bluetooth default input is
// bypassed for the built-in microphone, and an input that stays silent (0.8 s below 0.0005) or starved (under
// a quarter second of audio in the first second) is replaced once by the built-in microphone.
//
// spust(), zastav() and the switches: main thread only. uroven() and bezi(): any thread. The capture's blocks
// are converted on the capture's own thread as they arrive, so zastav() only copies.

#include "platform/audio/ZdrojZvuku.h"
#include "platform/media/ZvukovyBlok.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

class Diktovac final {
 public:
  struct Zavislosti {
    // A capture of the input named (nothing: the default input), not yet started, delivering buffers of
    // kBlok_snimku frames; default: PulseMikrofon at 48 kHz with the input's own channels, in such buffers.
    std::function<std::unique_ptr<audio::ZdrojZvuku>(const std::optional<std::string>& vstup)> otevri;
    // The default input is a Bluetooth device; default: no.
    std::function<bool()> vychoziJeBluetooth;
    // The built-in microphone's name; default: none. Asked on the main thread only.
    std::function<std::optional<std::string>()> vestavenyMikrofon;
    // One channel of a multi-channel block as a mono block, chosen by the dictation's channel chooser
    // ("mikrofon diktování", kept across takes). Capture thread. Default: the first channel.
    std::function<media::ZvukovyBlok(const media::ZvukovyBlok&)> naMono;
    // Runs the work on the main thread after the delay (0: as soon as possible); default: a Qt timer.
    std::function<void(double sekund, std::function<void()> prace)> pozdeji;
  };

  Diktovac();
  explicit Diktovac(Zavislosti zavislosti);
  ~Diktovac();
  Diktovac(const Diktovac&) = delete;
  Diktovac& operator=(const Diktovac&) = delete;

  // Starts a new take. Throws ChybaDiktatu "tyrka" 2 "Mikrofon nejde otevřít." when the samples cannot be
  // converted, or the capture's own error when the input does not start. Main thread; blocks while the
  // sound server starts the stream.
  void spust();
  // Stops and returns the take; empty when nothing was recording. Main thread.
  std::vector<float> zastav();

  bool bezi() const;
  float uroven() const;  // 0…1, for the bar

  static constexpr int kFrekvence_hz = 16000;
  static constexpr int kBlok_snimku = 2048;  // frames of the input per buffer

 private:
  struct Sdilene;
  void napoj(const std::optional<std::string>& vstup);
  void prepniNaVestaveny();

  Zavislosti z_;
  std::shared_ptr<Sdilene> s_;
  std::unique_ptr<audio::ZdrojZvuku> zdroj_;
};

// Level of a chunk for the bar: (20·log10(max(rms, 0.00001)) + 50) / 40 limited to 0…1, never below the
// previous level × 0.85.
float urovenDiktatu(const float* vzorky, std::size_t n, float predchozi);

}  // namespace tyrka
