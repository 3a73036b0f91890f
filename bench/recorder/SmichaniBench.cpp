// Levelling + mix of a two-track meeting (smichej) against the ffmpeg tool encoding the finished mix alone,
// in the same run, on the same cores, alternating, several times: the encoding of the mix is the bound for
// any way of making it, so the ratio says how close the whole job comes to that bound.
//
//   smichani_bench [--jader=2] [--opakovani=3] [--minut=10,30,60]
//
// For each meeting length it prints, per run, the wall time of smichej() and of
//   ffmpeg -f f32le -ar 48000 -ac 1 -i mix.f32 -c:a aac -aac_coder fast -b:a 64k -f ipod out.m4a
// (the same encoder, coder and bit rate as ours, fed the very samples of our mix from a raw file), the
// CPU of each, the peak memory of our job (a child process of its own, so each length has its own peak) and
// the most temporary disk the meeting folder held beside its tracks. Then the speed ratio
// (ffmpeg time ÷ our time; goal ≥ 0.9) as median with min–max over the runs.
// The tracks (speech-like, written as the recorder writes them) and the raw mix are made once into
// "bench-data" of the working folder (about 1 GB for all three lengths).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisZvuku.h"
#include "recorder/Smichani.h"
#include "../PomocBench.h"

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;
using namespace tyrka::bench;

constexpr int kRate = 48000;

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

fs::path pripravSchuzku(int minut) {
  const fs::path slozka = fs::absolute("bench-data") / ("schuzka-" + std::to_string(minut) + "min");
  fs::create_directories(slozka);
  const int sekund = minut * 60;
  struct Stopa {
    const char* jmeno;
    double ton;
    double hlasitost;
  };
  for (const Stopa& s : {Stopa{"mic.m4a", 220, 0.05}, Stopa{"system.m4a", 440, 0.4}}) {
    const fs::path soubor = slozka / s.jmeno;
    const auto delka = tyrka::media::delkaSouboru(soubor);
    if (delka && *delka > sekund - 1) continue;
    std::fprintf(stderr, "připravuji %s (%d min AAC)…\n", soubor.c_str(), minut);
    tyrka::media::VolbyZapisuZvuku v;
    v.frekvence_hz = kRate;
    v.kanaly = 1;
    v.bitovyTok_bps = 64000;
    v.fragmenty = true;  // as the recorder writes its tracks
    tyrka::media::ZapisZvuku zapis(soubor, v);
    std::mt19937 nahoda(1);
    std::vector<float> x(kRate);
    for (int k = 0; k < sekund; ++k) {
      signal(x, static_cast<int64_t>(k) * kRate, s.ton, s.hlasitost, nahoda);
      zapis.zapis(std::span<const float>(x));
    }
    zapis.dokonci();
  }
  return slozka;
}

struct Mereni {
  double stena_s = 0;
  double cpu_s = 0;
  double spicka_MB = 0;
  bool ok = false;
};

double cpu(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

Mereni pockej(pid_t pid, Hodiny::time_point t0) {
  Mereni m;
  int stav = 0;
  rusage r{};
  if (wait4(pid, &stav, 0, &r) != pid) return m;
  m.stena_s = std::chrono::duration<double>(Hodiny::now() - t0).count();
  m.cpu_s = cpu(r);
  m.spicka_MB = static_cast<double>(r.ru_maxrss) / 1024.0;
  m.ok = WIFEXITED(stav) && WEXITSTATUS(stav) == 0;
  return m;
}

// Our job in a child process of its own: its CPU and its own peak memory.
Mereni nase(const std::function<void()>& prace) {
  const auto t0 = Hodiny::now();
  const pid_t pid = fork();
  if (pid == 0) {
    prace();
    _exit(0);
  }
  return pid > 0 ? pockej(pid, t0) : Mereni{};
}

Mereni prikaz(const std::vector<std::string>& argumenty) {
  const auto t0 = Hodiny::now();
  const pid_t pid = spustProgram(argumenty, true);
  return pid > 0 ? pockej(pid, t0) : Mereni{};
}

// The most bytes the folder held beside its own tracks and the earlier mix, polled while `bezi`.
class HlidacDisku final {
 public:
  explicit HlidacDisku(fs::path slozka)
      : vlakno_([this, slozka = std::move(slozka)](std::stop_token stop) {
          while (!stop.stop_requested()) {
            uintmax_t n = 0;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(slozka, ec)) {
              const auto jmeno = e.path().filename().string();
              if (jmeno == "mic.m4a" || jmeno == "system.m4a" || jmeno == "smichano.m4a") continue;
              n += e.file_size(ec);
            }
            spicka_ = std::max<uintmax_t>(spicka_, n);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  double spickaMB() {
    vlakno_.request_stop();
    vlakno_.join();
    return static_cast<double>(spicka_.load()) / 1e6;
  }

 private:
  std::atomic<uintmax_t> spicka_{0};
  std::jthread vlakno_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is measured
  int jader = 2, opakovani = 3;
  std::vector<int> delky{10, 30, 60};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--jader=", 8) == 0) jader = std::max(0, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--opakovani=", 12) == 0) opakovani = std::max(1, std::atoi(argv[i] + 12));
    if (std::strncmp(argv[i], "--minut=", 8) == 0) {
      delky.clear();
      std::stringstream s(argv[i] + 8);
      for (std::string d; std::getline(s, d, ',');) delky.push_back(std::max(1, std::atoi(d.c_str())));
    }
  }
  pripniNaJadra(jader);  // both jobs on the same cores, inherited by the children
  std::printf("smíchání schůzky proti ffmpeg (kódování hotového mixu stejným kodérem), %d jádra, %d× střídavě, "
              "zátěž stroje %.1f\n",
              jader, opakovani, zatizeni());
  std::printf("%6s %4s %10s %10s %10s %10s %10s %10s\n", "minut", "běh", "naše_s", "ffmpeg_s", "naše_cpu", "ffmpeg_cpu",
              "špička_MB", "disk_MB");

  for (const int minut : delky) {
    const fs::path slozka = pripravSchuzku(minut);
    // ffmpeg's input and output beside the meeting folder, out of the disk watch.
    const fs::path surovy = slozka.string() + "-mix.f32";
    const fs::path vystupFfmpeg = slozka.string() + "-ffmpeg.m4a";
    std::vector<double> pomery;
    double spickaMB = 0, diskMB = 0;
    for (int k = 0; k < opakovani; ++k) {
      HlidacDisku hlidac(slozka);
      const Mereni m = nase([&] { tyrka::smichej(slozka); });
      const double disk = hlidac.spickaMB();
      if (!m.ok || !fs::exists(slozka / "smichano.m4a")) {
        std::printf("smíchání selhalo\n");
        return 1;
      }
      if (!fs::exists(surovy)) {  // our mix's samples, once, for ffmpeg's input
        std::ofstream f(surovy.string() + ".tmp", std::ios::binary);
        tyrka::media::CteckaZvuku c(slozka / "smichano.m4a", {.frekvence_hz = kRate, .kanaly = 1});
        while (auto kus = c.dalsi())
          f.write(reinterpret_cast<const char*>(kus->vzorky.data()),
                  static_cast<std::streamsize>(kus->vzorky.size() * sizeof(float)));
        f.close();
        fs::rename(surovy.string() + ".tmp", surovy);
      }
      // Warm the page cache for ffmpeg's input as our job's tracks are warm from the previous run.
      if (k == 0) prikaz({"cat", surovy.string()});
      const Mereni f = prikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "48000", "-ac",
                               "1", "-i", surovy.string(), "-c:a", "aac", "-aac_coder", "fast", "-b:a", "64k", "-f",
                               "ipod", vystupFfmpeg.string()});
      if (!f.ok) {
        std::printf("ffmpeg selhal\n");
        return 1;
      }
      std::printf("%6d %4d %10.2f %10.2f %10.2f %10.2f %10.1f %10.1f\n", minut, k + 1, m.stena_s, f.stena_s, m.cpu_s,
                  f.cpu_s, m.spicka_MB, disk);
      pomery.push_back(f.stena_s / m.stena_s);
      spickaMB = std::max(spickaMB, m.spicka_MB);
      diskMB = std::max(diskMB, disk);
    }
    std::error_code ec;
    fs::remove(vystupFfmpeg, ec);
    std::printf("%d min: rychlost naše ÷ ffmpeg %.2f (rozptyl %.2f–%.2f; cíl ≥ 0.9), špička paměti %.1f MB, "
                "dočasný disk %.1f MB (cíl ≤ 50)\n",
                minut, median(pomery), *std::min_element(pomery.begin(), pomery.end()),
                *std::max_element(pomery.begin(), pomery.end()), spickaMB, diskMB);
  }
  std::printf("cíl: špička paměti stejná pro 10, 30 i 60 minut\n");
  std::fflush(stdout);
  return 0;
}
