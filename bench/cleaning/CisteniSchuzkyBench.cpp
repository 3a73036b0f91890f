// Cleaning a whole meeting as the queue's job does it (no per-track copies), on an espeak-ng meeting of
// 30 minutes made first: the time against the meeting's length (the ratio to real time) and the process's
// peak memory. Run it on the cores a user's computer may give, e.g. `taskset -c 0,1 cleaning_schuzka_bench`.
// The noise-suppression command: "ZRM_DEEP_FILTER", else the one built into the bundle.
// Beside it, in the same run on the same cores, an ffmpeg chain doing the like on the same two tracks (noise
// reduction, high-pass and limiter per track, the mix, loudness, AAC): its wall time (`pomer_ffmpeg`: ours ÷
// its, goal ≤ 0.77, i.e. 1.3× its speed) and its peak memory (`ffmpeg_spicka_MiB`) beside this process's
// (`spicka_MiB`; the noise-suppression helpers run as processes of their own). Each step's seconds are counters `s_<step>`; `cpu_jader` is the
// processor time of this process and its helpers over the wall time (2 = both cores busy throughout); `MiB_<step>`
// is this process's largest resident size sampled during each step, to show which step sets the peak.
// Before the counters a table per step: wall seconds, processor seconds (this process's threads and the helpers
// that ended within the step) and the cores that kept busy (their ratio), with the ffmpeg chain's row beside.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "../PomocBench.h"

#include "SchuzkaFixtura.h"
#include "cleaning/DeepFilter.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Vycisteni.h"

namespace {

namespace fs = std::filesystem;
using namespace tyrka;

constexpr double kDelka_s = 1800;

// This process's resident size now, in MiB.
double rezidentni() {
  std::ifstream f("/proc/self/status");
  for (std::string r; std::getline(f, r);)
    if (r.rfind("VmRSS:", 0) == 0) return std::stod(r.substr(6)) / 1024.0;
  return 0.0;
}

double sekundy(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Processor seconds of this process's threads and of its helpers that have ended.
double cpuVcetnePomocniku() {
  rusage ja{}, deti{};
  ::getrusage(RUSAGE_SELF, &ja);
  ::getrusage(RUSAGE_CHILDREN, &deti);
  return sekundy(ja.ru_utime) + sekundy(ja.ru_stime) + sekundy(deti.ru_utime) + sekundy(deti.ru_stime);
}

struct Vzorek {
  double kdy_s, MiB, cpu_s;
};

// The processor seconds at a moment, read between the two samples around it.
double cpuV(const std::vector<Vzorek>& vzorky, double kdy) {
  if (vzorky.empty()) return 0;
  for (std::size_t i = 1; i < vzorky.size(); ++i)
    if (vzorky[i].kdy_s >= kdy) {
      const auto& a = vzorky[i - 1];
      const auto& b = vzorky[i];
      const double f = b.kdy_s > a.kdy_s ? std::clamp((kdy - a.kdy_s) / (b.kdy_s - a.kdy_s), 0.0, 1.0) : 1.0;
      return a.cpu_s + f * (b.cpu_s - a.cpu_s);
    }
  return vzorky.back().cpu_s;
}

void CisteniSchuzky30Minut(benchmark::State& stav) {
  if (!std::getenv("ZRM_DEEP_FILTER")) ::setenv("ZRM_DEEP_FILTER", TYRKA_DEEP_FILTER, 1);
  const fs::path slozka = fs::temp_directory_path() / ("zrm-bench-schuzka-" + std::to_string(::getpid()));
  const auto s = test::udelejSchuzku(slozka, kDelka_s);
  double sekund = 0;
  for (auto _ : stav) {
    CisteniZvuku::Hlidac h;
    rusage r0{}, d0{};
    ::getrusage(RUSAGE_SELF, &r0);
    ::getrusage(RUSAGE_CHILDREN, &d0);
    const auto start = std::chrono::steady_clock::now();
    // Resident size and processor time sampled every 20 ms beside the run.
    std::vector<Vzorek> vzorky;
    std::atomic<bool> bezi{true};
    std::thread vzorkovac([&] {
      while (bezi.load()) {
        vzorky.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                          rezidentni(), cpuVcetnePomocniku()});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const auto v = CisteniZvuku::vycisti(s.slozka / "mic.m4a", s.slozka / "system.m4a", s.slozka / ".cisty.m4a",
                                         s.slozka / "prac", h, std::nullopt);
    sekund = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stav.SetIterationTime(sekund);
    bezi = false;
    vzorkovac.join();
    vzorky.push_back({sekund, rezidentni(), cpuVcetnePomocniku()});
    std::sort(vzorky.begin(), vzorky.end(), [](const Vzorek& a, const Vzorek& b) { return a.kdy_s < b.kdy_s; });
    std::printf("%-16s %9s %9s %7s %8s\n", "krok", "stena_s", "cpu_s", "jader", "MiB");
    double od = 0;
    for (const auto& [krok, t] : v.kroky) {
      stav.counters["s_" + krok] = t;
      double nejvic = 0;
      for (const auto& z : vzorky)
        if (z.kdy_s >= od && z.kdy_s < od + t) nejvic = std::max(nejvic, z.MiB);
      stav.counters["MiB_" + krok] = nejvic;
      const double cpu = cpuV(vzorky, od + t) - cpuV(vzorky, od);
      stav.counters["cpu_" + krok] = cpu;
      stav.counters["jader_" + krok] = t > 0 ? cpu / t : 0;
      // The width counts characters, not the bytes of "zpoždění".
      const auto navic = std::count_if(krok.begin(), krok.end(), [](char c) { return (c & 0xC0) == 0x80; });
      std::printf("%-*s %9.1f %9.1f %7.2f %8.1f\n", static_cast<int>(16 + navic), krok.c_str(), t, cpu,
                  t > 0 ? cpu / t : 0, nejvic);
      od += t;
    }
    rusage r1{}, d1{};
    ::getrusage(RUSAGE_SELF, &r1);
    ::getrusage(RUSAGE_CHILDREN, &d1);
    const auto cpu = [](const rusage& a, const rusage& b) {
      return static_cast<double>(b.ru_utime.tv_sec - a.ru_utime.tv_sec + b.ru_stime.tv_sec - a.ru_stime.tv_sec) +
             static_cast<double>(b.ru_utime.tv_usec - a.ru_utime.tv_usec + b.ru_stime.tv_usec - a.ru_stime.tv_usec) /
                 1e6;
    };
    stav.counters["cpu_jader"] = (cpu(r0, r1) + cpu(d0, d1)) / sekund;
    std::printf("%-16s %9.1f %9.1f %7.2f %8.1f\n", "celkem", sekund, cpu(r0, r1) + cpu(d0, d1),
                (cpu(r0, r1) + cpu(d0, d1)) / sekund, static_cast<double>(r1.ru_maxrss) / 1024.0);
  }
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  // The ffmpeg chain on the same tracks and cores (the process's pinning is inherited).
  const std::string retez =
      "[0:a]afftdn=nf=-25,highpass=f=80,alimiter=limit=0.9[m];[1:a]afftdn=nf=-25,highpass=f=80,alimiter=limit=0.9[s];"
      "[m][s]amix=inputs=2:normalize=0,loudnorm=I=-16:TP=-1.5[v]";
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = bench::spustProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                         (s.slozka / "mic.m4a").string(), "-i", (s.slozka / "system.m4a").string(),
                                         "-filter_complex", retez, "-map", "[v]", "-c:a", "aac", "-b:a", "96k",
                                         (s.slozka / "ffmpeg.m4a").string()});
  // Its peak from its own memory map (a spawned child's ru_maxrss starts from ours): polled while it runs.
  const auto spicka = [pid] {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string r; std::getline(f, r);)
      if (r.rfind("VmHWM:", 0) == 0) return std::stod(r.substr(6)) / 1024.0;
    return 0.0;
  };
  int stavFfmpeg = 0;
  double spickaFfmpeg = 0;
  pid_t konec = 0;
  rusage ffmpegCpu{};
  while (pid > 0 && (konec = ::wait4(pid, &stavFfmpeg, WNOHANG, &ffmpegCpu)) == 0) {
    spickaFfmpeg = std::max(spickaFfmpeg, spicka());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (konec == pid && WIFEXITED(stavFfmpeg) && WEXITSTATUS(stavFfmpeg) == 0) {
    const double ff = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stav.counters["ffmpeg_s"] = ff;
    stav.counters["pomer_ffmpeg"] = sekund / ff;
    stav.counters["ffmpeg_spicka_MiB"] = spickaFfmpeg;
    const double cpuFf = sekundy(ffmpegCpu.ru_utime) + sekundy(ffmpegCpu.ru_stime);
    stav.counters["ffmpeg_jader"] = cpuFf / ff;
    std::printf("%-16s %9.1f %9.1f %7.2f %8.1f\n", "ffmpeg", ff, cpuFf, cpuFf / ff, spickaFfmpeg);
    std::printf("zatizeni (1 min) %.1f\n", bench::zatizeni());
    std::fflush(stdout);
  }
  stav.counters["zatizeni"] = bench::zatizeni();
  stav.counters["krat_realny_cas"] = kDelka_s / sekund;
  stav.counters["jader"] = CisteniZvuku::aktivnichJader();
  stav.counters["spicka_MiB"] = static_cast<double>(r.ru_maxrss) / 1024.0;
  fs::remove_all(slozka);
}
BENCHMARK(CisteniSchuzky30Minut)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
