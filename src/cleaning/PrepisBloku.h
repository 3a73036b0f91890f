#pragma once
// The transcript that live cleaning makes of the audio it cleaned, block by block: both cleaned blocks are
// brought to 16 kHz (decimation by 3 whose filter history carries over from block to block), levelled,
// summed into one voice track, cut at quiet points and transcribed piece by piece; pieces quieter than
// RMS 0.002 are consumed without being transcribed. Lines are timed in seconds from the start of the
// recording.
//
//   CisteniZvuku::PrepisBloku p(rec);           // rec: the speech pieces, plugged in by the application
//   p.pridej({blokMic, blokSystem}, false);      // after every cleaned block
//   p.pridej({{}, {}}, true, &h);                // at the stop: everything pending, without the gate, each
//                                                // piece asking the finish's watchdog first
//   p.radky(), p.selhal()
//
// The cleaning does not link the speech subsystem: what it uses of the live transcript comes in through
// `RecProCisteni`, which the application fills at launch. Owner thread only (the cleaner's queue); a
// transcription blocks it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tyrka::CisteniZvuku {

class Hlidac;

// One transcript line: seconds (from the start of the recording here, from the start of a piece where the
// engine returns it) and the text.
struct RadekZive {
  double t = 0;
  std::string text;
  bool operator==(const RadekZive&) const = default;
};

// What the block transcript uses of the live transcript. An empty member means that piece is missing: no
// filter, level rule or cutting means no transcript at all; no gate means "go ahead"; no engine means every
// piece worth transcribing fails.
struct RecProCisteni {
  std::vector<float> filtr;  // low-pass taps for decimation by 3 (48 of them)
  // The gain that brings 16 kHz speech to a common level.
  std::function<float(const float* vzorky, int64_t pocet)> zesileni;
  // Consecutive ranges [od, do) of 16 kHz audio cut at quiet points; unless `posledni` the tail stays uncut.
  std::function<std::vector<std::pair<int64_t, int64_t>>(const float* vzorky, int64_t pocet, bool posledni)> rozdel;
  // May background work use the engine now (false while the user dictates)? Reads published state; quick.
  std::function<bool()> smiTed;
  // Transcribes one piece of 16 kHz audio: lines timed from the piece's start, or nothing when it failed.
  // Blocking.
  std::function<std::optional<std::vector<RadekZive>>(const std::vector<float>& vzorky)> prepis;

  bool uplny() const { return !filtr.empty() && zesileni && rozdel; }
};

class PrepisBloku final {
 public:
  static constexpr int64_t kNejmeneKCeni = 32'000;  // 2 s at 16 kHz pending before pieces are cut
  static constexpr float kTicho = 0.002f;           // RMS of a piece not worth transcribing

  explicit PrepisBloku(RecProCisteni rec);

  // The cleaned blocks of one step (48 kHz, microphone first); `posledni` only for the final call, which
  // transcribes all that is pending and does not ask the gate. Fewer than two blocks do nothing. With a
  // watchdog, it is asked before every piece and its Preruseno leaves the rest untranscribed.
  void pridej(const std::vector<std::vector<float>>& bloky, bool posledni, Hlidac* hlidac = nullptr);

  const std::vector<RadekZive>& radky() const { return radky_; }
  // Some piece could not be transcribed (or there is no engine); turns true once and stays.
  bool selhal() const { return selhal_; }
  // 16 kHz audio waiting for a later cut, and its index since the start of the recording.
  int64_t cekaOd() const { return zbytekOd_; }
  int64_t ceka() const { return static_cast<int64_t>(zbytek_.size()); }

 private:
  RecProCisteni rec_;
  std::vector<float> historie_[2];  // the last taps − 1 input samples of each track's decimation
  std::vector<float> zbytek_;
  int64_t zbytekOd_ = 0;
  std::vector<RadekZive> radky_;
  bool selhal_ = false;
};

}  // namespace tyrka::CisteniZvuku
