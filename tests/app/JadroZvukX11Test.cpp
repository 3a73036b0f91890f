// The application's core with its Qt shell on this test place's own sound server: a server stalled (SIGSTOP)
// under a running meeting never holds the bar's event loop and the meeting goes on once it continues; a
// meeting the user starts while the launch's crash recovery mixes long interrupted meetings starts at once.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Jadro.h"
#include "app/ui/App.h"
#include "base/Cas.h"
#include "base/Koren.h"
#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "platform/media/CteckaZvuku.h"
#include "recorder/Nahravac.h"
#include "recorder/SlozkaSchuzky.h"
#include "support/MediaFixtury.h"
#include "support/NastaveniTestPomoc.h"
#include "platform/sys/Proces.h"
#include "support/Prikaz.h"
#include "support/ProstrediTestu.h"
#include "support/QtAplikaceTestu.h"
#include "support/Signal.h"
#include "support/SlysetMikrofon.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

struct AplikaceSJadrem {
  Jadro jadro;
  App app;
  explicit AplikaceSJadrem(Jadro::Zavislosti z) : jadro(std::move(z)), app(jadro) {}
  Jadro::Spusteni spust() { return jadro.spust(app); }
};

// The pid of the sound server PULSE_SERVER names: the peer of a connection to its socket. 0 when it cannot
// be asked.
pid_t pidZvukovehoServeru() {
  const char* server = std::getenv("PULSE_SERVER");
  std::string cesta = server ? server : "";
  if (cesta.starts_with("unix:")) cesta.erase(0, 5);
  sockaddr_un adresa{};
  if (cesta.empty() || cesta.size() >= sizeof(adresa.sun_path)) return 0;
  adresa.sun_family = AF_UNIX;
  std::memcpy(adresa.sun_path, cesta.c_str(), cesta.size() + 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  pid_t pid = 0;
  ucred kdo{};
  socklen_t delka = sizeof(kdo);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&adresa), sizeof(adresa)) == 0 &&
      ::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &kdo, &delka) == 0)
    pid = kdo.pid;
  ::close(s);
  return pid;
}

// Stops a process with SIGSTOP for its own lifetime and continues it however the test ends. Should the test
// process itself be killed (a time-out), a child of it continues the server after `nejdele`, so the place's
// later tests find their server running.
class ZastavenyProces final {
 public:
  ZastavenyProces(pid_t pid, std::chrono::seconds nejdele) : pid_(pid) {
    pojistka_ = ::fork();
    if (pojistka_ == 0) {
      // The child of a threaded process: async-signal-safe calls only.
      timespec zbyva{static_cast<time_t>(nejdele.count()), 0};
      while (::nanosleep(&zbyva, &zbyva) != 0 && errno == EINTR) {
      }
      ::kill(pid, SIGCONT);
      ::_exit(0);
    }
    ::kill(pid_, SIGSTOP);
  }
  ~ZastavenyProces() { pokracuj(); }
  ZastavenyProces(const ZastavenyProces&) = delete;
  ZastavenyProces& operator=(const ZastavenyProces&) = delete;

  void pokracuj() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    pid_ = 0;
    if (pojistka_ > 0) {
      ::kill(pojistka_, SIGKILL);
      ::waitpid(pojistka_, nullptr, 0);
    }
    pojistka_ = -1;
  }

 private:
  pid_t pid_;
  pid_t pojistka_ = -1;
};

// How late the main thread runs a timer due every 20 ms: the largest gap between a run's due time and the
// run itself. A thread of its own that only sleeps in the same steps measures the same for the machine: on a
// busy machine every thread of the process may wait for a core now and then, and only what the main thread
// waits beyond that is the program's.
class MericOdezvy final {
 public:
  MericOdezvy() {
    casovac_.setTimerType(Qt::PreciseTimer);
    casovac_.setInterval(20);
    QObject::connect(&casovac_, &QTimer::timeout, [this] {
      const auto ted = Hodiny::now();
      nejvetsi_ = std::max(nejvetsi_, std::chrono::duration_cast<std::chrono::milliseconds>(ted - dalsi_));
      dalsi_ = ted + 20ms;
      ++behu_;
    });
  }
  ~MericOdezvy() { zastav(); }
  MericOdezvy(const MericOdezvy&) = delete;
  MericOdezvy& operator=(const MericOdezvy&) = delete;

  void spust() {
    dalsi_ = Hodiny::now() + 20ms;
    casovac_.start();
    srovnani_ = std::jthread([this](std::stop_token stop) {
      auto dalsi = Hodiny::now() + 20ms;
      while (!stop.stop_requested()) {
        std::this_thread::sleep_until(dalsi);
        const auto ted = Hodiny::now();
        const auto pozde = std::chrono::duration_cast<std::chrono::milliseconds>(ted - dalsi).count();
        if (pozde > nejvetsiSrovnani_.load()) nejvetsiSrovnani_.store(pozde);
        dalsi = ted + 20ms;
      }
    });
  }
  void zastav() {
    casovac_.stop();
    if (srovnani_.joinable()) {
      srovnani_.request_stop();
      srovnani_.join();
    }
  }
  // The main thread's largest delay, and the thread of comparison's.
  std::chrono::milliseconds nejvetsi() const { return nejvetsi_; }
  std::chrono::milliseconds nejvetsiSrovnani() const { return std::chrono::milliseconds(nejvetsiSrovnani_.load()); }
  int behu() const { return behu_; }

 private:
  QTimer casovac_;
  Hodiny::time_point dalsi_;
  std::chrono::milliseconds nejvetsi_{0};
  int behu_ = 0;
  std::atomic<int64_t> nejvetsiSrovnani_{0};
  std::jthread srovnani_;
};

// The loudness of a recorded track in windows of 100 ms (root mean square, mono 48 kHz).
std::vector<double> hlasitostPoDesetinach(const fs::path& soubor) {
  const auto vzorky = media::nactiZvuk(soubor, {.stopa = 0, .frekvence_hz = 48000, .kanaly = 1});
  std::vector<double> okna;
  constexpr std::size_t kOkno = 4800;
  for (std::size_t od = 0; od + kOkno <= vzorky.size(); od += kOkno) {
    double soucet = 0;
    for (std::size_t i = od; i < od + kOkno; ++i) soucet += double(vzorky[i]) * vzorky[i];
    okna.push_back(std::sqrt(soucet / kOkno));
  }
  return okna;
}

// Plays a file into the microphone on a thread of its own, with a short playback latency (by default the
// server buffers two seconds of it before the microphone hears any). Destroying it ends the player.
class DoMikrofonu final {
 public:
  explicit DoMikrofonu(fs::path soubor) {
    vlakno_ = std::jthread([this, soubor = std::move(soubor)](std::stop_token stop) {
      sys::Prikaz p;
      p.argumenty = {"paplay", "--latency-msec=20", "-d", test::vstupMikrofonu(), soubor.string()};
      p.limit = 60s;
      vysledek_ = sys::spust(p, stop);
    });
  }
  ~DoMikrofonu() { zastav(); }
  DoMikrofonu(const DoMikrofonu&) = delete;
  DoMikrofonu& operator=(const DoMikrofonu&) = delete;

  // Ends the player at once.
  void zastav() {
    vlakno_.request_stop();
    if (vlakno_.joinable()) vlakno_.join();
  }
  // Waits for the end of the file.
  const sys::VysledekProcesu& dohraj() {
    if (vlakno_.joinable()) vlakno_.join();
    return vysledek_;
  }

 private:
  sys::VysledekProcesu vysledek_;
  std::jthread vlakno_;
};

// A tone at 0.6 of full scale reads far above this; the silent test room far below.
constexpr double kNahlas = 0.05;

// A meeting track as the recorder leaves it when the program is killed: AAC at 64 kbit/s, mono 48 kHz, in
// fragments of 5 s with the header in the first of them and no index at the end. `delka_s` of a quiet tone.
fs::path prerusenaStopa(const fs::path& slozka, const std::string& nazev, int delka_s) {
  const fs::path cil = slozka / nazev;
  test::spustPrikaz({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "sine=f=220:r=48000:d=" + std::to_string(delka_s), "-af", "volume=0.1", "-ac", "1", "-c:a",
                     "aac", "-b:a", "64k", "-f", "mp4", "-movflags", "delay_moov+default_base_moof+skip_trailer",
                     "-frag_duration", "5000000", cil.string()},
                    300s);
  return cil;
}

class JadroZvukTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    if (!test::vProstrediTestu()) GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
    // No noise-suppression runs on the meetings here, and the launch does not open the login form.
    uloziste().nastav("cisteniZvuku", false);
    nastavKodNabidnut(true);
  }

  Jadro::Zavislosti zavislosti() {
    // The service is a closed port on this computer: no request of the launch leaves it.
    domov.nastavServer("http://127.0.0.1:9");
    Jadro::Zavislosti z;
    z.argumenty = {"ZRMTyrka"};
    z.sousede = Sousede::vychozi([](std::string_view) {});
    z.ukonciSmycku = [](int) {};
    return z;
  }

  // Stops the running meeting through the control and keeps it (a short meeting is offered for discarding).
  static void zastavAPonechej(Jadro& jadro) {
    jadro.nahravani().prepni(RezimNahravani::schuzka, 0);
    ASSERT_TRUE(test::zpracujDokud([&] { return !jadro.nahravani().nahravac().rezim() && !jadro.nahravani().rizeni().prepina(); }, 60s));
    if (jadro.nahravani().panelZprav().viditelny() && jadro.nahravani().panelZprav().ponechat) jadro.nahravani().panelZprav().ponechat();
  }
};

// The sound server stands still for 10 s in the middle of a meeting: the 1 s tick, the meeting probes, the
// level meter and the mouse watch go on, and the main thread answers its events in time all along; once the
// server continues, what the microphone hears is recorded into the same meeting.
TEST_F(JadroZvukTest, ZastavenyZvukovyServerNezdrziListuASchuzkaPokracuje) {
  const pid_t server = pidZvukovehoServeru();
  ASSERT_GT(server, 1) << "the sound server of this place cannot be found";
  const auto ton = test::udelejTon(domov.tmp(), "ton.wav", {.frekvence_hz = 440, .delka_s = 4, .amplituda = 0.6});

  AplikaceSJadrem a(zavislosti());
  ASSERT_EQ(a.spust(), Jadro::Spusteni::bezi);
  auto& jadro = a.jadro;
  jadro.nahravani().prepni(RezimNahravani::schuzka, 0);
  ASSERT_TRUE(test::zpracujDokud(
      [&] { return jadro.nahravani().nahravac().rezim() == RezimNahravani::schuzka && !jadro.nahravani().rizeni().prepina(); }, 30s));
  const auto slozka = jadro.nahravani().nahravac().slozka();
  ASSERT_TRUE(slozka);
  test::zpracujPo(2500ms);  // the ticks and the probes run over the recording

  MericOdezvy meric;
  {
    ZastavenyProces zastaveny(server, 60s);
    meric.spust();
    // The event loop as the program runs it: asleep until an event comes (a busy loop of the test's own
    // would lose its core to every thread that sleeps on a loaded machine).
    QEventLoop smycka;
    QTimer::singleShot(10s, &smycka, &QEventLoop::quit);
    smycka.exec();
    meric.zastav();
  }
  EXPECT_LT(meric.nejvetsi(), 100ms + meric.nejvetsiSrovnani())
      << "the main thread was held while the sound server stood still (a thread of comparison waited at most "
      << meric.nejvetsiSrovnani().count() << " ms)";
  EXPECT_GT(meric.behu(), 250) << "the timer hardly ran";
  ASSERT_EQ(jadro.nahravani().nahravac().rezim(), RezimNahravani::schuzka) << jadro.nahravani().panelZprav().text();

  // The server continues: the microphone is heard in the same meeting.
  DoMikrofonu mluvi(ton);
  test::zpracujPo(4500ms);
  const auto prehrano = mluvi.dohraj();
  ASSERT_TRUE(prehrano.uspech()) << prehrano.chyby;
  test::zpracujPo(1s);  // the last of it through the microphone's stream
  ASSERT_EQ(jadro.nahravani().nahravac().rezim(), RezimNahravani::schuzka) << jadro.nahravani().panelZprav().text();
  ASSERT_NO_FATAL_FAILURE(zastavAPonechej(jadro));

  // Nothing was played before: every loud stretch of the track is the tone played after the stall.
  const auto okna = hlasitostPoDesetinach(*slozka / "mic.m4a");
  const auto nahlas = std::count_if(okna.begin(), okna.end(), [](double r) { return r > kNahlas; });
  EXPECT_GE(nahlas, 20) << "of " << okna.size() << " tenths of a second";
}

// Two meetings a crash interrupted, 30 minutes each, wait for the recovery that runs at once after the launch.
// The user starts a meeting while the recovery works on one of them, speaking as they click and for 5 s after:
// the meeting starts at once, so its microphone track holds the voice from its first second (a start that
// waited for the recovery would find the user silent again). The recovery never touches the new meeting, and both interrupted
// meetings end up finished (a folder the recovery reached while the new meeting recorded waits for the next
// launch).
TEST_F(JadroZvukTest, ObnovaPrerusenychNezdrziNovouSchuzku) {
  constexpr int kDelka_s = 1800;
  const auto stopa = prerusenaStopa(domov.tmp(), "stopa.m4a", kDelka_s);
  const auto ted = std::chrono::system_clock::now();
  std::vector<fs::path> prerusene;
  for (const auto pred : {40min, 80min}) {
    const fs::path slozka = koren() / "schuzky" / casovaZnacka(ted - pred);
    fs::create_directories(slozka);
    for (const char* nazev : {"mic.m4a", "system.m4a"}) fs::copy_file(stopa, slozka / nazev);
    prerusene.push_back(slozka);
  }
  const auto dokoncena = [](const fs::path& slozka) {
    const auto m = CisteniFronta::meta(slozka);
    return m && m->value("dokonceno_po_preruseni", false);
  };
  // The user's words: a tone, the click once it is heard in the microphone, and 5 s of speaking from the
  // click on; mixing 30 minutes takes longer. (The file is longer than anything the test lets it play.)
  constexpr double kRec_s = 5;
  const auto ton = test::udelejTon(domov.tmp(), "ton.wav", {.frekvence_hz = 440, .delka_s = 60, .amplituda = 0.6});

  std::optional<fs::path> nova;
  {
    auto z = zavislosti();
    z.zotaveniPo = 0ms;
    // The user is already speaking when the program starts, and clicks as soon as the recovery is at work.
    DoMikrofonu mluvi(ton);
    ASSERT_TRUE(test::slysetVMikrofonu(kNahlas)) << "the tone never reached the microphone";
    AplikaceSJadrem a(std::move(z));
    ASSERT_EQ(a.spust(), Jadro::Spusteni::bezi);
    auto& jadro = a.jadro;
    // The recovery holds a meeting's lock (its file exists while held) from before its first look at the
    // tracks until its metadata is written; the mix's own file lasts only a part of that.
    ASSERT_TRUE(test::zpracujDokud(
        [&] {
          return std::any_of(prerusene.begin(), prerusene.end(), [](const fs::path& s) {
            return fs::exists(s / ".nahravani.zamek") || fs::exists(s / "smichano.tmp.m4a");
          });
        },
        120s))
        << "the recovery was not seen at work";
    jadro.nahravani().prepni(RezimNahravani::schuzka, 0);
    test::zpracujPo(std::chrono::milliseconds(static_cast<int>(kRec_s * 1000)));  // the user speaks
    mluvi.zastav();
    // However long the start takes, the recorded track tells whether it waited.
    ASSERT_TRUE(test::zpracujDokud(
        [&] { return jadro.nahravani().nahravac().rezim() == RezimNahravani::schuzka && !jadro.nahravani().rizeni().prepina(); }, 120s))
        << jadro.nahravani().panelZprav().text();
    nova = jadro.nahravani().nahravac().slozka();
    ASSERT_TRUE(nova);
    ASSERT_NO_FATAL_FAILURE(zastavAPonechej(jadro));
  }

  // What the user said from the click on is in the track from its start: its first second has the voice (the
  // start and the microphone stream's first delivery take a fraction of it), and so has most of the rest (a
  // starved server's holes and jumps in the capture leave the pitch unmeasurable; nothing else is loud in the
  // microphone). A start that waited for the mix would have found the first seconds silent.
  const auto vzorky = media::nactiZvuk(*nova / "mic.m4a", {.stopa = 0, .frekvence_hz = 48000, .kanaly = 1});
  const auto prvni = test::zvucneUseky(vzorky, 0, 1.0, kNahlas);
  const auto hlas = test::zvucneUseky(vzorky, 0, kRec_s, kNahlas);
  EXPECT_GE(prvni.podil, 0.5) << "of the new meeting's first second has the voice";
  EXPECT_GE(hlas.podil * kRec_s, 3.5) << "seconds of the voice in the new meeting's first " << kRec_s << " s";
  const auto metaNove = CisteniFronta::meta(*nova);
  ASSERT_TRUE(metaNove);
  EXPECT_FALSE(metaNove->contains("dokonceno_po_preruseni"));

  // The next launch finishes what the first one left; the new meeting is not touched.
  {
    auto z = zavislosti();
    z.zotaveniPo = 0ms;
    AplikaceSJadrem a(std::move(z));
    ASSERT_EQ(a.spust(), Jadro::Spusteni::bezi);
    ASSERT_TRUE(test::zpracujDokud([&] { return dokoncena(prerusene[0]) && dokoncena(prerusene[1]); }, 240s));
  }
  for (const auto& slozka : prerusene) {
    SCOPED_TRACE(slozka.filename().string());
    const auto m = CisteniFronta::meta(slozka);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value("status", ""), "completed");
    EXPECT_EQ(m->value("duration_seconds", 0), kDelka_s);
    const auto smichano = slozkaSchuzky::delkaMedia(slozka / "smichano.m4a");
    ASSERT_TRUE(smichano);
    EXPECT_NEAR(*smichano, kDelka_s, 2);
  }
  EXPECT_EQ(CisteniFronta::meta(*nova), metaNove);
}

}  // namespace
}  // namespace tyrka
