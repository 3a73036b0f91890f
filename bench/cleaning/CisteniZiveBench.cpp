// Live cleaning of a 30-minute espeak-ng meeting fed at 50× real time (10 ms pieces of both tracks, the
// cleaner's 10 s step after every 10 s of audio), finished as after the stop, against the whole-file cleaning
// of the same meeting: processor seconds (the process and its noise-suppression runs) per second of audio,
// and their ratio. The load and heat checks are off and the slow-block limit is out of the way, so every
// block is cleaned live whatever else the machine runs. The noise-suppression command: "ZRM_DEEP_FILTER",
// else the one built into the bundle.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "SchuzkaFixtura.h"
#include "cleaning/CisteniZive.h"
#include "cleaning/Ctecka.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Vycisteni.h"

namespace {

namespace fs = std::filesystem;
using namespace tyrka;
using Hodiny = std::chrono::steady_clock;

constexpr double kDelka_s = 1800;
constexpr double kZrychleni = 50;
constexpr int64_t kKrok = 480;
constexpr int64_t kTik = 480'000;

void CisteniZive30MinutPri50x(benchmark::State& stav) {
  if (!std::getenv("ZRM_DEEP_FILTER")) ::setenv("ZRM_DEEP_FILTER", TYRKA_DEEP_FILTER, 1);
  const fs::path slozka = fs::temp_directory_path() / ("zrm-bench-zive-" + std::to_string(::getpid()));
  const auto s = test::udelejSchuzku(slozka, kDelka_s);
  double zive = 0, celek = 0, stena = 0;
  for (auto _ : stav) {
    // Live: fed as a call would deliver it, 50 times as fast.
    CisteniZive::Zavislosti z;
    z.vytizeno = [] { return std::optional<std::string>(); };
    z.prehraty = [] { return false; };
    z.maxBlok_s = 1e9;  // measured, not safeguarded
    z.slozka = slozka;
    auto c = CisteniZive::vytvor("bench", std::move(z));
    if (!c) {
      stav.SkipWithError("live cleaner not created");
      break;
    }
    CisteniZvuku::Ctecka mic(s.slozka / "mic.m4a"), sys(s.slozka / "system.m4a");
    const int64_t n = std::max(mic.delka(), sys.delka());
    std::vector<float> a(kKrok), b(kKrok);
    const double c0 = CisteniZive::cpu();
    const auto start = Hodiny::now();
    for (int64_t k = 0; k < n; k += kKrok) {
      const auto kdy = start + std::chrono::duration_cast<Hodiny::duration>(
                                   std::chrono::duration<double>(static_cast<double>(k) / 48'000.0 / kZrychleni));
      std::this_thread::sleep_until(kdy);
      const int64_t krok = std::min(kKrok, n - k);
      mic.cti(krok, a.data());
      sys.cti(krok, b.data());
      c->pridej(0, static_cast<double>(k) / 48'000.0, a.data(), krok);
      c->pridej(1, static_cast<double>(k) / 48'000.0, b.data(), krok);
      if ((k + krok) % kTik == 0) c->tikProTest();
    }
    const auto v = c->dokonci(slozka / "zive.m4a").get();
    stena = std::chrono::duration<double>(Hodiny::now() - start).count();
    zive = CisteniZive::cpu() - c0;
    if (!v) {
      stav.SkipWithError(("live cleaning switched off: " + c->vypnutoDuvod().value_or("-")).c_str());
      break;
    }
    stav.counters["bloku"] = v->bloku;
    stav.counters["s_po_stopce"] = v->trvaniPoStopce;

    // Whole file, as the cleaning queue does it after a call.
    const double c1 = CisteniZive::cpu();
    CisteniZvuku::Hlidac h;
    CisteniZvuku::vycisti(s.slozka / "mic.m4a", s.slozka / "system.m4a", slozka / "celek.m4a", slozka / "prac", h,
                          std::nullopt);
    celek = CisteniZive::cpu() - c1;
    stav.SetIterationTime(stena);
  }
  stav.counters["cpu_s_na_s_zive"] = zive / kDelka_s;
  stav.counters["cpu_s_na_s_celek"] = celek / kDelka_s;
  stav.counters["pomer_zive_ku_celku"] = celek > 0 ? zive / celek : 0;
  stav.counters["jader"] = CisteniZvuku::aktivnichJader();
  fs::remove_all(slozka);
}
BENCHMARK(CisteniZive30MinutPri50x)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
