// Joining two 10-minute parts (HEVC + two AAC tracks) with Slepovani::slep against `ffmpeg -f concat -c copy` on
// the same files, in the same run (goal: ratio ≤ 1.5). The part is made once with ffmpeg into a per-user cache
// folder (low resolution, so making it is quick) and reused; the second part is a copy of it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include "../PomocBench.h"
#include "video/Slepovani.h"

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;

namespace {

using tyrka::bench::ffmpeg;
using tyrka::bench::slozkaCache;

// Two 10-minute parts: 320×180 HEVC at 24 fps with two mono AAC tracks, as a recording's parts are laid out.
std::pair<fs::path, fs::path> dveCasti() {
  const auto slozka = slozkaCache();
  const auto a = slozka / "cast-10min-a.mov", b = slozka / "cast-10min-b.mov";
  if (!fs::exists(a)) {
    const auto docasny = slozka / "cast-10min-a.tmp.mov";
    const std::string d = "600";
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=24:duration=" + d, "-f", "lavfi", "-i",
                 "sine=f=300:r=48000:d=" + d, "-f", "lavfi", "-i", "sine=f=600:r=48000:d=" + d, "-map", "0:v", "-map",
                 "1:a", "-map", "2:a", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                 "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-ac", "1", docasny.string()}))
      throw std::runtime_error("ffmpeg nevytvořil zkušební část");
    fs::rename(docasny, a);
  }
  if (!fs::exists(b)) {
    const auto docasny = slozka / "cast-10min-b.tmp.mov";
    fs::copy_file(a, docasny, fs::copy_options::overwrite_existing);
    fs::rename(docasny, b);
  }
  return {a, b};
}

void BM_Slepeni2x10Minut(benchmark::State& state) {
  fs::path a, b;
  try {
    std::tie(a, b) = dveCasti();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const auto slozka = a.parent_path();
  const auto seznam = slozka / "concat.txt";
  std::ofstream(seznam) << "file '" << a.string() << "'\nfile '" << b.string() << "'\n";
  const auto nas = slozka / ".slepovani-bench.mov", jejich = slozka / "concat-bench.mov";
  double nase = std::numeric_limits<double>::infinity(), ff = std::numeric_limits<double>::infinity(), delka = 0;
  for (auto _ : state) {
    // The better of three runs each, alternating, so that both see the files in the page cache alike.
    for (int i = 0; i < 3; ++i) {
      const auto t0 = Hodiny::now();
      try {
        delka = tyrka::Slepovani::slep({a, b}, nas, [](const std::string&) {});
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
      }
      const auto t1 = Hodiny::now();
      if (!ffmpeg({"-f", "concat", "-safe", "0", "-i", seznam.string(), "-map", "0", "-c", "copy", jejich.string()})) {
        state.SkipWithError("ffmpeg concat selhal");
        return;
      }
      const auto t2 = Hodiny::now();
      nase = std::min(nase, std::chrono::duration<double>(t1 - t0).count());
      ff = std::min(ff, std::chrono::duration<double>(t2 - t1).count());
    }
    state.SetIterationTime(nase);
  }
  std::error_code ec;
  fs::remove(nas, ec);
  fs::remove(jejich, ec);
  tyrka::bench::zapisPomer(state, nase, ff);
  state.counters["minut"] = delka / 60;
}
BENCHMARK(BM_Slepeni2x10Minut)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
