#pragma once
// Which channel of a multi-channel input carries the voice. One channel is chosen and followed;
// channels are never mixed, so a silent or constant channel never dilutes the voice.

#include <functional>
#include <string>
#include <vector>

namespace tyrka {

class VyberKanalu final {
 public:
  // `nazev` starts every log line of this chooser.
  explicit VyberKanalu(std::string nazev) : nazev_(std::move(nazev)) {}

  // Channel to use (from 0) for a buffer of `kanaly` channels lasting `sekund`, given each channel's energy.
  // Follows the louder channel with a 3 s time constant and switches only at more than twice the current
  // channel's smoothed energy. Owner's thread only (no lock).
  int vyber(int kanaly, double sekund, const std::function<float(int kanal)>& energie);

  // "-38 dB / -71 dB" for the log.
  static std::string db(const std::vector<float>& energie);

  // Energy of one channel: mean square over frames 0, 4, 8, … (every fourth frame only: this runs on
  // every captured buffer). `vzorek(i)` reads frame i of the channel.
  static float energie(long long snimku, const std::function<float(long long)>& vzorek);

  const std::vector<float>& prumer() const { return prumer_; }
  int kanal() const { return kanal_; }

 private:
  std::string nazev_;
  std::vector<float> prumer_;
  int kanal_ = 0;
};

}  // namespace tyrka
