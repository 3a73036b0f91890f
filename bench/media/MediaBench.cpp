// Decoding a 60-minute AAC file with our reader against `ffmpeg -i F -f f32le -` in the same run
// (goal: ratio ≤ 1.5), and HEVC encoding of 1920×1080 BGRA frames (goal: ≥ 24 fps, the recording rate).
// The 60-minute file is made once with ffmpeg into a per-user cache folder and reused.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisFilmu.h"

extern char** environ;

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
  std::vector<char*> argv;
  for (const auto& a : argumenty) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t akce;
  posix_spawn_file_actions_init(&akce);
  posix_spawn_file_actions_addopen(&akce, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&akce, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, argv[0], &akce, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&akce);
  if (r != 0) return -1;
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
  state.counters["nase_s"] = nase;
  state.counters["ffmpeg_s"] = ffmpeg;
  state.counters["pomer"] = ffmpeg > 0 ? nase / ffmpeg : 0;
  state.counters["minut"] = static_cast<double>(snimku) / 48000 / 60;
}
BENCHMARK(BM_Cteni60MinutAac)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_KodovaniHevc1080p(benchmark::State& state) {
  const int w = 1920, h = 1080, snimku = 96;
  auto px = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px->size(); ++i) (*px)[i] = static_cast<uint8_t>((i * 7) ^ (i >> 11));
  const auto slozka = slozkaCache();
  double fps = 0;
  for (auto _ : state) {
    const auto soubor = slozka / "hevc-bench.mov";
    media::ZapisFilmu zapis(soubor);
    auto* v = zapis.pridejVideo({.sirka = w, .vyska = h});
    if (!v || !zapis.zacni()) {
      state.SkipWithError("zapisovač nezačal");
      return;
    }
    const auto t0 = Hodiny::now();
    zapis.zacniRelaci(t0.time_since_epoch());
    for (int i = 0; i < snimku; ++i) {
      while (!v->pripravenNaData()) std::this_thread::sleep_for(std::chrono::microseconds(500));
      v->pripoj({w, h, w * 4, px, t0.time_since_epoch() + std::chrono::microseconds(41667) * i});
    }
    zapis.dokonci();
    const double s = std::chrono::duration<double>(Hodiny::now() - t0).count();
    fps = snimku / s;
    state.SetIterationTime(s);
    std::filesystem::remove(soubor);
  }
  state.counters["fps"] = fps;
}
BENCHMARK(BM_KodovaniHevc1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
