// A screen video of 1920×1080 at 24 frames a second, encoded in real time by the video writer (HEVC + two AAC
// tracks), the way the capture stream feeds it: frames and 20 ms sound blocks posted to the capture queue on
// their host-clock times. Reports the share of frames lost (the encoder not keeping up; goal under 1 %) and
// the CPU the process used, as cores busy and as a share of the cores it may use.
//
//   zapis_videa_bench [--sekund=60] [--jader=2] [benchmark flags]
//
// --sekund: length of the recording (default 60). --jader: the process is pinned to that many cores before
// anything starts (default 2, as on CI; 0 leaves the affinity alone).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/InfoMedia.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Fronta.h"
#include "recorder/ZapisVidea.h"

namespace {

using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;
using tyrka::ZapisVidea;

double g_sekund = 60;
int g_jader = 2;
int g_dostupnychJader = 0;

double cpuSekund() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// One second of a moving desktop-like picture: a soft gradient, a grid of "text" lines that scroll and a
// box that moves, made once so the generator costs nothing while the writer runs.
std::vector<std::shared_ptr<const std::vector<uint8_t>>> pohyblivyObraz(int w, int h, int snimku) {
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> obraz;
  for (int n = 0; n < snimku; ++n) {
    auto p = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 4);
    uint8_t* d = p->data();
    for (int y = 0; y < h; ++y) {
      const bool radekTextu = ((y + n * 6) / 3) % 8 < 2;
      for (int x = 0; x < w; ++x) {
        uint8_t* px = d + (static_cast<size_t>(y) * w + x) * 4;
        px[0] = static_cast<uint8_t>(x * 255 / w);
        px[1] = static_cast<uint8_t>(y * 255 / h);
        px[2] = 200;
        px[3] = 255;
        if (radekTextu && (x / 7 + y / 24) % 5 != 0 && x % 7 < 5) px[0] = px[1] = px[2] = 20;
      }
    }
    const int bx = (n * 40) % (w - 300), by = (n * 17) % (h - 200);
    for (int y = by; y < by + 200; ++y)
      for (int x = bx; x < bx + 300; ++x) {
        uint8_t* px = d + (static_cast<size_t>(y) * w + x) * 4;
        px[0] = 30;
        px[1] = 160;
        px[2] = 250;
      }
    obraz.push_back(std::move(p));
  }
  return obraz;
}

tyrka::media::ZvukovyBlok ton(std::chrono::nanoseconds cas, double hz, int kanaly) {
  tyrka::media::ZvukovyBlok b;
  b.kanaly = kanaly;
  b.snimku = 960;
  b.cas = cas;
  b.roviny.emplace_back(static_cast<size_t>(b.snimku * kanaly) * sizeof(float));
  const double f0 = std::fmod(hz * static_cast<double>(cas.count()) / 1e9, 1.0);
  for (int64_t i = 0; i < b.snimku; ++i)
    for (int k = 0; k < kanaly; ++k)
      b.floaty()[i * kanaly + k] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * (f0 + hz * i / 48000.0)));
  return b;
}

void ZapisVidea1080p(benchmark::State& state) {
  const int w = 1920, h = 1080;
  const auto obraz = pohyblivyObraz(w, h, 24);
  const std::filesystem::path slozka = tyrka::sys::novaDocasnaSlozka("zapis-videa-bench-");
  const std::filesystem::path film = slozka / "bench.mov";

  for (auto _ : state) {
    tyrka::sys::Fronta fronta("cz.zubrovnik.tyrka.audio");
    ZapisVidea zv(fronta);
    zv.zacni(film);
    const auto start = Hodiny::now();
    const auto start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch());
    const double cpu0 = cpuSekund();
    const int kroku = static_cast<int>(g_sekund / 0.02);
    int64_t poslano = 0;
    for (int i = 0; i < kroku; ++i) {
      std::this_thread::sleep_until(start + i * 20ms);
      const auto t = start_ns + i * 20ms;
      fronta.async([&zv, sys = ton(t, 440, 1), mik = ton(t, 660, 1)] {
        zv.zvukPocitace(sys);
        zv.mikrofon(mik);
      });
      while (poslano * 1'000'000'000LL / 24 <= i * 20'000'000LL) {
        tyrka::media::SnimekVidea s;
        s.sirka = w;
        s.vyska = h;
        s.radek_bajtu = w * 4;
        s.pixely = obraz[static_cast<size_t>(poslano % 24)];
        s.cas = start_ns + std::chrono::nanoseconds(poslano * 1'000'000'000LL / 24);
        fronta.async([&zv, s = std::move(s)] { zv.snimek(s); });
        ++poslano;
      }
    }
    fronta.pockej();
    const auto p = zv.prehled();
    const auto predZastavenim = Hodiny::now();
    zv.zastav();
    const auto konec = Hodiny::now();
    const double cpu = cpuSekund() - cpu0;
    const double stena = std::chrono::duration<double>(konec - start).count();

    const int64_t zapsano = p.zapsanoSnimku - p.opakovanychSnimku;
    state.counters["snimku"] = static_cast<double>(poslano);
    state.counters["zahozeno_%"] = 100.0 * static_cast<double>(poslano - zapsano) / static_cast<double>(poslano);
    state.counters["nepripraven"] = p.zahozenoSnimkuNepripraven;
    state.counters["zvuku_zahozeno"] = p.zahozenoZvuku;
    state.counters["cpu_jader"] = cpu / stena;
    state.counters["cpu_%_dostupnych"] = 100.0 * cpu / stena / std::max(1, g_dostupnychJader);
    state.counters["dokonceni_s"] = std::chrono::duration<double>(konec - predZastavenim).count();
    state.counters["delka_s"] = tyrka::media::delkaSouboru(film).value_or(0);
  }
  std::error_code ec;
  std::filesystem::remove_all(slozka, ec);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> zbytek;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sekund=", 9) == 0) {
      g_sekund = std::max(1.0, std::atof(argv[i] + 9));
    } else if (std::strncmp(argv[i], "--jader=", 8) == 0) {
      g_jader = std::max(0, std::atoi(argv[i] + 8));
    } else {
      zbytek.push_back(argv[i]);
    }
  }
  if (g_jader > 0) {
    // Pinned before any thread exists, so the encoder's threads inherit it.
    cpu_set_t moje;
    CPU_ZERO(&moje);
    sched_getaffinity(0, sizeof moje, &moje);
    cpu_set_t vyber;
    CPU_ZERO(&vyber);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < g_jader; ++c)
      if (CPU_ISSET(c, &moje)) {
        CPU_SET(c, &vyber);
        ++n;
      }
    sched_setaffinity(0, sizeof vyber, &vyber);
  }
  cpu_set_t aktivni;
  CPU_ZERO(&aktivni);
  sched_getaffinity(0, sizeof aktivni, &aktivni);
  g_dostupnychJader = CPU_COUNT(&aktivni);

  benchmark::RegisterBenchmark("ZapisVidea/1920x1080@24/realny_cas", ZapisVidea1080p)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  int n = static_cast<int>(zbytek.size());
  benchmark::Initialize(&n, zbytek.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
