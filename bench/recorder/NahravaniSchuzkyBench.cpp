// Recording a meeting against the ffmpeg tool recording the same two sounds, in the same run, alternating,
// several times; the cost counted is the process's CPU plus the sound server's CPU over the same time.
//
//   recorder_mic_bench [--sekund=20] [--opakovani=3]
//
// Ours, as the recorder records a meeting: the microphone recorder writing "mic.m4a" from the default input,
// and the capture stream in its meeting configuration (the computer sound from the default output's monitor
// in the stream's own pieces, and the 2 × 2 picture of the display once a second), its sound metered and
// written to "system.m4a" by the meeting's computer-sound track, on the capture queue.
// ffmpeg: the same two sources read with its pulse input and encoded the same way (AAC, 48 kHz mono,
// 64 kbit/s, the fast coder, fragmented MP4), with the tool's own capture defaults:
//   ffmpeg -f pulse -i @DEFAULT_MONITOR@ -f pulse -i @DEFAULT_SOURCE@ -map 0:a … system.m4a -map 1:a … mic.m4a
// Speech plays into the virtual microphone and into the output meanwhile, as in a call (the players are
// other processes and not counted). The sound server is the private one of scripts/test-env, found by its
// runtime folder; without that environment the measurement is skipped. The X server's CPU over the same
// time is printed beside (the picture is read by it; ffmpeg reads none), not counted in the ratio.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/ZvukovaZarizeni.h"
#include "platform/capture/X11Displeje.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/Proces.h"
#include "recorder/MicNahravac.h"
#include "recorder/SystemoveZdroje.h"
#include "recorder/UrovneZvuku.h"
#include "recorder/ZachytavaciStream.h"
#include "recorder/ZapisSystemu.h"
#include "../PomocBench.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tyrka::bench;
using Hodiny = std::chrono::steady_clock;

double cpu(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double cpuSekund() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpu(r);
}

// The first process named `program` of which `jeTo` holds, given its /proc folder.
std::optional<pid_t> najdiProces(const std::string& program, const std::function<bool(const fs::path&)>& jeTo) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string jmeno = e.path().filename().string();
    if (jmeno.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(e.path() / "comm");
    std::string c;
    std::getline(comm, c);
    if (c == program && jeTo(e.path())) return static_cast<pid_t>(std::stol(jmeno));
  }
  return std::nullopt;
}

// The sound server that scripts/test-env started for this environment: the one whose environment holds our
// runtime folder (other engineers' environments run beside).
std::optional<pid_t> zvukovyServer() {
  const char* hodnota = std::getenv("PULSE_RUNTIME_PATH");
  if (!hodnota) return std::nullopt;
  const std::string hledam = std::string("PULSE_RUNTIME_PATH=") + hodnota;
  return najdiProces("pulseaudio", [&](const fs::path& proc) {
    std::ifstream env(proc / "environ", std::ios::binary);
    for (std::string v; std::getline(env, v, '\0');)
      if (v == hledam) return true;
    return false;
  });
}

// The X server of our DISPLAY: the Xvfb holding a socket of that display's name (it starts before the
// environment that names it is exported, so its own environment tells nothing).
std::optional<pid_t> xServer() {
  const char* displej = std::getenv("DISPLAY");
  if (!displej || displej[0] != ':') return std::nullopt;
  const std::string cislo(displej + 1, std::strcspn(displej + 1, "."));
  const std::string cesta = "/tmp/.X11-unix/X" + cislo;
  std::set<std::string> sokety;
  std::ifstream unix("/proc/net/unix");
  for (std::string radek; std::getline(unix, radek);) {
    std::istringstream r(radek);
    std::string pole[8];
    for (auto& p : pole) r >> p;
    if (pole[7] == cesta || pole[7] == "@" + cesta) sokety.insert("socket:[" + pole[6] + "]");
  }
  if (sokety.empty()) return std::nullopt;
  return najdiProces("Xvfb", [&](const fs::path& proc) {
    std::error_code ec;
    for (fs::directory_iterator fd(proc / "fd", ec), konec; !ec && fd != konec; fd.increment(ec)) {
      std::error_code ec2;
      if (sokety.contains(fs::read_symlink(fd->path(), ec2).string())) return true;
    }
    return false;
  });
}

bool spust(std::vector<std::string> argumenty) {
  tyrka::sys::Prikaz p;
  p.argumenty = std::move(argumenty);
  p.limit = 60s;
  return tyrka::sys::spust(p).uspech();
}

// Plays a file into a sink until stopped.
std::jthread prehravej(fs::path soubor, std::string vystup) {
  return std::jthread([soubor, vystup](std::stop_token stop) {
    while (!stop.stop_requested()) {
      tyrka::sys::Prikaz p;
      p.argumenty = {"paplay", "-d", vystup, soubor.string()};
      tyrka::sys::spust(p, stop);
    }
  });
}

// The meeting's sound as the recorder records it.
class NaseSchuzka final {
 public:
  explicit NaseSchuzka(const fs::path& slozka) : slozka_(slozka) {
    tyrka::capture::X11Displeje displeje;
    const auto seznam = displeje.seznam();
    if (seznam.empty()) throw std::runtime_error("žádný displej");
    tyrka::KonfiguraceStreamu k;  // as the recorder configures a meeting
    k.zvukPocitace = true;
    k.bezVlastnihoZvuku = true;
    k.frekvence_hz = 48000;
    k.kanaly = 1;
    k.sirka = 2;
    k.vyska = 2;
    k.minInterval = 1s;
    stream_ = std::make_unique<tyrka::ZachytavaciStream>(
        tyrka::FiltrObsahu::celyDisplej(seznam.front()), k,
        tyrka::ZachytavaciStream::Prijemce{
            .naVzorek = [this](const tyrka::ZachytavaciStream::Vzorek& v, tyrka::TypVystupu typ) {
              const auto* blok = std::get_if<tyrka::media::ZvukovyBlok>(&v);
              if (!blok) {  // the once-a-second picture: taken, counted, not kept
                obrazu_.fetch_add(1);
                return;
              }
              urovne_.zmerUroven(*blok, typ, false);
              if (typ == tyrka::TypVystupu::zvuk) system_.pridej(*blok);
            },
            .naChybu = [](const std::string&) {}},
        fronta_, zdroje_);
    stream_->pridejVystup(tyrka::TypVystupu::zvuk);
    stream_->pridejVystup(tyrka::TypVystupu::obraz);
  }
  void spust() {
    const auto t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(Hodiny::now().time_since_epoch());
    system_.zacni(slozka_ / "system.m4a", t0);
    mic_.spust(slozka_ / "mic.m4a", std::chrono::system_clock::now());
    stream_->spust();
  }
  void zastav() {
    stream_->zastav();
    mic_.zastav();
    system_.dokonci();
  }
  // Pictures delivered so far. Any thread.
  int obrazu() const { return obrazu_.load(); }

 private:
  fs::path slozka_;
  tyrka::sys::Fronta fronta_{"cz.zubrovnik.tyrka.audio"};
  tyrka::SystemoveZdroje zdroje_;
  tyrka::UrovneZvuku urovne_;
  tyrka::ZapisSystemu system_;
  tyrka::MicNahravac mic_;
  std::atomic<int> obrazu_{0};
  std::unique_ptr<tyrka::ZachytavaciStream> stream_;
};

struct Servery {
  pid_t zvuk = 0;
  std::optional<pid_t> x;
  double cpuX() const { return x ? cpuProcesu(*x) : 0; }
};

struct Mereni {
  double proces = 0;
  double server = 0;
  double x = 0;  // the X server, beside
  double stena = 0;
  int obrazu = 0;  // ours: the pictures taken over the time measured
  double soucet() const { return proces + server; }
};

// CPU is taken over the steady part of each recording, from 2 s after its start to 0.5 s before its end: the
// start of a process (ffmpeg loads some hundred libraries) and of its encoders is not what a meeting of an
// hour costs.
constexpr double kOd = 2.0, kPredKoncem = 0.5;

Mereni nase(const fs::path& slozka, const Servery& servery, double sekund) {
  NaseSchuzka schuzka(slozka);
  const auto t0 = Hodiny::now();
  schuzka.spust();
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(kOd));
  const double cpu0 = cpuSekund(), srv0 = cpuProcesu(servery.zvuk), x0 = servery.cpuX();
  const int obrazu0 = schuzka.obrazu();
  const auto od = Hodiny::now();
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(sekund - kPredKoncem));
  Mereni m;
  m.proces = cpuSekund() - cpu0;
  m.server = cpuProcesu(servery.zvuk) - srv0;
  m.x = servery.cpuX() - x0;
  m.stena = std::chrono::duration<double>(Hodiny::now() - od).count();
  m.obrazu = schuzka.obrazu() - obrazu0;
  schuzka.zastav();
  return m;
}

std::optional<Mereni> ffmpeg(const fs::path& slozka, const Servery& servery, double sekund) {
  const std::string t = std::to_string(sekund);
  const std::vector<std::string> kodovani{"-ac", "1", "-ar", "48000", "-c:a", "aac", "-aac_coder", "fast", "-b:a",
                                          "64k", "-movflags", "+frag_keyframe+empty_moov+default_base_moof",
                                          "-frag_duration", "1000000", "-t", t};
  std::vector<std::string> a{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "pulse", "-i", "@DEFAULT_MONITOR@",
                             "-f", "pulse", "-i", "@DEFAULT_SOURCE@", "-map", "0:a"};
  a.insert(a.end(), kodovani.begin(), kodovani.end());
  a.push_back((slozka / "ffmpeg-system.m4a").string());
  a.insert(a.end(), {"-map", "1:a"});
  a.insert(a.end(), kodovani.begin(), kodovani.end());
  a.push_back((slozka / "ffmpeg-mic.m4a").string());
  const auto t0 = Hodiny::now();
  const pid_t pid = spustProgram(a);
  if (pid < 0) return std::nullopt;
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(kOd));
  const double cpu0 = cpuProcesu(pid), srv0 = cpuProcesu(servery.zvuk), x0 = servery.cpuX();
  const auto od = Hodiny::now();
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(sekund - kPredKoncem));
  Mereni m;
  m.proces = cpuProcesu(pid) - cpu0;
  m.server = cpuProcesu(servery.zvuk) - srv0;
  m.x = servery.cpuX() - x0;
  m.stena = std::chrono::duration<double>(Hodiny::now() - od).count();
  int stav = 0;
  if (waitpid(pid, &stav, 0) != pid || !WIFEXITED(stav) || WEXITSTATUS(stav) != 0) return std::nullopt;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is measured
  double sekund = 20;
  int opakovani = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sekund=", 9) == 0) sekund = std::max(5.0, std::atof(argv[i] + 9));
    if (std::strncmp(argv[i], "--opakovani=", 12) == 0) opakovani = std::max(1, std::atoi(argv[i] + 12));
  }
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
  const auto server = zvukovyServer();
  if (!server) {
    std::printf("recorder_mic_bench: proces zvukového serveru nenalezen, měření přeskočeno\n");
    return 0;
  }
  const Servery servery{*server, xServer()};
  if (!servery.x) std::printf("recorder_mic_bench: X server displeje %s nenalezen, sloupce X jsou 0\n", std::getenv("DISPLAY"));
  const fs::path slozka = tyrka::sys::novaDocasnaSlozka("mic-bench-");
  const auto rec = slozka / "rec.wav";
  if (!spust({"espeak-ng", "-v", "cs", "-w", rec.string(), "Dobrý den, tohle je zkouška nahrávání schůzky."}) ||
      !spust({"sox", rec.string(), "-r", "48000", (slozka / "rec48.wav").string(), "repeat", "6"})) {
    std::printf("recorder_mic_bench: nejde připravit řeč (espeak-ng, sox)\n");
    return 1;
  }
  const char* vstup = std::getenv("TYRKA_MIKROFON_VSTUP");
  const char* reproduktor = std::getenv("TYRKA_REPRODUKTOR");
  auto hlas = prehravej(slozka / "rec48.wav", vstup ? vstup : "tyrka_mikrofon_vstup");
  auto hudba = prehravej(slozka / "rec48.wav", reproduktor ? reproduktor : "tyrka_reproduktor");
  std::this_thread::sleep_for(500ms);

  std::printf("nahrávání schůzky (%.0f s) proti ffmpeg, %d× střídavě, zátěž stroje %.1f; CPU v %% jednoho jádra\n",
              sekund, opakovani, zatizeni());
  std::printf("%4s %12s %12s %12s %12s %8s %8s %7s\n", "běh", "naše_proces", "naše_server", "ffmpeg_proc",
              "ffmpeg_server", "naše_X", "ffm_X", "poměr");
  std::vector<double> pomery;
  for (int k = 0; k < opakovani; ++k) {
    Mereni n;
    try {
      n = nase(slozka, servery, sekund);
    } catch (const std::exception& e) {
      std::printf("recorder_mic_bench: naše nahrávání nezačalo (%s)\n", e.what());
      return 1;
    }
    // The picture is part of the job measured: a run in which it did not come once a second does not count.
    if (n.obrazu < static_cast<int>(n.stena) - 1) {
      std::printf("recorder_mic_bench: obraz displeje nepřišel jednou za sekundu (%d za %.1f s)\n", n.obrazu, n.stena);
      return 1;
    }
    const auto f = ffmpeg(slozka, servery, sekund);
    if (!f) {
      std::printf("recorder_mic_bench: ffmpeg selhal\n");
      return 1;
    }
    pomery.push_back((n.soucet() / n.stena) / (f->soucet() / f->stena));
    std::printf("%4d %12.2f %12.2f %12.2f %12.2f %8.2f %8.2f %7.2f\n", k + 1, 100 * n.proces / n.stena,
                100 * n.server / n.stena, 100 * f->proces / f->stena, 100 * f->server / f->stena,
                100 * n.x / n.stena, 100 * f->x / f->stena, pomery.back());
  }
  hlas.request_stop();
  hudba.request_stop();
  std::printf("schůzka: proces + zvukový server, naše ÷ ffmpeg %.2f (rozptyl %.2f–%.2f; cíl ≤ 0.7)\n", median(pomery),
              *std::min_element(pomery.begin(), pomery.end()), *std::max_element(pomery.begin(), pomery.end()));
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(slozka, ec);
  return 0;
}
