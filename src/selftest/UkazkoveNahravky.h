#pragma once
// Sample recordings for the self-tests that show the library: a two-sided Czech conversation of any length
// spoken by espeak-ng and placed by a fixed pseudo-random plan (every run gives the same files), a
// screen-video-like movie around it made by the ffmpeg tool, and a shell command line run for a test.
// Used by self-tests only; every call blocks the calling thread until its tools have finished. Failures are
// said only by the result (false or the empty text); nothing is logged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka::samotest {

// Positions and lengths of the conversation are counted in samples at this rate (one channel, float).
inline constexpr int kFrekvenceUkazky_hz = 8000;

// The spoken sentences, in index order.
extern const std::array<std::string_view, 6> kVetyUkazky;

// Knuth's MMIX linear congruential generator, seeded with 42; dalsi() is uniform in [0, 1).
class NahodaUkazky final {
 public:
  double dalsi();

 private:
  uint64_t stav_ = 42;
};

// One sentence placed: on which track (0 = microphone side, 1 = far side), which sentence, from which
// sample, with what gain.
struct VetaVRozhovoru {
  int strana = 0;
  int veta = 0;
  int64_t pozice = 0;
  float zisk = 0;
};

// One side's turn: [zacatek, konec) on the speaking track.
struct TahRozhovoru {
  int strana = 0;
  int64_t zacatek = 0;
  int64_t konec = 0;
};

struct PlanRozhovoru {
  std::vector<TahRozhovoru> tahy;
  std::vector<VetaVRozhovoru> vety;
};

// The plan of a conversation `delka` samples long, given each sentence's length in samples. Up to 4,800
// samples (0.6 s) nothing is placed.
PlanRozhovoru planRozhovoru(std::span<const int64_t, 6> delkyVet, int64_t delka);

// Both tracks (microphone side, far side), `delka` samples each: every placed sentence times its gain on the
// speaking track and 0.04 of that on the other one (cross-talk); a sentence running past the end is cut.
std::array<std::vector<float>, 2> slozRozhovor(std::span<const std::vector<float>, 6> vety, int64_t delka);

// The mix of the two tracks, sample by sample, clamped to -1..1. All three spans have one length.
void smichejUkazku(std::span<const float> mikrofon, std::span<const float> system, std::span<float> smichano);

// Writes "mic.m4a", "system.m4a" and "smichano.m4a" (AAC, 8,000 Hz, mono, each `delka_s` long) into the
// existing folder. False when a sentence could not be spoken or read, `delka_s` is negative or not finite, or a
// file could not be written (files written before it stay). The sentences are made in a fresh
// "zrm-test-say-…" folder of the per-user temporary folder, removed in every case.
bool ukazkovyZvuk(const std::filesystem::path& slozka, double delka_s);

struct VolbyUkazkovehoVidea {
  // Where the ffmpeg tool is looked for, in order (the first executable file wins).
  std::vector<std::filesystem::path> mistaFfmpeg{"/usr/bin/ffmpeg", "/usr/local/bin/ffmpeg"};
};

// A movie `delka_s` long: a still dark gradient 1280 × 720 at 1 frame a second (H.264) and the sample
// conversation as two AAC tracks, the far side first, then the microphone. The movie's folder is created when
// missing. True when ffmpeg ran and ended with status 0; false without ffmpeg at the places (then nothing is
// written). The work folder "zrm-test-video-…" of the per-user temporary folder goes in every case.
bool ukazkoveVideo(const std::filesystem::path& soubor, double delka_s, const VolbyUkazkovehoVidea& volby = {});

// The length text of ffmpeg's "-t": the shortest text that reads back as the same number, with ".0" on a
// whole number ("90.0", "2.5").
std::string textDelky(double delka_s);

// Runs a test's own command line through "/bin/sh -c" and returns its standard output as it was printed
// (untrimmed); the exit status does not matter, standard error is dropped. Output that is not valid UTF-8,
// or a shell that cannot start, gives the empty text. The one place where a shell reads a command line:
// running the test's command line is the job.
std::string spustPrikazTestu(std::string_view prikaz);

}  // namespace tyrka::samotest
