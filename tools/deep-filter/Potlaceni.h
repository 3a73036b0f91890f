#pragma once
// Noise suppression of one mono 16-bit track with libspeexdsp's preprocessor: a spectral noise estimate per
// 10 ms frame, and noise taken down by at most the attenuation limit. Speech passes; steady noise (hum,
// fans, hiss) falls by up to the limit. Streams: memory does not grow with the track.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SpeexPreprocessState_;

namespace tyrka::deepfilter {

struct VolbyPotlaceni {
  int frekvence_hz = 48000;
  // Largest attenuation of noise in dB; 0 or less leaves the track unchanged.
  int utlum_dB = 100;
  // The preprocessor delays its output by one frame; with this set the result is shifted back, so
  // sample i of the output belongs to sample i of the input.
  bool kompenzovatZpozdeni = false;
};

// Frames of 10 ms: the rate must be a whole multiple of 100 Hz (8 to 192 kHz).
bool podporovanaFrekvence(int frekvence_hz);

class Potlacovac final {
 public:
  // Throws std::invalid_argument for a rate podporovanaFrekvence() refuses and std::runtime_error when the
  // preprocessor cannot be made.
  explicit Potlacovac(const VolbyPotlaceni& volby);
  ~Potlacovac();
  Potlacovac(const Potlacovac&) = delete;
  Potlacovac& operator=(const Potlacovac&) = delete;

  // Takes the next samples and appends to `vystup` what is finished. Over the whole track, pridej() and
  // dokonci() together give exactly as many samples as went in.
  void pridej(std::span<const int16_t> vzorky, std::vector<int16_t>& vystup);
  // Flushes the rest (the last partial frame, the delay) into `vystup`.
  void dokonci(std::vector<int16_t>& vystup);

 private:
  void zpracujRamec(std::vector<int16_t>& vystup);

  VolbyPotlaceni volby_;
  int ramec_;
  struct ZrusStav {
    void operator()(SpeexPreprocessState_* s) const;
  };
  std::unique_ptr<SpeexPreprocessState_, ZrusStav> stav_;
  std::vector<int16_t> rozpracovany_;  // input of the frame being filled
  std::int64_t prijato_ = 0;           // samples taken
  std::int64_t vydano_ = 0;            // samples handed out
  std::int64_t zahodit_ = 0;           // delayed output still to drop at the start
};

// The whole track at once (tests).
std::vector<int16_t> potlac(std::span<const int16_t> vzorky, const VolbyPotlaceni& volby);

}  // namespace tyrka::deepfilter
