// Cleaning a whole meeting as the queue's job does it (no per-track copies), on an espeak-ng meeting of
// 30 minutes made first: the time against the meeting's length (the ratio to real time) and the process's
// peak memory. Run it on the cores a user's computer may give, e.g. `taskset -c 0,1 cleaning_schuzka_bench`.
// The noise-suppression command: "ZRM_DEEP_FILTER", else the one built into the bundle.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "SchuzkaFixtura.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Vycisteni.h"

namespace {

namespace fs = std::filesystem;
using namespace tyrka;

constexpr double kDelka_s = 1800;

void CisteniSchuzky30Minut(benchmark::State& stav) {
  if (!std::getenv("ZRM_DEEP_FILTER")) ::setenv("ZRM_DEEP_FILTER", TYRKA_DEEP_FILTER, 1);
  const fs::path slozka = fs::temp_directory_path() / ("zrm-bench-schuzka-" + std::to_string(::getpid()));
  const auto s = test::udelejSchuzku(slozka, kDelka_s);
  double sekund = 0;
  for (auto _ : stav) {
    CisteniZvuku::Hlidac h;
    const auto start = std::chrono::steady_clock::now();
    const auto v = CisteniZvuku::vycisti(s.slozka / "mic.m4a", s.slozka / "system.m4a", s.slozka / ".cisty.m4a",
                                         s.slozka / "prac", h, std::nullopt);
    sekund = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stav.SetIterationTime(sekund);
    for (const auto& [krok, t] : v.kroky) stav.counters["s_" + krok] = t;
  }
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  stav.counters["krat_realny_cas"] = kDelka_s / sekund;
  stav.counters["jader"] = CisteniZvuku::aktivnichJader();
  stav.counters["spicka_MiB"] = static_cast<double>(r.ru_maxrss) / 1024.0;
  fs::remove_all(slozka);
}
BENCHMARK(CisteniSchuzky30Minut)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
