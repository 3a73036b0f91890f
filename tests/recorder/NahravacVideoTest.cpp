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
#include <stdexcept>
#include <thread>

#include "LogZachyt.h"
#include "Prehravani.h"
#include "platform/capture/TestovaciDisplej.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Fronta.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "recorder/ObrazovkaVidea.h"
#include "recorder/SlepeniCasti.h"
#include "recorder/ZapisVideaPomoc.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"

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

// Moves a test window around the display and changes its colour every 20 ms, through its own X connection,
// so the picture changes all the time.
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

  // The growth watch reads the file's size while the first fragment is being gathered.
  std::vector<std::pair<double, int64_t>> velikosti;
  for (int i = 1; i <= 20; ++i) {
    std::this_thread::sleep_until(t0 + i * 250ms);
    velikosti.emplace_back(i * 0.25, n.velikostVidea());
  }
  std::this_thread::sleep_until(t0 + 6s);
  const fs::path kopie = domov_.tmp() / "kopie.mov";
  fs::copy_file(film, kopie);
  std::this_thread::sleep_until(t0 + 10s);
  ASSERT_EQ(n.zastav(), film);
  pocitac->dohraj(true);
  mikrofon->dohraj(true);
  for (auto [kdy, v] : velikosti) std::cerr << "velikostVidea po " << kdy << " s " << v << "\n";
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
  ASSERT_TRUE(info.stopy[0].delka_s);
  const double zaSekundu = static_cast<double>(info.stopy[0].paketu) / *info.stopy[0].delka_s;
  EXPECT_GE(zaSekundu, 20.0);
  EXPECT_LE(zaSekundu, 24.5);
  for (const auto& s : info.stopy) std::cerr << "stopa " << s.index << " " << s.kodek << " delka " << s.delka_s.value_or(-1) << " od " << s.zacatek_s << " do " << s.konec_s.value_or(-1) << " paketu " << s.paketu << "\n";

  // The computer's sound first, then the microphone: each track holds its own tone.
  auto stred = [](std::vector<float> v) {
    return v.size() < 4 * 48000 ? v : std::vector<float>(v.begin() + 2 * 48000, v.end() - 48000);
  };
  EXPECT_NEAR(test::frekvenceTonu(stred(media::nactiZvuk(film, {.stopa = 0})), 48000), 440, 5);
  EXPECT_NEAR(test::frekvenceTonu(stred(media::nactiZvuk(film, {.stopa = 1})), 48000), 880, 5);

  // The copy taken at 6 s reads up to its last fragment.
  for (auto& r : log_.radky()) std::cerr << r << "\n";
  const auto infoKopie = media::zjistiInfo(kopie);
  EXPECT_EQ(infoKopie.stopy.size(), 3u);
  EXPECT_GE(infoKopie.delka_s.value_or(0), 3.0);
  std::cerr << "kopie " << infoKopie.delka_s.value_or(-1) << "\n";
}

}  // namespace
}  // namespace tyrka
