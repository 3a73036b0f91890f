#pragma once
// Reads any audio file the media layer can open as the cleaning's working stream: 48,000 Hz, one channel
// (the mean of all channels), 32-bit float, delivered in any portions, zeros for ever after the end.
//
//   CisteniZvuku::Ctecka c(soubor);          // throws what opening throws; "nejde číst <name>"
//   std::vector<float> v(c.delka());
//   c.cti(c.delka(), v.data());
//
// `delka` (the length in 48 kHz samples, rounded half away from zero) is known before reading; a file at
// another rate goes through one resampler for the whole file, whose tail is flushed at the end, and the
// stream it gives is exactly `delka` long. A read error in the middle of a file ends the stream there:
// the rest reads as zeros. Owner thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tyrka::media {
class CteckaZvuku;
class Prevzorkovac;
}  // namespace tyrka::media

namespace tyrka::CisteniZvuku {

class Ctecka final {
 public:
  static constexpr int kBlok = 32768;  // frames read from the file at a time

  explicit Ctecka(const std::filesystem::path& soubor);
  ~Ctecka();
  Ctecka(const Ctecka&) = delete;
  Ctecka& operator=(const Ctecka&) = delete;

  // Writes exactly n samples to `cil`: the next n of the stream, zeros past its end. n ≤ 0 does nothing.
  void cti(int64_t n, float* cil);

  int64_t delka() const { return delka_; }

 private:
  void dopln();

  std::unique_ptr<media::CteckaZvuku> f_;
  std::unique_ptr<media::Prevzorkovac> prevodnik_;  // only when the file's rate is not 48,000 Hz
  int kanalu_ = 1;
  std::vector<float> zasoba_;  // samples produced, not yet delivered
  size_t pozice_ = 0;
  bool konec_ = false;
  int64_t delka_ = 0;
  int64_t vydano_ = 0;  // stream samples put into zasoba_ so far
};

}  // namespace tyrka::CisteniZvuku
