/*
 * Cuts a sample stream into 10 ms frames, runs each through the Speex preprocessor in place and
 * hands out as many samples as came in. Input gathers in rozpracovany_ until a frame is full, and
 * zpracujRamec() then empties it into the caller's vector. Call pridej() any number of times, then
 * dokonci() once at the end, since it pads with zeros.
 */
#include "Potlaceni.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tyrka::deepfilter {

bool podporovanaFrekvence(int frekvence_hz) {
  return frekvence_hz >= 8000 && frekvence_hz <= 192000 && frekvence_hz % 100 == 0;
}

// Defined here so that the header needs only a forward declaration of the Speex state.
void Potlacovac::ZrusStav::operator()(SpeexPreprocessState_* s) const { speex_preprocess_state_destroy(s); }

Potlacovac::Potlacovac(const VolbyPotlaceni& volby) : volby_(volby), ramec_(volby.frekvence_hz / 100) {
  if (!podporovanaFrekvence(volby.frekvence_hz))
    throw std::invalid_argument("nepodporovaná vzorkovací frekvence " + std::to_string(volby.frekvence_hz) + " Hz");
  rozpracovany_.reserve(static_cast<std::size_t>(ramec_));
  // stav_ stays null, which makes zpracujRamec() skip the preprocessor, and zahodit_ stays 0 even
  // with kompenzovatZpozdeni set, as there is no delay to drop.
  if (volby_.utlum_dB <= 0) return;  // passes through unchanged, without delay

  stav_.reset(speex_preprocess_state_init(ramec_, volby_.frekvence_hz));
  if (!stav_) throw std::runtime_error("nejde připravit potlačení šumu");
  int zapnuto = 1, vypnuto = 0;
  speex_preprocess_ctl(stav_.get(), SPEEX_PREPROCESS_SET_DENOISE, &zapnuto);
  speex_preprocess_ctl(stav_.get(), SPEEX_PREPROCESS_SET_AGC, &vypnuto);
  speex_preprocess_ctl(stav_.get(), SPEEX_PREPROCESS_SET_DEREVERB, &vypnuto);
  // The preprocessor takes the limit as a negative gain in dB.
  int limit = -volby_.utlum_dB;
  speex_preprocess_ctl(stav_.get(), SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &limit);
  if (volby_.kompenzovatZpozdeni) zahodit_ = ramec_;
}

Potlacovac::~Potlacovac() = default;

void Potlacovac::zpracujRamec(std::vector<int16_t>& vystup) {
  // Changes nothing for a full frame from pridej(); from dokonci() it fills a partial or empty one
  // with silence.
  rozpracovany_.resize(static_cast<std::size_t>(ramec_), 0);
  if (stav_) speex_preprocess_run(stav_.get(), rozpracovany_.data());
  std::size_t od = 0;
  if (zahodit_ > 0) {
    od = static_cast<std::size_t>(std::min<std::int64_t>(zahodit_, ramec_));
    zahodit_ -= static_cast<std::int64_t>(od);
  }
  // Never more out than came in: the zeros that flush the last frame and the delay are not the track's.
  const std::int64_t zbyva = prijato_ - vydano_;
  // With 500 samples in at 48 kHz and compensation on, the three 480-sample frames give 0, 480 and
  // 20.
  const std::size_t kolik = static_cast<std::size_t>(
      std::clamp<std::int64_t>(zbyva, 0, static_cast<std::int64_t>(rozpracovany_.size() - od)));
  vystup.insert(vystup.end(), rozpracovany_.begin() + static_cast<std::ptrdiff_t>(od),
                rozpracovany_.begin() + static_cast<std::ptrdiff_t>(od + kolik));
  vydano_ += static_cast<std::int64_t>(kolik);
  rozpracovany_.clear();
}

void Potlacovac::pridej(std::span<const int16_t> vzorky, std::vector<int16_t>& vystup) {
  prijato_ += static_cast<std::int64_t>(vzorky.size());
  std::size_t i = 0;
  while (i < vzorky.size()) {
    // At least 1, because a full frame is processed and cleared at once, so the loop always
    // advances.
    const std::size_t kus = std::min(vzorky.size() - i, static_cast<std::size_t>(ramec_) - rozpracovany_.size());
    rozpracovany_.insert(rozpracovany_.end(), vzorky.begin() + static_cast<std::ptrdiff_t>(i),
                         vzorky.begin() + static_cast<std::ptrdiff_t>(i + kus));
    i += kus;
    if (rozpracovany_.size() == static_cast<std::size_t>(ramec_)) zpracujRamec(vystup);
  }
}

// With compensation this can take two rounds: one for the partial frame, one for the delayed
// remainder.
void Potlacovac::dokonci(std::vector<int16_t>& vystup) {
  while (vydano_ < prijato_) zpracujRamec(vystup);
}

std::vector<int16_t> potlac(std::span<const int16_t> vzorky, const VolbyPotlaceni& volby) {
  Potlacovac p(volby);
  std::vector<int16_t> vystup;
  vystup.reserve(vzorky.size());
  p.pridej(vzorky, vystup);
  p.dokonci(vystup);
  return vystup;
}

}  // namespace tyrka::deepfilter
