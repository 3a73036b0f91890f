// Decoding a 60-minute AAC file: our reader called in this process (the library's decoder and resampler, the
// samples handed to the caller) against the ffmpeg command-line tool doing the same decoding to raw floats
// thrown away (`ffmpeg -i F -f f32le -` to /dev/null), in the same run. The tool's time includes what a
// separate program costs (starting, loading its libraries, writing the samples to a pipe), so the ratio says
// what calling the library saves over running the tool, not that our decoding is faster (goal: ratio ≤ 1.5).
// The picture encoding is measured as a whole recording against ffmpeg in zapis_videa_bench.
// The 60-minute file is made once with ffmpeg into a per-user cache folder and reused.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "../PomocBench.h"

namespace media = tyrka::media;
using Hodiny = std::chrono::steady_clock;

namespace {

std::filesystem::path slozkaCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path p = xdg && *xdg ? std::filesystem::path(xdg) / "tyrka-bench"
                                        : std::filesystem::temp_directory_path() /
                                              ("tyrka-bench-" + std::to_string(getuid()));
  std::filesystem::create_directories(p);
  std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  return p;
}

// Runs a command by argument list with standard output thrown away; returns its exit status.
int spust(const std::vector<std::string>& argumenty) {
  const pid_t pid = tyrka::bench::spustProgram(argumenty, true);
  if (pid < 0) return -1;
  int stav = 0;
  waitpid(pid, &stav, 0);
  return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
}

std::filesystem::path hodinovyAac() {
  const auto soubor = slozkaCache() / "sum-60min-48k-mono-64k.m4a";
  if (std::filesystem::exists(soubor)) return soubor;
  const auto docasny = soubor.string() + ".tmp.m4a";
  if (spust({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "anoisesrc=d=3600:r=48000:a=0.3:c=pink", "-ac", "1", "-c:a", "aac", "-b:a", "64k", docasny}) != 0)
    throw std::runtime_error("ffmpeg nevytvořil zkušební soubor");
  std::filesystem::rename(docasny, soubor);
  return soubor;
}

void BM_Cteni60MinutAac(benchmark::State& state) {
  std::filesystem::path soubor;
  try {
    soubor = hodinovyAac();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double nase = 0, ffmpeg = 0;
  int64_t snimku = 0;
  for (auto _ : state) {
    const auto t0 = Hodiny::now();
    media::CteckaZvuku c(soubor, {.frekvence_hz = 48000, .kanaly = 1});
    double soucet = 0;
    while (auto k = c.dalsi()) soucet += k->vzorky[0];
    benchmark::DoNotOptimize(soucet);
    snimku = c.precteno();
    const auto t1 = Hodiny::now();
    if (spust({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", soubor.string(), "-f", "f32le", "-"}) != 0)
      state.SkipWithError("ffmpeg selhal");
    const auto t2 = Hodiny::now();
    nase = std::chrono::duration<double>(t1 - t0).count();
    ffmpeg = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(nase);
  }
  tyrka::bench::zapisPomer(state, nase, ffmpeg);
  state.counters["minut"] = static_cast<double>(snimku) / 48000 / 60;
}
BENCHMARK(BM_Cteni60MinutAac)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
