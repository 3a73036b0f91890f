#pragma once
// Automatic level matching of a recorded track before it is mixed with another: 250 ms frames, a gain per
// frame towards RMS 0.15 without lifting the peak above 0.6 (at most 50×), a gain curve smoothed so that a
// loud moment pulls the gain down around itself, and a soft limiter on the levelled copy.
// Stateless; every call may run on any thread as long as each works on its own files.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tyrka::media {
struct ZvukovyBlok;
}

namespace tyrka {

class VyrovnaniMikrofonu final {
 public:
  VyrovnaniMikrofonu() = delete;

  // The smoothed gain curve of a file (one linear gain per frame) and its frame length in samples.
  struct Krivka {
    std::vector<float> g;
    int F = 0;
  };

  // The block's frames as one channel: a copy of the only channel, or the average of all channels.
  static std::vector<float> mono(const media::ZvukovyBlok& blok);

  // The smoothed gain curve of a file; absent when it cannot be read or holds no samples. A read error is
  // an error here (absent), never taken as the end of the file. Blocks; bounded memory (one 8-frame read
  // plus the curve, 14,400 values per hour).
  static std::optional<Krivka> zesileniRamcu(const std::filesystem::path& soubor);

  // Running minimum over ±7 frames, then a Gaussian of σ = 2.5 frames with the edge values repeated.
  static std::vector<float> vyhlad(const std::vector<float>& g);

  // Writes the levelled mono copy of `zdroj` to `cil` (Float32 at the source's rate; the container follows
  // the extension, callers use ".caf") and returns the mean of the smoothed gains in dB. Absent when nothing
  // usable could be written; `cil` is then never left behind: the copy is written under a temporary name
  // and moved into place only when complete. Blocks; absent too once the thread's current stop token
  // (sys::aktualniZastaveni()) is asked to stop, looked at between blocks.
  static std::optional<float> zapis(const std::filesystem::path& zdroj, const std::filesystem::path& cil);

  // The levelled mono copy of a file as it is read, once: the samples zapis() would write, given out a few
  // seconds behind the reading (a smoothed gain is known once the 14 frames after it have been measured),
  // and the mean of the smoothed gains at the end. Memory the same for any length: about 16 frames of
  // samples and a few dozen gains (the curve is let go behind the levelling, only its sum is kept).
  // One owner thread.
  class Proud final {
   public:
    // Opens the file. Throws media::ChybaMedia when it cannot be read.
    explicit Proud(const std::filesystem::path& zdroj);
    ~Proud();
    Proud(const Proud&) = delete;
    Proud& operator=(const Proud&) = delete;

    int frekvence_hz() const;  // the source's own rate: the rate of the levelled samples
    double zacatek_s() const;  // the track's start on its file's timeline

    // Appends the next levelled samples to `ven` (clears it first); false once everything has been given.
    // Throws media::ChybaMedia on a read error (never taken as the end of the file).
    bool dalsi(std::vector<float>& ven);

    // After the end: the mean of the smoothed gains in dB, exactly prumerDb() of the whole curve; absent
    // when the file held no samples.
    std::optional<float> prumerneZesileniDb() const;

   private:
    struct Stav;
    std::unique_ptr<Stav> s_;
  };

  // ---- the arithmetic, shared with the cleaning pipeline and the side file ----

  // Frame length F for a sample rate: max(1, ⌊rate⌋ × 250 ÷ 1000); 12,000 at 48 kHz.
  static int delkaRamce(int frekvence_hz);
  // Gain of one run of samples: min(50, 0.15 ÷ rms, 0.6 ÷ peak), the limits applied only above 1e-6.
  static float zesileniUseku(std::span<const float> x);
  // Soft limiter: identity up to 0.9, then 0.9 + 0.1·tanh((|y| − 0.9) ÷ 0.1), never beyond full scale.
  static float omez(float y) {
    const float a = y < 0 ? -y : y;
    if (a <= 0.9f) return y;
    return omezNad(y);
  }
  // Gain at absolute sample position `pozice`: linear between frame centres k·F + F/2, edge values outside.
  static float zesileniV(const std::vector<float>& g, int F, int64_t pozice);
  // 20·log10(max(1e-6, mean of g)).
  static float prumerDb(const std::vector<float>& g);

  // Builds the raw (unsmoothed) curve from samples fed in any slices.
  class Mereni final {
   public:
    explicit Mereni(int F) : F_(F) {}
    void pridej(std::span<const float> x);
    // Adds the gain of the remainder shorter than a frame, if any, and hands over the curve (what zapomen()
    // has not dropped).
    std::vector<float> dokonci();
    // The gains of the whole frames measured so far (since the last zapomen()).
    const std::vector<float>& zatim() const { return g_; }
    // Drops the gains measured so far, for an owner that has taken them over; the frame being gathered stays.
    void zapomen() { g_.clear(); }

   private:
    int F_;
    std::vector<float> cekajici_;
    std::vector<float> g_;
  };

  // Applies a curve to consecutive samples in place: gain, then the soft limiter.
  class Zesilovac final {
   public:
    Zesilovac(const std::vector<float>& g, int F) : g_(g), F_(F) {}
    void zpracuj(std::span<float> x);
    int64_t pozice() const { return pozice_; }
    // The curve's owner has dropped its first `n` values from the front of the vector, which now holds the
    // values n, n+1, …; only values before frame pozice() ÷ F − 1 may go.
    void zahozeno(size_t n) { posun_ = n; }

   private:
    const std::vector<float>& g_;
    size_t posun_ = 0;
    int F_;
    int64_t pozice_ = 0;
  };

 private:
  static float omezNad(float y);
};

}  // namespace tyrka
