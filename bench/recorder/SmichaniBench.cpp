// Levelling + mix of a 60-minute two-track meeting on one core: the ratio to real time and the peak memory.
//
// Two measurements in the same run:
//   VyrovnaniASmichani/vypocet  the arithmetic alone (gain curve, smoothing, gain with the limiter, the sum),
//                               streamed in one-second blocks as the files are;
//   VyrovnaniASmichani/vyrovnani-souboru  levelling of both track files: AAC decoding twice per track and
//                               the levelled CAF files;
//   VyrovnaniASmichani/soubory  the whole smichej() on "mic.m4a" and "system.m4a": the levelling above, then
//                               reading the levelled files, the sum and the AAC encoding of the mix. FFmpeg's
//                               native AAC encoder alone takes most of this (about 100× real time on speech).
// The meeting's tracks are made once (about a minute of encoding) and kept in "bench-data" of the working folder.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisZvuku.h"
#include "recorder/Smichani.h"
#include "base/VyrovnaniMikrofonu.h"

namespace {

namespace fs = std::filesystem;
using tyrka::VyrovnaniMikrofonu;

constexpr int kRate = 48000;
constexpr int kSekund = 3600;

double spickaPametiMB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

// Speech-like sound: a tone under a syllable envelope with pauses, plus a little noise.
void signal(std::vector<float>& x, int64_t od, double ton, double hlasitost, std::mt19937& nahoda) {
  std::normal_distribution<float> sum(0.0f, 0.01f);
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(od + static_cast<int64_t>(i)) / kRate;
    const double slabiky = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
    const double vety = std::fmod(t, 7.0) < 5.0 ? 1.0 : 0.05;  // 2 s pause every 7 s
    x[i] = static_cast<float>(hlasitost * slabiky * vety * std::sin(2 * std::numbers::pi * ton * t)) + sum(nahoda);
  }
}

fs::path pripravSchuzku() {
  const fs::path slozka = fs::absolute("bench-data") / "schuzka-60min";
  fs::create_directories(slozka);
  struct Stopa {
    const char* jmeno;
    double ton;
    double hlasitost;
  };
  for (const Stopa& s : {Stopa{"mic.m4a", 220, 0.05}, Stopa{"system.m4a", 440, 0.4}}) {
    const fs::path soubor = slozka / s.jmeno;
    const auto delka = tyrka::media::delkaSouboru(soubor);
    if (delka && *delka > kSekund - 1) continue;
    std::fprintf(stderr, "připravuji %s (60 min AAC)…\n", soubor.c_str());
    tyrka::media::VolbyZapisuZvuku v;
    v.frekvence_hz = kRate;
    v.kanaly = 1;
    v.bitovyTok_bps = 64000;
    v.fragmenty = true;  // as the recorder writes its tracks
    tyrka::media::ZapisZvuku zapis(soubor, v);
    std::mt19937 nahoda(1);
    std::vector<float> x(kRate);
    for (int k = 0; k < kSekund; ++k) {
      signal(x, static_cast<int64_t>(k) * kRate, s.ton, s.hlasitost, nahoda);
      zapis.zapis(std::span<const float>(x));
    }
    zapis.dokonci();
  }
  return slozka;
}

// The arithmetic of levelling two tracks and summing them, block by block as smichej() streams it.
void BM_Vypocet(benchmark::State& state) {
  std::mt19937 nahoda(2);
  // Ten seconds of each source, repeated: the arithmetic does not depend on what it reads.
  std::vector<float> mic(10 * kRate), sys(10 * kRate);
  signal(mic, 0, 220, 0.05, nahoda);
  signal(sys, 0, 440, 0.4, nahoda);
  const int F = VyrovnaniMikrofonu::delkaRamce(kRate);
  std::vector<float> blokMic(kRate), blokSys(kRate), mix(kRate);
  for (auto _ : state) {
    // Pass 1: the gain curves.
    VyrovnaniMikrofonu::Mereni mm(F), ms(F);
    for (int k = 0; k < kSekund; ++k) {
      const size_t od = static_cast<size_t>(k % 10) * kRate;
      mm.pridej(std::span<const float>(mic).subspan(od, kRate));
      ms.pridej(std::span<const float>(sys).subspan(od, kRate));
    }
    const auto gm = VyrovnaniMikrofonu::vyhlad(mm.dokonci());
    const auto gs = VyrovnaniMikrofonu::vyhlad(ms.dokonci());
    // Pass 2: gain and limiter per track, then the sum through the limiter.
    VyrovnaniMikrofonu::Zesilovac zm(gm, F), zs(gs, F);
    double kontrola = 0;
    for (int k = 0; k < kSekund; ++k) {
      const size_t od = static_cast<size_t>(k % 10) * kRate;
      std::copy_n(mic.begin() + static_cast<std::ptrdiff_t>(od), kRate, blokMic.begin());
      std::copy_n(sys.begin() + static_cast<std::ptrdiff_t>(od), kRate, blokSys.begin());
      zm.zpracuj(blokMic);
      zs.zpracuj(blokSys);
      for (int i = 0; i < kRate; ++i) mix[static_cast<size_t>(i)] = VyrovnaniMikrofonu::omez(blokSys[static_cast<size_t>(i)] + blokMic[static_cast<size_t>(i)]);
      kontrola += mix[static_cast<size_t>(k % kRate)];
    }
    benchmark::DoNotOptimize(kontrola);
  }
  state.counters["realny_cas_x"] =
      benchmark::Counter(static_cast<double>(kSekund) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["spicka_MB"] = spickaPametiMB();
}

void BM_VyrovnaniSouboru(benchmark::State& state) {
  const fs::path slozka = pripravSchuzku();
  for (auto _ : state) {
    const auto zacatek = std::chrono::steady_clock::now();
    for (const char* jmeno : {"mic", "system"}) {
      const auto g = VyrovnaniMikrofonu::zapis(slozka / (std::string(jmeno) + ".m4a"),
                                               slozka / (std::string(jmeno) + "-vyrovnany.caf"));
      benchmark::DoNotOptimize(g);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - zacatek).count());
    for (const char* jmeno : {"mic", "system"}) fs::remove(slozka / (std::string(jmeno) + "-vyrovnany.caf"));
  }
  state.counters["realny_cas_x"] =
      benchmark::Counter(static_cast<double>(kSekund) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["spicka_MB"] = spickaPametiMB();
}

void BM_Soubory(benchmark::State& state) {
  const fs::path slozka = pripravSchuzku();
  for (auto _ : state) {
    const auto zacatek = std::chrono::steady_clock::now();
    tyrka::smichej(slozka);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - zacatek).count();
    state.SetIterationTime(s);
  }
  const auto delka = tyrka::media::delkaSouboru(slozka / "smichano.m4a").value_or(0);
  state.counters["realny_cas_x"] =
      benchmark::Counter(static_cast<double>(kSekund) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["spicka_MB"] = spickaPametiMB();
  state.counters["delka_mixu_s"] = delka;
}

BENCHMARK(BM_Vypocet)->Name("VyrovnaniASmichani/vypocet")->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_VyrovnaniSouboru)->Name("VyrovnaniASmichani/vyrovnani-souboru")->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Soubory)->Name("VyrovnaniASmichani/soubory")->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // One core, as the goal is stated.
  cpu_set_t jadra;
  CPU_ZERO(&jadra);
  if (sched_getaffinity(0, sizeof jadra, &jadra) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &jadra)) {
        CPU_ZERO(&jadra);
        CPU_SET(c, &jadra);
        sched_setaffinity(0, sizeof jadra, &jadra);
        break;
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("cíl: vyrovnání + smíchání ≥ 200× reálný čas na jednom jádře, špička paměti < 150 MB\n");
  return 0;
}
