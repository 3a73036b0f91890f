// The capture stream on the real X display and sound server of scripts/test-env: whole-display frames,
// the computer's sound, one window alone, the fallback when it closes, switching and reconnecting.

#include "recorder/ObrazovkaVidea.h"
#include "recorder/StreamNahravace.h"
#include "recorder/SystemoveZdroje.h"

#include "platform/capture/TestovaciDisplej.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/HlavniVlakno.h"
#include "support/Cekani.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

#include "support/LogZachyt.h"
#include "SberStreamu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using tyrka::ObrazovkaVidea;
using tyrka::RezimNahravani;
using tyrka::StreamNahravace;
using tyrka::TypVystupu;
using tyrka::test::pockejNa;
using Hodiny = std::chrono::steady_clock;

namespace {

// Each test starts a recording through the fixture, then changes what the display shows or what
// plays. Results are judged from the samples gathered on the capture queue, the log lines and the
// count of source-change callbacks. The picture's source is told by the colour of its centre
// pixel, the sound by its loudness and zero crossings. Frames are matched to events by capture
// time, not arrival, so one still queued from before a switch is not mistaken for a new one.
constexpr auto kVideo = RezimNahravani::video;
constexpr auto kSchuzka = RezimNahravani::schuzka;

class ZachytavaniX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("TYRKA_TEST_ENV")) GTEST_SKIP() << "runs under scripts/test-env";
    StreamNahravace::Volby v;
    // The main display, the default input: nothing is read from the user's settings or devices.
    v.displejVidea = [](const std::vector<tyrka::capture::Displej>& d) { return ObrazovkaVidea::displej(d, std::nullopt); };
    // An empty answer means no replacement microphone, whatever devices the machine has.
    v.mikrofonMistoTelefonu = [] { return std::optional<std::string>(); };
    sn = std::make_unique<StreamNahravace>(fronta, sber.prijemce(), std::move(v));
    // Only calls on the main thread are counted, so an expected count of 1 checks the thread as
    // well as the call.
    sn->nastavZdrojZmenen([this] {
      if (tyrka::sys::jsemNaHlavnimVlakne()) zmeneno.fetch_add(1);
    });
  }
  // This runs after a skipped SetUp too, when sn is still null. The stream is stopped and
  // destroyed before the check, so callbacks made during the shutdown are covered by it.
  void TearDown() override {
    if (sn) sn->zastavStream();
    sn.reset();
    EXPECT_EQ(sber.mimoFrontu(), 0) << "a callback ran off the capture queue";
  }

  // The stream is handed over only once it runs: if spust() throws, sn never receives it and the
  // test ends there.
  void nahravej(RezimNahravani r) {
    sn->zacni();
    auto s = sn->postavStream(r);
    s->spust();
    sn->nastavStream(std::move(s));
  }
  bool obsahujeRadek(const std::string& radek) const {
    // One copy is searched, because both iterators have to come from the same container.
    const auto r = log.radky();
    return std::find(r.begin(), r.end(), radek) != r.end();
  }
  // The first frame taken after this call (a still picture comes once a second).
  std::optional<tyrka::test::Prijato> novySnimek() {
    // The time is taken on the clock that stamps the frames, and only later stamps are accepted.
    // After 5 s without such a frame the result is empty.
    const auto od = Hodiny::now().time_since_epoch();
    std::optional<tyrka::test::Prijato> novy;
    pockejNa([&] {
      for (const auto& f : sber.typu(TypVystupu::obraz))
        if (f.cas > od) {
          novy = f;
          return true;
        }
      return false;
    }, 5s);
    return novy;
  }

  // Members are destroyed in reverse order, so sn goes before the counter and the collector its
  // callbacks use, and the collector before the queue it refers to.
  tyrka::test::LogZachyt log;
  tyrka::sys::Fronta fronta{"cz.zubrovnik.tyrka.audio"};
  tyrka::test::SberStreamu sber{fronta};
  std::atomic<int> zmeneno{0};
  std::unique_ptr<StreamNahravace> sn;
};

TEST_F(ZachytavaniX11, TheWholeDisplayComesAtItsSizeAbout24TimesASecondWhileThePictureChanges) {
  tyrka::test::TestovaciDisplej t;
  const auto okno = t.vytvor({.meze = {100, 100, 400, 300}, .barva = 0x2244DD});
  nahravej(kVideo);
  const uint32_t hlavni = ObrazovkaVidea::hlavni(tyrka::SystemoveZdroje::sdilene().displeje());
  EXPECT_TRUE(obsahujeRadek("video: obrazovka " + std::to_string(hlavni) + " 1920×1080")) << log.radky().front();

  // The picture changes all the time.
  std::atomic<bool> konec{false};
  // The painter opens its own display object inside the thread instead of sharing t with the test.
  std::thread malir([&] {
    tyrka::test::TestovaciDisplej kreslic;
    for (uint32_t i = 0; !konec.load(); ++i) {
      // The colour differs from one step to the next: 0x050B13, then 0x0A1626. The mask keeps it
      // within 24 bits as the product grows.
      kreslic.prebarvi(okno, (i * 0x050B13) & 0xFFFFFF);
      std::this_thread::sleep_for(10ms);  // a picture that changes faster than frames are taken
    }
  });
  // Counting begins half a second from now, which leaves out the start-up; the 2.5 s sleep then
  // gives about two seconds of measured time.
  const auto od = Hodiny::now() + 500ms;
  std::this_thread::sleep_for(2500ms);  // real time: the frames of two seconds of a changing picture
  const auto po = Hodiny::now();
  // The thread is joined before any ASSERT below can leave the test, as destroying a joinable
  // std::thread ends the whole process.
  konec = true;
  malir.join();
  sn->zastavStream();

  const auto snimky = sber.typu(TypVystupu::obraz);
  const auto behem = std::count_if(snimky.begin(), snimky.end(), [&](const auto& f) {
    return f.cas >= od.time_since_epoch() && f.cas < po.time_since_epoch();
  });
  // Over two seconds, 48 frames give 24 a second. The limits allow roughly 32 to 50 frames, so a
  // busy machine may lose some, but the configured rate may hardly be exceeded.
  const double zaSekundu = double(behem) / std::chrono::duration<double>(po - od).count();
  EXPECT_GE(zaSekundu, 16.0);
  EXPECT_LE(zaSekundu, 25.0);
  for (const auto& f : snimky) {
    ASSERT_EQ(f.sirka, 1920);
    ASSERT_EQ(f.vyska, 1080);
  }
  // A video also carries the computer's sound and the microphone, both 48 kHz mono.
  for (auto typ : {TypVystupu::zvuk, TypVystupu::mikrofon}) {
    const auto bloky = sber.typu(typ);
    ASSERT_FALSE(bloky.empty()) << int(typ);
    for (const auto& b : bloky) {
      EXPECT_EQ(b.frekvence, 48000);
      EXPECT_EQ(b.kanaly, 1);
    }
  }
}

TEST_F(ZachytavaniX11, AMeetingHearsWhatTheComputerPlaysAt48kHzMono) {
  // The process id and the clock keep the directories of parallel runs apart.
  const auto slozka = std::filesystem::temp_directory_path() /
                      ("tyrka-stream-" + std::to_string(::getpid()) + "-" + std::to_string(Hodiny::now().time_since_epoch().count()));
  std::filesystem::create_directories(slozka);
  const auto ton = tyrka::test::udelejTon(slozka, "ton.wav", {.frekvence_hz = 440, .delka_s = 1.5, .kanaly = 2});

  nahravej(kSchuzka);
  const char* reproduktor = std::getenv("TYRKA_REPRODUKTOR");
  tyrka::test::spustPrikaz({"paplay", "-d", reproduktor ? reproduktor : "tyrka_reproduktor", ton.string()}, 20s);
  std::this_thread::sleep_for(200ms);  // the end of the tone on its way from the server
  sn->zastavStream();
  std::filesystem::remove_all(slozka);

  const auto bloky = sber.typu(TypVystupu::zvuk);
  ASSERT_FALSE(bloky.empty());
  for (const auto& b : bloky) {
    EXPECT_EQ(b.frekvence, 48000);
    EXPECT_EQ(b.kanaly, 1);
  }
  // Unlike a video, a meeting gets no microphone samples from this stream.
  EXPECT_EQ(sber.pocet(TypVystupu::mikrofon), 0u);
  // The loudest second is the tone: its level and its pitch.
  const auto v = sber.vzorkyZvuku();
  // Enough for at least two positions of the one-second window below.
  ASSERT_GT(v.size(), 48000u + 4800u);
  double nejvic = 0;
  size_t kde = 0;
  // A one-second window moves in steps of 0.1 s and the one with the most energy wins. The tone
  // lasts 1.5 s, so at least one position lies wholly inside it, however much silence came first.
  for (size_t i = 0; i + 48000 <= v.size(); i += 4800) {
    double e = 0;
    for (size_t j = i; j < i + 48000; ++j) e += double(v[j]) * v[j];
    if (e > nejvic) {
      nejvic = e;
      kde = i;
    }
  }
  // The root mean square of a sine is its amplitude divided by √2, so this asks for an amplitude
  // above about 0.28.
  EXPECT_GT(std::sqrt(nejvic / 48000), 0.2);
  // A sine rises through zero once per period, so one second of 440 Hz gives about 440 crossings.
  // The tolerance covers the cut at both ends of the window.
  int pruchodu = 0;
  for (size_t j = kde + 1; j < kde + 48000; ++j)
    if (v[j - 1] < 0 && v[j] >= 0) ++pruchodu;
  EXPECT_NEAR(pruchodu, 440, 5);
  // The meeting's picture: 2 × 2.
  for (const auto& f : sber.typu(TypVystupu::obraz)) EXPECT_EQ(f.sirka * f.vyska, 4);
}

TEST_F(ZachytavaniX11, AWindowAloneAtItsEvenSizeThenTheWholeDisplayOnceItCloses) {
  tyrka::test::TestovaciDisplej t;
  const uint32_t modra = 0x2244DD;
  // Both sides are odd on purpose: the recorded size has to be rounded down to even numbers,
  // 301×201 to 300×200.
  const auto okno = t.vytvor({.meze = {200, 200, 301, 201}, .barva = modra});
  // The window is chosen before the stream is built, so the recording takes its size from the
  // window.
  sn->nastavJenOkno(uint32_t(okno));
  nahravej(kVideo);
  auto f = novySnimek();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->sirka, 300);
  EXPECT_EQ(f->vyska, 200);
  // Frames carry full alpha in the top byte, so the colour is expected as 0xFF2244DD.
  EXPECT_EQ(f->stred, 0xFF000000u | modra);
  ASSERT_EQ(log.radky().size(), 1u);
  EXPECT_TRUE(log.radky().front().starts_with("video: obrazovka ")) << log.radky().front();
  EXPECT_TRUE(log.radky().front().ends_with(" 300×200")) << log.radky().front();

  // The application's monitor asks once a second.
  tyrka::sys::Fronta monitor("cz.zubrovnik.tyrka.test-monitor");
  auto tik = monitor.opakuj(1s, [this] { sn->hlidejOkno(kVideo); });
  std::this_thread::sleep_for(300ms);  // the window goes while the monitor runs, between two of its looks
  t.znic(okno);
  const auto zavreno = Hodiny::now();
  const std::string prepnuto = "video: zdroj přepnut na celou obrazovku";
  ASSERT_TRUE(pockejNa([&] { return obsahujeRadek(prepnuto); }, 5s));
  const auto za = Hodiny::now() - zavreno;
  // The repeated look is cancelled here, as its callback uses sn, which TearDown destroys.
  tik->zrus();
  // The next look is at most a second away, which leaves about 0.8 s for the switch itself.
  EXPECT_LT(za, 1800ms) << "the switch came late";
  const auto r = log.radky();
  const auto zavrene = std::find(r.begin(), r.end(),
                                 "video: nahrávané okno " + std::to_string(uint32_t(okno)) +
                                     " se zavřelo, přepínám na celou obrazovku");
  // Both lines must be present before their positions are compared: the closing is logged first,
  // then the switch.
  ASSERT_NE(zavrene, r.end());
  EXPECT_LT(zavrene, std::find(r.begin(), r.end(), prepnuto));
  // The callback may reach the main thread later than the log line appears, so it is waited for.
  EXPECT_TRUE(pockejNa([&] { return zmeneno.load() == 1; }, 5s));
  // The choice of window is dropped as well; 0 stands for the whole display.
  EXPECT_EQ(sn->jenOkno(), 0u);
  // The movie keeps its size: the display comes scaled into it.
  f = novySnimek();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->sirka, 300);
  EXPECT_EQ(f->vyska, 200);
}

TEST_F(ZachytavaniX11, SwitchingFromTheDisplayToAWindowAndBack) {
  tyrka::test::TestovaciDisplej t;
  const uint32_t zelena = 0x22BB44;
  const auto okno = t.vytvor({.meze = {20, 20, 401, 301}, .barva = zelena});
  nahravej(kVideo);
  auto f = novySnimek();
  ASSERT_TRUE(f);
  // The window ends near 421×321, far from the display's centre at 960×540, so green in the middle
  // can later come only from the switch.
  EXPECT_NE(f->stred, 0xFF000000u | zelena);

  sn->prepniZdroj(kVideo, uint32_t(okno));
  EXPECT_TRUE(obsahujeRadek("video: zdroj přepnut na okno " + std::to_string(uint32_t(okno))));
  f = novySnimek();
  ASSERT_TRUE(f);
  // 400 × 300 fitted into 1920 × 1080: the window in the middle, black at the sides.
  EXPECT_EQ(f->sirka, 1920);
  // Height sets the scale: 1080 / 300 = 3.6 is less than 1920 / 400 = 4.8. The picture becomes
  // 1440×1080 with 240 black columns on each side.
  EXPECT_EQ(f->vyska, 1080);
  EXPECT_EQ(f->stred, 0xFF000000u | zelena);
  EXPECT_EQ(f->okraj, 0xFF000000u);

  sn->prepniZdroj(kVideo, 0);
  EXPECT_TRUE(obsahujeRadek("video: zdroj přepnut na celou obrazovku"));
  f = novySnimek();
  ASSERT_TRUE(f);
  EXPECT_NE(f->stred, 0xFF000000u | zelena);
  // A switch the caller asked for is not announced through the callback, unlike one forced by a
  // closing window.
  EXPECT_EQ(zmeneno.load(), 0);
}

TEST_F(ZachytavaniX11, AReconnectedStreamGoesOnDelivering) {
  nahravej(kVideo);
  ASSERT_TRUE(novySnimek());
  ASSERT_TRUE(sn->obnov(kVideo));
  EXPECT_EQ(sn->obnovy(), 1);
  // The counts are taken after the reconnection, so both sounds must bring more than five further
  // blocks each; those gathered earlier do not help.
  const size_t zvuku = sber.pocet(TypVystupu::zvuk), mikrofonu = sber.pocet(TypVystupu::mikrofon);
  EXPECT_TRUE(novySnimek());
  EXPECT_TRUE(pockejNa([&] {
    return sber.pocet(TypVystupu::zvuk) > zvuku + 5 && sber.pocet(TypVystupu::mikrofon) > mikrofonu + 5;
  }, 5s));
}

}  // namespace
