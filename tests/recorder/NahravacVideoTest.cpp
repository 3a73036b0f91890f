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
#include "ZavislostiVidea.h"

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

double sekund(Hodiny::duration d) { return std::chrono::duration<double>(d).count(); }

// Where the picture of a part ends (its last frame's end): the length a join gives the part.
double delkaObrazu(const fs::path& soubor) {
  const auto info = media::zjistiInfo(soubor);
  for (const auto& s : info.stopy) {
    if (s.sirka > 0) return s.konec_s.value_or(-1.0);
  }
  return -1.0;
}

// The longest sound track: the sound runs without gaps from the part's first frame to its end.
double delkaZvuku(const fs::path& soubor) {
  const auto info = media::zjistiInfo(soubor);
  double d = -1.0;
  for (const auto& s : info.stopy) {
    if (s.frekvence_hz > 0) d = std::max(d, s.konec_s.value_or(-1.0));
  }
  return d;
}

// The video packets whose picture changed, by presentation time: a frame repeated over a still screen
// encodes to a few bytes. With `vetsiNez` 0 every packet.
std::vector<double> zmenySnimku(const fs::path& film, long vetsiNez = 500) {
  const auto v = test::spustPrikaz({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "packet=pts_time,size", "-of", "csv=p=0", film.string()});
  std::vector<double> casy;
  std::istringstream radky(v.vystup);
  for (std::string r; std::getline(radky, r);) {
    const auto carka = r.find(',');
    if (carka == std::string::npos) continue;
    if (std::stol(r.substr(carka + 1)) > vetsiNez) casy.push_back(std::stod(r.substr(0, carka)));
  }
  return casy;
}

// The changed pictures between `od` and `po`, and the longest time from one to the next (counting from `od`
// and up to `po`): how long the picture stood still.
struct ZmenyMezi {
  size_t pocet = 0;
  double nejdelsiMezera = 0;
};
ZmenyMezi zmenyMezi(const std::vector<double>& zmeny, double od, double po) {
  ZmenyMezi z;
  double predchozi = od;
  for (double c : zmeny) {
    if (c < od || c >= po) continue;
    ++z.pocet;
    z.nejdelsiMezera = std::max(z.nejdelsiMezera, c - predchozi);
    predchozi = c;
  }
  z.nejdelsiMezera = std::max(z.nejdelsiMezera, po - predchozi);
  return z;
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
        std::this_thread::sleep_for(20ms);  // the window moves about as fast as frames are taken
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

  Nahravac::Zavislosti zavislosti() const { return test::zavislostiVidea(domov_ / "Movies/zrm-nahravky"); }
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
  // Longer than the recording can last: it waits for the file to grow (at most 60 s).
  auto pocitac = hraj(440, 75, false);
  auto mikrofon = hraj(880, 75, true);

  Nahravac n(zavislosti());
  const auto predStartem = Hodiny::now();
  n.spust(Nahravac::Rezim::video);
  const auto t0 = Hodiny::now();
  const fs::path film = *n.slozka();
  EXPECT_EQ(film.parent_path(), domov_ / "Movies/zrm-nahravky/videa");

  // The growth watch reads the size of the file being written: the first fragment is out once the first key
  // frame after the start (48 frames) or 10 s of movie have passed the encoder, and the file grows by each
  // fragment from there. How soon depends on how many frames a second the machine manages, so the test waits
  // for the growth (within a generous limit) instead of expecting it at fixed times.
  const auto doKdy = t0 + 60s;
  auto zbyva = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(doKdy - Hodiny::now()); };
  int64_t prvni = 0;
  EXPECT_TRUE(test::pockejNa([&] { return (prvni = n.velikostVidea()) > 0; }, zbyva()));
  int64_t dalsi = 0;
  EXPECT_TRUE(test::pockejNa([&] { return (dalsi = n.velikostVidea()) > prvni; }, zbyva())) << prvni;
  // A copy of the growing movie reads up to its last whole fragment. A fragment reaches the disk in several
  // writes, so a copy taken while one is being written ends in a torn piece that a reader leaves out (the
  // first fragment torn: nothing to read yet); the movie is copied again each time it has grown until a copy
  // reads at least the first whole fragment.
  const fs::path kopie = domov_.tmp() / "kopie.mov";
  media::InfoSouboru infoKopie;
  int64_t zkopirovano = 0;
  EXPECT_TRUE(test::pockejNa([&] {
    const int64_t ted = n.velikostVidea();
    if (ted == zkopirovano) return false;
    zkopirovano = ted;
    fs::copy_file(film, kopie, fs::copy_options::overwrite_existing);
    try {
      infoKopie = media::zjistiInfo(kopie);
    } catch (const std::exception&) {
      return false;
    }
    return infoKopie.delka_s.value_or(0) > 0;
  }, zbyva()));
  std::this_thread::sleep_until(t0 + 10s);
  const auto zastaveno = Hodiny::now();
  ASSERT_EQ(n.zastav(), film);
  pocitac->dohraj(true);
  mikrofon->dohraj(true);
  EXPECT_GT(prvni, 0);
  EXPECT_GT(dalsi, prvni);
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
  // As long as it was recorded: the sound runs from the capture's start (inside spust()) to the stop; the
  // picture's last frame lasts as long as the gap before it, so the movie may end up to about a frame gap
  // after the sound (the repeater's second, or longer where a starved encoder took no frames for a while).
  const double zvuk = delkaZvuku(film);
  EXPECT_GE(zvuk, sekund(zastaveno - t0) - 0.5);
  EXPECT_LE(zvuk, sekund(zastaveno - predStartem) + 0.5);
  ASSERT_TRUE(info.delka_s);
  EXPECT_GE(*info.delka_s, zvuk - 0.01);
  auto snimky = zmenySnimku(film, 0);
  std::sort(snimky.begin(), snimky.end());
  const double posledniMezera = snimky.size() < 2 ? 0.0 : snimky.back() - snimky[snimky.size() - 2];
  EXPECT_LE(*info.delka_s, zvuk + std::max(1.5, posledniMezera + 0.1)) << "poslední mezera " << posledniMezera;
  // Up to 24 frames a second while the picture changes, never more. How many a shared, busy machine manages to
  // capture and encode is not this test's business: the picture encoder runs at a lower priority on purpose
  // (when the cores are short the sound stays whole and frames are dropped), so on a starved machine the
  // picture may stand for seconds (7 s seen with eight busy loops on two cores). That the picture kept
  // changing all along is: changed pictures in both halves of the movie (a stopped capture or encoder gives
  // only the repeater's copies from there on).
  ASSERT_TRUE(info.stopy[0].delka_s);
  const double zaSekundu = static_cast<double>(info.stopy[0].paketu) / *info.stopy[0].delka_s;
  EXPECT_LE(zaSekundu, 24.5);
  std::string zLogu;
  for (const auto& r : log_.radky()) zLogu += r + "\n";
  const auto zmenySouboru = zmenySnimku(film);
  const auto prvniPulka = zmenyMezi(zmenySouboru, 0.0, zvuk / 2);
  const auto druhaPulka = zmenyMezi(zmenySouboru, zvuk / 2, zvuk);
  EXPECT_GT(prvniPulka.pocet, 0u) << zLogu;
  EXPECT_GT(druhaPulka.pocet, 0u) << "nejdelší mezera v první půlce " << prvniPulka.nejdelsiMezera << " s\n"
                                  << zLogu;

  // The computer's sound first, then the microphone: each track holds its own tone (measured away from the
  // start, where the test server's sources may still be silent, and from the end).
  auto stred = [](std::vector<float> v) {
    return v.size() < 4 * 48000 ? v : std::vector<float>(v.begin() + 2 * 48000, v.end() - 48000);
  };
  EXPECT_NEAR(test::frekvenceTonu(stred(media::nactiZvuk(film, {.stopa = 0})), 48000), 440, 0.05 * 440)
      << zLogu << "přehrávání: " << pocitac->vysledek().chyby;
  EXPECT_NEAR(test::frekvenceTonu(stred(media::nactiZvuk(film, {.stopa = 1})), 48000), 880, 0.05 * 880)
      << "přehrávání: " << mikrofon->vysledek().chyby;

  // The copy taken while the movie grew reads up to its last whole fragment: at least the first, which the
  // first key frame (48 frames, 2 s at full speed) or 10 s of movie cut.
  EXPECT_EQ(infoKopie.stopy.size(), 3u);
  EXPECT_GE(infoKopie.delka_s.value_or(0), 1.5);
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
  std::vector<double> delkyCasti, obrazCasti, zvukCasti;
  auto z = zavislosti();
  z.slepCasti = [&](const std::vector<fs::path>& casti, std::chrono::system_clock::time_point start) {
    predane = casti;
    for (const auto& c : casti) {
      delkyCasti.push_back(delka(c));
      obrazCasti.push_back(delkaObrazu(c));
      zvukCasti.push_back(delkaZvuku(c));
    }
    NastrojeSlepeniCasti nastroje;
    if (p.slepeniSelze) {
      nastroje.slep = [](const std::vector<fs::path>&, const fs::path&, std::vector<fs::path>*) -> double {
        throw std::runtime_error("kodeky částí se liší");
      };
    }
    return slepCasti(casti, start, nastroje);
  };
  std::atomic<int> selhani{0};
  z.zapisSelhal = [&] { ++selhani; };
  Nahravac n(std::move(z));

  const auto predStartem = Hodiny::now();
  n.spust(Nahravac::Rezim::video);
  const auto t0 = Hodiny::now();
  const fs::path film = *n.slozka();
  const fs::path cast2 = film.parent_path() / (film.stem().string() + ".cast2.mov");
  std::this_thread::sleep_until(t0 + 2500ms);
  const auto selhanoOd = Hodiny::now();
  n.testSelhani();
  const auto selhanoDo = Hodiny::now();
  ASSERT_TRUE(test::pockejNa([&] { return selhani.load() == 1; }, 5s));
  EXPECT_EQ(n.casti(), (std::vector<fs::path>{film, cast2}));
  EXPECT_TRUE(vLogu("video: zapisovač selhal (bez chyby; stav 1, ", "), pokračuji do nové části"));
  std::this_thread::sleep_until(t0 + 6s);
  const auto zastaveno = Hodiny::now();
  ASSERT_EQ(n.zastav(), film);

  ASSERT_EQ(predane, (std::vector<fs::path>{film, cast2}));
  ASSERT_EQ(zvukCasti.size(), 2u);
  // The first part's sound runs from the capture's start (inside spust()) to the failure; the second part
  // starts with the next frame after it (sound before that frame is not kept) and ends at the stop. Where
  // each part's picture ends depends on how many frames the machine managed, so the lengths are measured on
  // the sound and against the times the test took.
  EXPECT_GE(zvukCasti[0], sekund(selhanoOd - t0) - 0.3);
  EXPECT_LE(zvukCasti[0], sekund(selhanoDo - predStartem) + 0.3);
  EXPECT_GT(zvukCasti[1], 0.5);
  EXPECT_LE(zvukCasti[1], sekund(zastaveno - selhanoOd) + 0.3);
  EXPECT_GE(zvukCasti[0] + zvukCasti[1], sekund(zastaveno - t0) - 1.5);
  // A part whose picture ends by 0.5 s counts as empty to the join, which leaves its file where it is and says
  // so. A starved machine can give either part that few frames, or both: with nothing to join the join fails
  // and the parts stay as they are, the second as a video of its own.
  const bool prvniPouzitelna = obrazCasti[0] > 0.5;
  const bool druhaPouzitelna = obrazCasti[1] > 0.5;
  const bool slepi = !p.slepeniSelze && (prvniPouzitelna || druhaPouzitelna);
  EXPECT_TRUE(fs::exists(sPriponou(film, ".hotovo")));
  EXPECT_EQ(selhani.load(), 1);

  if (slepi) {
    // One movie of the usable parts under the name chosen at the start: each part counts up to the end of its
    // picture (the join's rule; at full speed that is within a frame of its sound's end).
    SCOPED_TRACE("obraz částí " + std::to_string(obrazCasti[0]) + " s, " + std::to_string(obrazCasti[1]) + " s");
    EXPECT_TRUE(n.samostatneCasti().empty());
    const double soucetObrazu = (prvniPouzitelna ? obrazCasti[0] : 0.0) + (druhaPouzitelna ? obrazCasti[1] : 0.0);
    EXPECT_NEAR(delka(film), soucetObrazu, 0.5);
    EXPECT_EQ(media::zjistiInfo(film).stopy.size(), 3u);
    EXPECT_TRUE(vLogu("video: části slepené do " + film.filename().string()));
    EXPECT_EQ(fs::exists(cast2), !druhaPouzitelna);
    if (!druhaPouzitelna) {
      EXPECT_TRUE(vLogu("video: " + cast2.filename().string() + " se neslepila, zůstává"));
    }
    const fs::path cast1 = film.parent_path() / (film.stem().string() + ".cast1.mov");
    EXPECT_EQ(fs::exists(cast1), !prvniPouzitelna);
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
  EXPECT_FALSE(fs::exists(cast2));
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
  std::atomic<int> zmeneno{0};
  auto z = zavislosti();
  z.zdrojZmenen = [&] { ++zmeneno; };
  Nahravac n(std::move(z));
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
  // there), not the last frame repeated once a second: changed pictures until the end with no long gap. How
  // many frames a second a busy machine manages is not this test's business.
  const double od = prepnuto + 0.3, po = 4.8;
  const auto poPrepnuti = zmenyMezi(zmenySnimku(film), od, po);
  EXPECT_GE(poPrepnuti.pocet, 2u) << "změněné snímky od " << od << " s";
  EXPECT_LT(poPrepnuti.nejdelsiMezera, 1.5) << poPrepnuti.pocet << " změněných snímků od " << od << " s";
}

}  // namespace
}  // namespace tyrka
