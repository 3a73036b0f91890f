#pragma once
// The waveform of a recording: which sound files it is made of, its computation (FFmpeg decoding at 8000 Hz
// mono float into 600 running sums; video streams are never decoded), the JSON cache beside the recording
// ("vlna.json" in a meeting folder, "<movie>.vlna.json" beside a screen video), reused for as long as the
// source files keep their sizes and modification times, and the reduction to display columns.
// No log lines and no messages: every failure means "no waveform".
//
//   auto vlna = VlnaVypocet::ziskej(audio, video);        // blocking; a worker thread (FrontaVln runs it)
//   auto sloupky = VlnaVypocet::sloupky(vlna ? &*vlna : nullptr, 120);

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "library/Vlna.h"

namespace tyrka {

// One display column: the mean of the values it covers and, for a two-source waveform, who was heard there.
struct Sloupek {
  float hodnota = 0;
  std::optional<std::uint8_t> mluvci;
  bool operator==(const Sloupek&) const = default;
};

class VlnaVypocet final {
 public:
  VlnaVypocet() = delete;

  using Cesta = std::filesystem::path;

  static constexpr int kHodnot = 600;            // values of a computed waveform
  static constexpr std::int64_t kVerze = 3;      // the cache format this code writes and accepts
  static constexpr int kFrekvence_hz = 8000;     // the decoding rate: enough for loudness, cheap to decode

  // One audio track of one file: its position among the file's audio tracks, from 0 in container order.
  struct Stopa {
    Cesta soubor;
    int index = 0;
    bool operator==(const Stopa&) const = default;
  };

  // What one waveform is made of. With two tracks the first is the user's microphone, the second the other
  // side. `mix`: a levelled mix of the same sound, which refines the values.
  struct Zdroje {
    Cesta cache;
    std::vector<Stopa> stopy;
    std::optional<Cesta> mix;
    // The distinct files among the tracks and the mix: the input of the fingerprint.
    std::vector<Cesta> soubory() const;
  };

  // The waveform of a recording: `audio` is the audio file the library chose in a meeting folder, or a screen
  // video's movie (`video`). The valid cache when there is one (no sound is read then); otherwise it computes
  // the waveform, writes the cache atomically (a failure to write is ignored) and returns it. Nothing when
  // there are no sources, nothing could be computed, `stop` was requested (nothing is written then), or a
  // computation for the same cache file runs right now on another thread (this call does not wait for it).
  // Blocks while it decodes: any thread but the main thread.
  static std::optional<Vlna> ziskej(const Cesta& audio, bool video, std::stop_token stop = {});

  // The same with the computation given (tests): it receives the sources, the size to store in `zdroj` and the
  // stop token, and runs where spocitej would.
  using Vypocet = std::function<std::optional<Vlna>(const Zdroje&, std::int64_t zdroj, std::stop_token)>;
  static std::optional<Vlna> ziskej(const Cesta& audio, bool video, std::stop_token stop, const Vypocet& vypocet);

  // The sources of a recording; nothing when `audio` is empty or nothing exists there. A video: its audio
  // tracks 1 (the microphone) and 0 (the computer's sound), its finished levelled audio side file as the mix,
  // cache "<movie>.vlna.json". A meeting folder with both "mic.m4a" and "system.m4a": those two, with
  // "smichano.m4a" as the mix when it exists; otherwise `audio` alone; cache "vlna.json" in the folder.
  static std::optional<Zdroje> zdroje(const Cesta& audio, bool video);

  // The fingerprint of the sources: the sum of the distinct files' sizes (an unreadable one adds 0), and their
  // latest modification time in seconds since 1970 with the nanoseconds (an unreadable one counts 0; none: 0).
  static std::int64_t velikost(const std::vector<Cesta>& soubory);
  static double zmena(const std::vector<Cesta>& soubory);

  // The cache file's waveform when it may be used for these sources now: version 3, the fingerprint equal to
  // the files' present one, values present, and speaker marks (when any) one per value, each 0 or 1.
  static std::optional<Vlna> platnaCache(const Zdroje& zdroje);

  // Computes a waveform without any cache: 600 values over the longest track's duration, speaker marks when
  // two tracks could be read. `zdroj` is stored as given, `zmena` is left empty. Nothing for no readable track,
  // a length of 0.5 s or less, or a stop request. Blocking; any thread.
  static std::optional<Vlna> spocitej(const std::vector<Stopa>& stopy, const std::optional<Cesta>& mix,
                                      std::int64_t zdroj, std::stop_token stop = {});

  // The normalising window's half-width in slots for a recording of `delka_s` seconds: the slots in 180 s,
  // at least 50.
  static int okno(double delka_s);

  // Normalises levels: the quietest tenth maps to 0, the 95th percentile of the window of ±`okno` slots to 1,
  // with a scale never below a sixth of the near-peak level, twice the quiet level, or 0.0001; clamped to 0…1.
  static std::vector<float> srovnej(std::span<const float> hodnoty, int okno);

  // The percentile of a list: the element at min(n − 1, ⌊q·n⌋) of the sorted list (q·n in 32-bit float); 0
  // for an empty list.
  static float pct(std::vector<float> hodnoty, float q);

  // The waveform reduced to `n` columns (none for n ≤ 0; n empty columns for no waveform or no values). Every
  // column covers at least one value; its speaker goes to 0 when the values marked 0 make at least half of its
  // sum (so a tie, and silence, count as the user).
  static std::vector<Sloupek> sloupky(const Vlna* vlna, int n);
};

}  // namespace tyrka
