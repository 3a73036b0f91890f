// What recording a meeting's two audio tracks costs this process, as a share of one core (getrusage over
// ~10 s): the microphone recorder writing "mic.m4a" (channel choice, clock alignment, levels, spectrum, AAC),
// and the computer's sound from the default output's monitor converted to the working format, metered and
// written to "system.m4a" on the capture queue. Speech plays into the virtual microphone and into the output
// meanwhile, as in a call (the players are other processes and not counted; speech costs the AAC encoder more
// than a steady tone). Needs the sound server of
// scripts/test-env; without it the measurement is skipped.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <thread>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PulseZvukPocitace.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "platform/media/ZapisZvuku.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Proces.h"
#include "recorder/MicNahravac.h"
#include "platform/media/PrevodZvuku.h"
#include "recorder/UrovneZvuku.h"

namespace {

using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

double cpuSekund() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct Slozka {
  std::filesystem::path cesta = tyrka::sys::novaDocasnaSlozka("mic-bench-");
  ~Slozka() {
    std::error_code ec;
    std::filesystem::remove_all(cesta, ec);
  }
};

bool spust(std::vector<std::string> argumenty) {
  tyrka::sys::Prikaz p;
  p.argumenty = std::move(argumenty);
  p.limit = 60s;
  return tyrka::sys::spust(p).uspech();
}

// Plays a file into a sink until stopped.
std::jthread prehravej(std::filesystem::path soubor, std::string vystup) {
  return std::jthread([soubor, vystup](std::stop_token stop) {
    tyrka::sys::Prikaz p;
    p.argumenty = {"paplay", "-d", vystup, soubor.string()};
    tyrka::sys::spust(p, stop);
  });
}

// The computer's sound of a meeting as the recorder routes it: converted on the capture queue, metered,
// written to "system.m4a".
class ZvukPocitace final {
 public:
  explicit ZvukPocitace(const std::filesystem::path& soubor)
      : zapis_(soubor, {.frekvence_hz = 48000, .kanaly = 1, .bitovyTok_bps = 64000, .fragmenty = true}) {}
  void spust() {
    zdroj_.spust([this](tyrka::media::ZvukovyBlok b) { fronta_.async([this, b = std::move(b)] { prijmi(b); }); },
                 [](const std::string&) {});
  }
  void zastav() {
    zdroj_.zastav();
    fronta_.sync([this] { zapis_.dokonci(); });
  }

 private:
  void prijmi(const tyrka::media::ZvukovyBlok& b) {
    urovne_.zmerUroven(b, tyrka::TypVystupu::zvuk, false);
    prevod_.preved(b, [this](tyrka::media::ZvukovyBlok v) { zapis_.zapis(v); });
  }
  // Blocks of about the length the microphone recorder asks for.
  tyrka::audio::PulseZvukPocitace zdroj_{{.frekvence_hz = 48000, .kanaly = 0, .fragment_ms = std::chrono::milliseconds(85)}};
  tyrka::PrevodZvuku prevod_{"zvuk počítače"};
  tyrka::UrovneZvuku urovne_;
  tyrka::media::ZapisZvuku zapis_;
  tyrka::sys::Fronta fronta_{"cz.zubrovnik.tyrka.audio"};
};

void NahravaniSchuzky(benchmark::State& state) {
  Slozka slozka;
  const auto rec = slozka.cesta / "rec.wav";
  if (!spust({"espeak-ng", "-v", "cs", "-w", rec.string(), "Dobrý den, tohle je zkouška nahrávání schůzky."}) ||
      !spust({"sox", rec.string(), "-r", "48000", (slozka.cesta / "rec48.wav").string(), "repeat", "6"})) {
    state.SkipWithError("nejde připravit řeč (espeak-ng, sox)");
    return;
  }
  const char* vstup = std::getenv("TYRKA_MIKROFON_VSTUP");
  const char* reproduktor = std::getenv("TYRKA_REPRODUKTOR");
  for (auto _ : state) {
    auto hlas = prehravej(slozka.cesta / "rec48.wav", vstup ? vstup : "tyrka_mikrofon_vstup");
    auto hudba = prehravej(slozka.cesta / "rec48.wav", reproduktor ? reproduktor : "tyrka_reproduktor");
    std::this_thread::sleep_for(500ms);

    tyrka::MicNahravac mic;
    ZvukPocitace system(slozka.cesta / "system.m4a");
    const double cpu0 = cpuSekund();
    const auto t0 = Hodiny::now();
    try {
      mic.spust(slozka.cesta / "mic.m4a", std::chrono::system_clock::now());
      system.spust();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    std::this_thread::sleep_for(10s);
    mic.zastav();
    system.zastav();
    const double cpu = cpuSekund() - cpu0;
    const double sekund = std::chrono::duration<double>(Hodiny::now() - t0).count();
    hlas.request_stop();
    hudba.request_stop();
    const double procent = 100.0 * cpu / sekund;
    state.counters["cpu_procent_jadra"] = procent;
    std::printf("recorder_mic_bench: dvě zvukové stopy schůzky stojí %.2f %% jednoho jádra (limit 5 %%)\n", procent);
  }
}
BENCHMARK(NahravaniSchuzky)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Only against the private server of scripts/test-env: it plays sound and records, so never on the
  // user's own.
  const char* prostredi = std::getenv("TYRKA_TEST_ENV");
  if (!prostredi || std::string(prostredi) != "1") {
    std::printf("recorder_mic_bench: mimo scripts/test-env, měření přeskočeno\n");
    return 0;
  }
  try {
    tyrka::audio::vychoziVystup(1s);
  } catch (const tyrka::audio::ChybaZvuku& e) {
    std::printf("recorder_mic_bench: bez zvukového serveru, měření přeskočeno (%s)\n", e.what());
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
