// The cleaning's heavy steps over a 60-minute recording, on one core, reported as multiples of real time:
//   filter chain + limiter   goal ≥ 300× real time (in memory, 1 s blocks as the mix hands them out)
// Counters: "x_realny_cas" (60 min ÷ the wall time taken) and "x_realny_cas_cpu" (60 min ÷ this thread's
// processor time: the figure that a machine shared with other work does not distort).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <random>
#include <vector>

#include "cleaning/Filtr.h"
#include "cleaning/Limiter.h"

namespace cz = tyrka::CisteniZvuku;

namespace {

double cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int64_t kFrekvence = 48000;
constexpr int64_t kDelka = 60 * 60 * kFrekvence;

// Ten seconds of speech-like noise bursts, repeated to make the track.
const std::vector<float>& zaklad() {
  static const std::vector<float> v = [] {
    std::vector<float> z(static_cast<size_t>(10 * kFrekvence));
    std::mt19937 g(1);
    std::normal_distribution<float> d(0.0f, 0.3f);
    for (size_t i = 0; i < z.size(); ++i)
      z[i] = d(g) * static_cast<float>(0.6 + 0.6 * std::sin(2 * M_PI * 2.5 * static_cast<double>(i) / kFrekvence));
    return z;
  }();
  return v;
}

void FiltrALimiter60Minut(benchmark::State& stav) {
  const auto& z = zaklad();
  std::vector<float> blok(static_cast<size_t>(kFrekvence));
  for (auto _ : stav) {
    auto filtr = cz::Filtr::rec();
    cz::Limiter limiter(0.8f);
    int64_t ven = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_s();
    for (int64_t od = 0; od < kDelka; od += kFrekvence) {
      const size_t p = static_cast<size_t>(od % static_cast<int64_t>(z.size()));
      std::copy(z.begin() + static_cast<std::ptrdiff_t>(p), z.begin() + static_cast<std::ptrdiff_t>(p) + kFrekvence,
                blok.begin());
      filtr.proved(blok.data(), kFrekvence);
      ven += static_cast<int64_t>(limiter.proved(blok.data(), kFrekvence, false).size());
    }
    ven += static_cast<int64_t>(limiter.proved(nullptr, 0, true).size());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ven != kDelka) stav.SkipWithError("limiter: jiný počet vzorků");
    stav.counters["x_realny_cas"] = 3600.0 / s;
    stav.counters["x_realny_cas_cpu"] = 3600.0 / (cpu_s() - c0);
  }
}
BENCHMARK(FiltrALimiter60Minut)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
