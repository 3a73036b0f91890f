// What capturing the whole display costs this process, without any encoding: CPU time as a share of
// one core while X11Obrazovka delivers 1920 × 1080 frames at 24 a second (every frame read, and only
// changes on a still screen), measured over 3 s after a 1 s start. The X server's own work for the
// reads is not counted.

#include "platform/capture/X11Displeje.h"
#include "platform/capture/X11Obrazovka.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;
using tyrka::capture::NastaveniSnimani;
using tyrka::capture::X11Obrazovka;

std::chrono::nanoseconds casProcesoru() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto tv = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
  return tv(r.ru_utime) + tv(r.ru_stime);
}

void snimejObrazovku(benchmark::State& stav, bool jenZmeny) {
  tyrka::capture::X11Displeje displeje;
  const auto displej = displeje.seznam().front();
  NastaveniSnimani n;
  n.snimkuZaSekundu = 24;
  n.jenZmeny = jenZmeny;
  std::atomic<long> snimku{0};
  double procenta = 0, zaSekundu = 0;
  for (auto _ : stav) {
    X11Obrazovka obrazovka(displej.meze, n, [&](const tyrka::media::SnimekVidea&) { ++snimku; });
    // Start-up (connection, shared segment, first buffers) is left out: the steady state is measured.
    obrazovka.spust();
    std::this_thread::sleep_for(1s);
    snimku = 0;
    const auto cpu0 = casProcesoru();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const auto cpu = casProcesoru() - cpu0;
    const auto trvani = std::chrono::steady_clock::now() - t0;
    const long dodano = snimku;
    obrazovka.zastav();
    procenta = 100.0 * double(cpu.count()) / double(std::chrono::nanoseconds(trvani).count());
    zaSekundu = double(dodano) / std::chrono::duration<double>(trvani).count();
  }
  stav.counters["cpu_procent_jadra"] = procenta;
  stav.counters["snimku_za_s"] = zaSekundu;
  stav.counters["sirka"] = displej.meze.sirka;
  stav.counters["vyska"] = displej.meze.vyska;
}

}  // namespace

BENCHMARK_CAPTURE(snimejObrazovku, kazdy_snimek, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(snimejObrazovku, jen_zmeny_staticky_obraz, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("capture_bench: no X display (DISPLAY unset), skipped\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
