// The cleaning's heavy steps over a 60-minute recording, on one core, reported as multiples of real time:
//   filter chain + limiter   goal ≥ 300× real time (in memory, 1 s blocks as the mix hands them out)
//   echo canceller           goal ≥ 30× real time over a 60-minute pair of working-format files, peak
//                            memory of the process < 200 MB ("spicka_MB")
// The two 60-minute files are made once into a per-user cache folder and reused.
// Counters: "x_realny_cas" (60 min ÷ the wall time taken) and "x_realny_cas_cpu" (60 min ÷ this thread's
// processor time: the figure that a machine shared with other work does not distort).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>
#include <cmath>
#include <random>
#include <vector>

#include "cleaning/Filtr.h"
#include "cleaning/Hlidac.h"
#include "cleaning/OzvenaRusic.h"
#include "cleaning/Zapis.h"
#include "cleaning/Limiter.h"
#include "cleaning/Mix.h"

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

std::filesystem::path slozkaCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path p = xdg && *xdg ? std::filesystem::path(xdg) / "tyrka-bench"
                                        : std::filesystem::temp_directory_path() /
                                              ("tyrka-bench-" + std::to_string(getuid()));
  std::filesystem::create_directories(p);
  std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  return p;
}

// The computer's sound (the speech-like track) and the microphone: its own voice (another stretch of the
// track) plus the computer's sound 30 ms later and 10 dB down, as loudspeakers would bring it back.
void pripravDvojici(const std::filesystem::path& ref, const std::filesystem::path& cil, int64_t delka) {
  if (std::filesystem::exists(ref) && std::filesystem::exists(cil)) return;
  const auto& z = zaklad();
  const int64_t zn = static_cast<int64_t>(z.size());
  {
    cz::Zapis r(ref.string() + ".rozdelany.caf", cz::Zapis::Typ::caf);
    cz::Zapis c(cil.string() + ".rozdelany.caf", cz::Zapis::Typ::caf);
    std::vector<float> br(static_cast<size_t>(kFrekvence)), bc(static_cast<size_t>(kFrekvence));
    for (int64_t od = 0; od < delka; od += kFrekvence) {
      for (int64_t i = 0; i < kFrekvence; ++i) {
        const int64_t t = od + i;
        br[static_cast<size_t>(i)] = z[static_cast<size_t>(t % zn)];
        const float ozvena = t >= 1440 ? 0.316f * z[static_cast<size_t>((t - 1440) % zn)] : 0.0f;
        bc[static_cast<size_t>(i)] = 0.5f * z[static_cast<size_t>((t + zn / 2) % zn)] + ozvena;
      }
      r.zapis(br.data(), kFrekvence);
      c.zapis(bc.data(), kFrekvence);
    }
    r.zavri();
    c.zavri();
  }
  std::filesystem::rename(ref.string() + ".rozdelany.caf", ref);
  std::filesystem::rename(cil.string() + ".rozdelany.caf", cil);
}

// Argument: minutes (60 is the goal's length; 5 for a quick look).
void OzvenaRusic(benchmark::State& stav) {
  const int64_t minut = stav.range(0);
  const int64_t delka = minut * 60 * kFrekvence;
  const auto slozka = slozkaCache();
  const auto jmeno = std::to_string(minut) + "min.caf";
  const auto ref = slozka / ("cisteni-ref-" + jmeno), cil = slozka / ("cisteni-mic-" + jmeno);
  pripravDvojici(ref, cil, delka);
  for (auto _ : stav) {
    cz::Hlidac h;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_s();
    cz::aec(cil, 1.0f, ref, 1.0f, 0, delka, slozka / ("cisteni-aec-" + jmeno), h);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stav.counters["x_realny_cas"] = static_cast<double>(minut) * 60 / s;
    stav.counters["x_realny_cas_cpu"] = static_cast<double>(minut) * 60 / (cpu_s() - c0);
  }
  std::filesystem::remove(slozka / ("cisteni-aec-" + jmeno));
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  stav.counters["spicka_MB"] = static_cast<double>(r.ru_maxrss) / 1024.0;
}
BENCHMARK(OzvenaRusic)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(OzvenaRusic)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Processor seconds of the whole process (every thread), user and system.
double cpuProcesu_s() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

// The mix of two sides as the pipeline's last step does it (balance, leak check with ducking, measuring pass,
// writing pass into AAC), over the echo canceller's pair of files. Argument: minutes. "jader" is the processor
// time of all threads over the wall time.
void Mix(benchmark::State& stav) {
  const int64_t minut = stav.range(0);
  const int64_t delka = minut * 60 * kFrekvence;
  const auto slozka = slozkaCache();
  const auto jmeno = std::to_string(minut) + "min.caf";
  const auto ref = slozka / ("cisteni-ref-" + jmeno), cil = slozka / ("cisteni-mic-" + jmeno);
  pripravDvojici(ref, cil, delka);
  const std::vector<float> krivka(static_cast<size_t>(delka / cz::kBlokZesileni + 1), 0.5f);
  for (auto _ : stav) {
    cz::Hlidac h;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuProcesu_s();
    cz::smichejAZapis({{cil, krivka}, {ref, krivka}}, delka, slozka / "cisteni-mix.m4a", h, std::nullopt, {}, true, {});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stav.counters["x_realny_cas"] = static_cast<double>(minut) * 60 / s;
    stav.counters["jader"] = (cpuProcesu_s() - c0) / s;
  }
  std::filesystem::remove(slozka / "cisteni-mix.m4a");
}
BENCHMARK(Mix)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
