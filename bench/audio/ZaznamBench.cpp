// CPU cost of recording two streams at once (microphone + computer sound), as a share of one
// core, measured with getrusage over a fixed time. Without a sound server it reports that and
// measures nothing.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseMikrofon.h"
#include "platform/audio/PulseZvukPocitace.h"
#include "platform/audio/ZvukovaZarizeni.h"

namespace {

using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

double cpuSekund() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void DvaZaznamy(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<int64_t> snimku{0};
    const auto pocitej = [&](tyrka::media::ZvukovyBlok b) { snimku += b.snimku; };
    tyrka::audio::PulseMikrofon mikrofon;
    tyrka::audio::PulseZvukPocitace zvuk;
    try {
      mikrofon.spust(pocitej, [](const std::string&) {});
      zvuk.spust(pocitej, [](const std::string&) {});
    } catch (const tyrka::audio::ChybaZvuku& e) {
      state.SkipWithError(e.what());
      return;
    }
    // A source that was idle may take a moment to deliver.
    const auto limit = Hodiny::now() + 3s;
    while ((!mikrofon.posledniBlok() || !zvuk.posledniBlok()) && Hodiny::now() < limit) {
      std::this_thread::sleep_for(10ms);
    }
    snimku = 0;
    const double cpu0 = cpuSekund();
    const auto t0 = Hodiny::now();
    std::this_thread::sleep_for(3s);
    const double cpu = cpuSekund() - cpu0;
    const double sekund = std::chrono::duration<double>(Hodiny::now() - t0).count();
    const int64_t prijato = snimku;
    mikrofon.zastav();
    zvuk.zastav();
    state.counters["cpu_procent_jadra"] = 100.0 * cpu / sekund;
    state.counters["snimku_za_s"] = static_cast<double>(prijato) / sekund;
  }
}
BENCHMARK(DvaZaznamy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    tyrka::audio::vychoziVystup(1s);
  } catch (const tyrka::audio::ChybaZvuku& e) {
    std::printf("audio_zaznam_bench: bez zvukového serveru, měření přeskočeno (%s)\n", e.what());
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
