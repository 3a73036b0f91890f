// Screen videos recorded by the recorder object for real under scripts/test-env: the X display with test
// windows drawn through a connection of our own, tones played into the sound server's default output and its
// virtual microphone. A 10 s video of the whole display, a writer failure in the middle of a video (the parts
// joined at the stop, or kept as separate videos when they cannot be joined), and a video of one window that
// closes while it is recorded.

#include "recorder/Nahravac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/LogZachyt.h"
#include "support/Prehravani.h"
#include "platform/capture/TestovaciDisplej.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "recorder/ObrazovkaVidea.h"
#include "video/SlepeniCasti.h"
#include "base/Cas.h"
#include "recorder/ZapisVideaPomoc.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

std::string promenna(const char* nazev, const char* vychozi) {
  const char* v = std::getenv(nazev);
  return v ? v : vychozi;
}

std::string obsahSouboru(const fs::path& soubor) {
  std::ifstream f(soubor);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

fs::path sPriponou(const fs::path& soubor, const std::string& pripona) {
  auto p = soubor;
  p += pripona;
  return p;
}

double delka(const fs::path& soubor) { return media::delkaSouboru(soubor).value_or(-1.0); }

// Presentation times of the movie's video packets, as ffprobe reads them.
std::vector<double> casySnimku(const fs::path& film) {
  const auto v = test::spustPrikaz({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "packet=pts_time", "-of", "csv=p=0", film.string()});
  std::vector<double> casy;
  std::istringstream radky(v.vystup);
  for (std::string r; std::getline(radky, r);) {
    if (!r.empty()) casy.push_back(std::stod(r));
  }
  return casy;
}

// Moves a test window around the display and changes its colour every 20 ms, through an X connection of its
// own, so the picture changes all the time.
class Malir final {
 public:
  explicit Malir(test::XOkno okno) {
    vlakno_ = std::jthread([okno](std::stop_token stop) {
      test::TestovaciDisplej kreslic;
      for (uint32_t i = 0; !stop.stop_requested(); ++i) {
        kreslic.presun(okno, 100 + static_cast<int>((i * 13) % 1400), 100 + static_cast<int>((i * 7) % 700));
        kreslic.prebarvi(okno, (i * 0x050B13) & 0xFFFFFF);
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  // Before the window goes: the painter must not touch a window that no longer exists.
  void zastav() {
    vlakno_.request_stop();
    if (vlakno_.joinable()) vlakno_.join();
  }

 private:
  std::jthread vlakno_;
};

class NahravacVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (promenna("TYRKA_TEST_ENV", "") != "1") GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
    sys::UlozisteNastaveni::nahradSdilene(nullptr);  // the store of this test's home
    sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", std::string("org-7"));
  }
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }

  Nahravac::Zavislosti zavislosti() const {
    Nahravac::Zavislosti z;
    z.koren = domov_ / "Movies/zrm-nahravky";
    // The main display and the default input: nothing comes from the user's settings or devices.
    z.stream.displejVidea = [](const std::vector<capture::Displej>& d) { return ObrazovkaVidea::displej(d, std::nullopt); };
    z.stream.mikrofonMistoTelefonu = [] { return std::optional<std::string>(); };
    z.slepCasti = [](const std::vector<fs::path>& casti, std::chrono::system_clock::time_point start) {
      return slepCasti(casti, start);
    };
    return z;
  }
  // A tone into the computer's output or into the microphone.
  std::unique_ptr<test::Prehravani> hraj(double hz, double sekund, bool mikrofon) const {
    const std::string nazev = "ton-" + std::to_string(static_cast<int>(hz)) + ".wav";
    const auto soubor = test::udelejTon(domov_.tmp(), nazev, {.frekvence_hz = hz, .delka_s = sekund, .amplituda = 0.4});
    return std::make_unique<test::Prehravani>(
        soubor, mikrofon ? promenna("TYRKA_MIKROFON_VSTUP", "tyrka_mikrofon_vstup")
                         : promenna("TYRKA_REPRODUKTOR", "tyrka_reproduktor"));
  }
  bool vLogu(const std::string& zacatek, const std::string& konec = "") const {
    const auto r = log_.radky();
    return std::any_of(r.begin(), r.end(), [&](const std::string& s) { return s.starts_with(zacatek) && s.ends_with(konec); });
  }

  test::DocasnyDomov domov_;
  test::LogZachyt log_;
};

TEST_F(NahravacVideo, DesetSekundObrazovkySeZvukemPocitaceAMikrofonem) {
  test::TestovaciDisplej t;
  const auto okno = t.vytvor({.meze = {100, 100, 400, 300}, .barva = 0x2244DD});
  Malir malir(okno);
  auto pocitac = hraj(440, 12, false);
  auto mikrofon = hraj(880, 12, true);

  Nahravac n(zavislosti());
  n.spust(Nahravac::Rezim::video);
  const auto t0 = Hodiny::now();
  const fs::path film = *n.slozka();
  EXPECT_EQ(film.parent_path(), domov_ / "Movies/zrm-nahravky/videa");

  // The growth watch reads the size of the file being written: the first fragment is out once the key
  // frame at 2 s has passed the encoder, and the file grows from there.
  std::this_thread::sleep_until(t0 + 5s);
  const int64_t po5 = n.velikostVidea();
  std::this_thread::sleep_until(t0 + 6s);
  const fs::path kopie = domov_.tmp() / "kopie.mov";
  fs::copy_file(film, kopie);
  std::this_thread::sleep_until(t0 + 9500ms);
  const int64_t po9 = n.velikostVidea();
  std::this_thread::sleep_until(t0 + 10s);
  ASSERT_EQ(n.zastav(), film);
  pocitac->dohraj(true);
  mikrofon->dohraj(true);
  EXPECT_GT(po5, 0);
  EXPECT_GT(po9, po5);
  EXPECT_EQ(n.velikostVidea(), 0);
  EXPECT_TRUE(fs::exists(sPriponou(film, ".hotovo")));
  EXPECT_EQ(obsahSouboru(sPriponou(film, ".org")), "org-7");
  EXPECT_TRUE(n.samostatneCasti().empty());

  const auto info = media::zjistiInfo(film, {.projitPakety = true});
  ASSERT_EQ(info.stopy.size(), 3u);
  EXPECT_EQ(info.stopy[0].kodek, "hevc");
  EXPECT_EQ(info.stopy[0].sirka, 1920);
  EXPECT_EQ(info.stopy[0].vyska, 1080);
  for (int i : {1, 2}) {
    EXPECT_EQ(info.stopy[i].kodek, "aac") << i;
    EXPECT_EQ(info.stopy[i].frekvence_hz, 48000) << i;
    EXPECT_EQ(info.stopy[i].kanaly, 1) << i;
  }
  ASSERT_TRUE(info.delka_s);
  EXPECT_NEAR(*info.delka_s, 10.0, 0.5);
  // Up to 24 frames a second while the picture changes, never more. How many a shared, busy machine manages to
  // capture and encode is not this test's business: the floor only catches a picture that stopped.
  ASSERT_TRUE(info.stopy[0].delka_s);
  const double zaSekundu = static_cast<double>(info.stopy[0].paketu) / *info.stopy[0].delka_s;
  EXPECT_GE(zaSekundu, 3.0);
  EXPECT_LE(zaSekundu, 24.5);

  // The computer's sound first, then the microphone: each track holds its own tone (measured away from the
  // start, where the test server's sources may still be silent, and from the end).
  auto stred = [](std::vector<float> v) {
    return v.size() < 4 * 48000 ? v : std::vector<float>(v.begin() + 2 * 48000, v.end() - 48000);
  };
  EXPECT_NEAR(test::frekvenceTonu(stred(media::nactiZvuk(film, {.stopa = 0})), 48000), 440, 0.05 * 440);
  EXPECT_NEAR(test::frekvenceTonu(stred(media::nactiZvuk(film, {.stopa = 1})), 48000), 880, 0.05 * 880);

  // The copy taken at 6 s reads up to its last fragment (a key frame every 2 s cuts one).
  const auto infoKopie = media::zjistiInfo(kopie);
  EXPECT_EQ(infoKopie.stopy.size(), 3u);
  EXPECT_GE(infoKopie.delka_s.value_or(0), 3.0);
}

// A writer failure 2.5 s into a 6 s video: the recording goes on in ".cast2.mov"; at the stop the parts are
// joined into the movie, or, when they cannot be joined, the part becomes a separate video of its own.
struct PripadSelhani {
  const char* nazev;
  bool slepeniSelze;
};

class NahravacVideoSelhani : public NahravacVideo, public ::testing::WithParamInterface<PripadSelhani> {};

TEST_P(NahravacVideoSelhani, CastPoSelhaniSeSlepiNeboZustaneSamostatna) {
  const PripadSelhani p = GetParam();
  test::TestovaciDisplej t;
  const auto okno = t.vytvor({.meze = {100, 100, 400, 300}, .barva = 0x22BB44});
  Malir malir(okno);

  std::vector<fs::path> predane;
  std::vector<double> delkyCasti;
  auto z = zavislosti();
  z.slepCasti = [&](const std::vector<fs::path>& casti, std::chrono::system_clock::time_point start) {
    predane = casti;
    for (const auto& c : casti) delkyCasti.push_back(delka(c));
    NastrojeSlepeniCasti nastroje;
    if (p.slepeniSelze) {
      nastroje.slep = [](const std::vector<fs::path>&, const fs::path&, std::vector<fs::path>*) -> double {
        throw std::runtime_error("kodeky částí se liší");
      };
    }
    return slepCasti(casti, start, nastroje);
  };
  Nahravac n(std::move(z));
  std::atomic<int> selhani{0};
  n.zapisSelhal = [&] { ++selhani; };

  n.spust(Nahravac::Rezim::video);
  const auto t0 = Hodiny::now();
  const fs::path film = *n.slozka();
  const fs::path cast2 = film.parent_path() / (film.stem().string() + ".cast2.mov");
  std::this_thread::sleep_until(t0 + 2500ms);
  n.testSelhani();
  ASSERT_TRUE(test::pockejNa([&] { return selhani.load() == 1; }, 5s));
  EXPECT_EQ(n.casti(), (std::vector<fs::path>{film, cast2}));
  EXPECT_TRUE(vLogu("video: zapisovač selhal (bez chyby; stav 1, ", "), pokračuji do nové části"));
  std::this_thread::sleep_until(t0 + 6s);
  ASSERT_EQ(n.zastav(), film);

  ASSERT_EQ(predane, (std::vector<fs::path>{film, cast2}));
  const double soucet = delkyCasti[0] + delkyCasti[1];
  EXPECT_NEAR(delkyCasti[0], 2.5, 0.5);
  EXPECT_NEAR(soucet, 6.0, 0.6);
  EXPECT_FALSE(fs::exists(cast2));
  EXPECT_TRUE(fs::exists(sPriponou(film, ".hotovo")));
  EXPECT_EQ(selhani.load(), 1);

  if (!p.slepeniSelze) {
    // One movie of the summed length under the name chosen at the start.
    EXPECT_TRUE(n.samostatneCasti().empty());
    EXPECT_NEAR(delka(film), soucet, std::max(0.01 * soucet, 3.0));
    EXPECT_NEAR(delka(film), soucet, 0.5);
    EXPECT_EQ(media::zjistiInfo(film).stopy.size(), 3u);
    EXPECT_TRUE(vLogu("video: části slepené do " + film.filename().string()));
    return;
  }
  // The movie keeps the first part; the second is a video of its own, named by its estimated start (the
  // movie's time stamp plus the first part's length), with the movie's organisation and its marker.
  EXPECT_NEAR(delka(film), delkyCasti[0], 0.1);
  const auto samostatne = n.samostatneCasti();
  ASSERT_EQ(samostatne.size(), 1u);
  const auto zacatek = casZNazvu(film.stem().string());
  ASSERT_TRUE(zacatek);
  const auto posun = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(std::max(1.0, delkyCasti[0])));
  EXPECT_EQ(samostatne[0], film.parent_path() / nazevSamostatneCasti(*zacatek + posun));
  EXPECT_NEAR(delka(samostatne[0]), delkyCasti[1], 0.1);
  EXPECT_EQ(obsahSouboru(sPriponou(samostatne[0], ".org")), "org-7");
  EXPECT_TRUE(fs::exists(sPriponou(samostatne[0], ".hotovo")));
  EXPECT_TRUE(vLogu("video: slepení " + film.filename().string() + ", " + cast2.filename().string() + " selhalo ("));
}

INSTANTIATE_TEST_SUITE_P(Tabulka, NahravacVideoSelhani,
                         ::testing::Values(PripadSelhani{"slepi", false}, PripadSelhani{"neslepi", true}),
                         [](const auto& info) { return std::string(info.param.nazev); });

// A video of one window: its frames at the window's even size; when the window closes the whole display
// follows, fitted into the movie's first size, and the recording ends as usual.
TEST_F(NahravacVideo, JednoOknoAPoZavreniCelaObrazovka) {
  test::TestovaciDisplej t;
  const auto okno = t.vytvor({.meze = {200, 200, 301, 201}, .barva = 0x2244DD});
  Malir malir(okno);
  // Another window keeps the rest of the display changing.
  Malir pozadi(t.vytvor({.meze = {900, 500, 200, 150}, .barva = 0xDD4422}));
  Nahravac n(zavislosti());
  std::atomic<int> zmeneno{0};
  n.zdrojZmenen = [&] { ++zmeneno; };
  n.nastavJenOkno(static_cast<uint32_t>(okno));

  n.spust(Nahravac::Rezim::video);
  const auto t0 = Hodiny::now();
  const fs::path film = *n.slozka();
  EXPECT_TRUE(vLogu("video: obrazovka ", " 300×200"));
  // The application's monitor asks once a second.
  sys::Fronta monitor("cz.zubrovnik.tyrka.test-monitor");
  auto tik = monitor.opakuj(1s, [&] { n.hlidejOkno(); });
  std::this_thread::sleep_until(t0 + 2s);
  malir.zastav();
  t.znic(okno);
  EXPECT_TRUE(test::pockejNa([&] { return vLogu("video: zdroj přepnut na celou obrazovku"); }, 5s));
  const double prepnuto = std::chrono::duration<double>(Hodiny::now() - t0).count();
  EXPECT_TRUE(test::pockejNa([&] { return zmeneno.load() == 1; }, 5s));
  EXPECT_EQ(n.jenOkno(), 0u);
  std::this_thread::sleep_until(t0 + 5s);
  tik->zrus();
  ASSERT_EQ(n.zastav(), film);

  EXPECT_FALSE(vLogu("video: zapisovač selhal"));
  EXPECT_TRUE(fs::exists(sPriponou(film, ".hotovo")));
  const auto info = media::zjistiInfo(film, {.projitPakety = true});
  ASSERT_EQ(info.stopy.size(), 3u);
  EXPECT_EQ(info.stopy[0].kodek, "hevc");
  EXPECT_EQ(info.stopy[0].sirka, 300);
  EXPECT_EQ(info.stopy[0].vyska, 200);
  EXPECT_NEAR(info.delka_s.value_or(0), 5.0, 0.5);
  // The picture goes on after the switch, and it is the display's live picture (the other window moves
  // there), not the last frame repeated once a second.
  const auto casy = casySnimku(film);
  const double od = prepnuto + 0.3, po = 4.8;
  const auto poPrepnuti = std::count_if(casy.begin(), casy.end(), [&](double c) { return c >= od && c < po; });
  EXPECT_GE(static_cast<double>(poPrepnuti) / (po - od), 10.0) << poPrepnuti << " snímků od " << od << " s";
}

}  // namespace
}  // namespace tyrka
