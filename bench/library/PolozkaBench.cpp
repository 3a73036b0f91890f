// Making the swapped item of a screen video — the movie's picture with its levelled sound side file, copied into
// the cache folder — for a 30-minute 1080p movie, against the ffmpeg tool stream-copying the same two streams of
// the same files in the same run (goal: ratio ≤ 1.2). The movie (HEVC and two AAC tracks, as the recorder writes
// it) and the side file are made once into a per-user cache folder from a short piece repeated by stream copy.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include "../PomocBench.h"
#include "video/ZvukVidea.h"

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;

namespace {

using tyrka::bench::ffmpeg;
using tyrka::bench::slozkaCache;

// `cil` made by `udelej` into a temporary name, renamed when complete; kept for later runs.
void jednou(const fs::path& cil, const std::function<bool(const fs::path&)>& udelej) {
  if (fs::exists(cil)) return;
  const auto docasny = cil.parent_path() / (".tmp-" + cil.filename().string());
  if (!udelej(docasny)) throw std::runtime_error("ffmpeg nevytvořil " + cil.filename().string());
  fs::rename(docasny, cil);
}

// A 30-minute 1080p screen video (HEVC, 24 fps, two mono AAC tracks) and its 30-minute side file (AAC mono).
std::pair<fs::path, fs::path> filmAZvuk() {
  const auto slozka = slozkaCache();
  const auto kus = slozka / "film-1080p-20s.mov", film = slozka / "film-1080p-30min.mov";
  const auto zvukKus = slozka / "zvuk-20s.m4a", zvuk = slozka / "film-1080p-30min.mov.zvuk.m4a";
  jednou(kus, [](const fs::path& p) {
    return ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24:duration=20", "-f", "lavfi", "-i",
                   "sine=f=300:r=48000:d=20", "-f", "lavfi", "-i", "sine=f=600:r=48000:d=20", "-map", "0:v", "-map",
                   "1:a", "-map", "2:a", "-c:v", "libx265", "-preset", "ultrafast", "-b:v", "2500k", "-x265-params",
                   "log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-ac",
                   "1", "-f", "mov", p.string()});
  });
  jednou(film, [&](const fs::path& p) {
    return ffmpeg({"-stream_loop", "89", "-i", kus.string(), "-map", "0", "-c", "copy", "-f", "mov", p.string()});
  });
  jednou(zvukKus, [](const fs::path& p) {
    return ffmpeg({"-f", "lavfi", "-i", "sine=f=1000:r=48000:d=20", "-c:a", "aac", "-b:a", "96k", "-ac", "1", "-f",
                   "mp4", p.string()});
  });
  jednou(zvuk, [&](const fs::path& p) {
    return ffmpeg({"-stream_loop", "89", "-i", zvukKus.string(), "-map", "0", "-c", "copy", "-f", "mp4", p.string()});
  });
  return {film, zvuk};
}

void BM_PolozkaVidea30Minut(benchmark::State& state) {
  fs::path film, zvuk;
  try {
    std::tie(film, zvuk) = filmAZvuk();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  // The tool writes into the same folder as the player's items, so both write to the same disk.
  fs::path jejich;
  try {
    jejich = tyrka::ZvukVidea::slozkaPolozek() / "ffmpeg-bench.mov";
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double nase = std::numeric_limits<double>::infinity(), ff = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    // The better of three runs each, alternating, so that both see the files in the page cache alike.
    for (int i = 0; i < 3; ++i) {
      const auto t0 = Hodiny::now();
      const auto polozka = tyrka::ZvukVidea::polozka(film, zvuk);
      const auto t1 = Hodiny::now();
      if (!polozka) {
        state.SkipWithError("polozka se nepovedla (viz log)");
        return;
      }
      tyrka::ZvukVidea::odstranPolozku(*polozka);
      if (!ffmpeg({"-i", film.string(), "-i", zvuk.string(), "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-f",
                   "mov", jejich.string()})) {
        state.SkipWithError("ffmpeg selhal");
        return;
      }
      const auto t2 = Hodiny::now();
      nase = std::min(nase, std::chrono::duration<double>(t1 - t0).count());
      ff = std::min(ff, std::chrono::duration<double>(t2 - t1).count());
    }
    state.SetIterationTime(nase);
  }
  std::error_code ec;
  fs::remove(jejich, ec);
  tyrka::bench::zapisPomer(state, nase, ff);
}
BENCHMARK(BM_PolozkaVidea30Minut)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
