// A meeting recorded for real under scripts/test-env (the sound server's virtual microphone and its default
// output) through the recorder wired as the application wires it, with the deterministic test engine: the live
// transcript file and the lines handed to the live delivery. Passes of 30 s instead of a minute: two timed
// passes and the last one at the stop, as in a two-minute meeting, in half the time.

#include "app/ZivyPrepisSDorucenim.h"
#include "platform/media/CteckaZvuku.h"
#include "recorder/Nahravac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/sys/UlozisteNastaveni.h"
#include "speech/Prepisovac.h"
#include "speech/TestovaciMotor.h"
#include "speech/ZivyPrepis.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prehravani.h"
#include "support/ProstrediTestu.h"
#include "upload/ZiveSledovani.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The turns a recorded track holds: stretches of sound (100 ms windows above a quarter of the loudest) at least half a
// second long, a gap shorter than a second counting as a dropout inside one turn. A starved sound server can
// lose a played turn before it reaches the recording; the transcript can only be asked for what was recorded.
int tahuVeStope(const fs::path& stopa) {
  const std::vector<float> x = media::nactiZvuk(stopa);
  constexpr size_t kOkno = 4800;  // 100 ms at 48 kHz
  std::vector<double> rms;
  for (size_t o = 0; o + kOkno <= x.size(); o += kOkno) {
    double e = 0;
    for (size_t i = o; i < o + kOkno; ++i) e += static_cast<double>(x[i]) * x[i];
    rms.push_back(std::sqrt(e / kOkno));
  }
  // The test sound server's devices set their own level, so a turn is what stands out of the track.
  const double prah = std::max(0.002, 0.25 * (rms.empty() ? 0.0 : *std::max_element(rms.begin(), rms.end())));
  int tahu = 0, zvuk = 0, ticho = 0;
  const auto konecTahu = [&] {
    if (zvuk >= 5) ++tahu;
    zvuk = 0;
  };
  for (const double r : rms) {
    if (r > prah) {
      zvuk += 1 + (zvuk > 0 ? ticho : 0);
      ticho = 0;
    } else if (zvuk > 0 && ++ticho >= 10) {
      konecTahu();
      ticho = 0;
    }
  }
  konecTahu();
  return tahu;
}

class ZivyPrepisNahravani : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::vProstrediTestu()) GTEST_SKIP() << "potřebuje displej a zvukový server scripts/test-env";
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    sys::UlozisteNastaveni::sdilene().nastav("novaCestaSchuzek", true);
    Prepisovac::Zavislosti motor;
    motor.nactiZarizeni = [] { return std::make_shared<TestovaciMotor>(); };
    prepisovac_ = std::make_shared<Prepisovac>(motor);
    predchoziInterval_ = ZivyPrepis::interval();
    ZivyPrepis::nastavInterval(kKolo.count());
  }
  void TearDown() override {
    ZivyPrepis::nastavInterval(predchoziInterval_);
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }
  // The pass length; the meeting lasts a little over two passes.
  static constexpr std::chrono::seconds kKolo{30};
  static constexpr std::chrono::seconds kSchuzka = 2 * kKolo + 5s;
  test::DocasnyDomov domov_;
  double predchoziInterval_ = 60;
  std::shared_ptr<Prepisovac> prepisovac_;
};

TEST_F(ZivyPrepisNahravani, SchuzkaPresDveKolaDaPrepisObouMluvcichVCasovemPoradi) {
  const double delka_s = static_cast<double>((kSchuzka + 5s).count());
  const auto mikrofon = test::udelejHlas(domov_.tmp(), "mikrofon.wav",
                                         {.frekvence_hz = 440, .posun_s = 1.0, .delka_s = delka_s});
  const auto pocitac = test::udelejHlas(domov_.tmp(), "pocitac.wav",
                                        {.frekvence_hz = 880, .posun_s = 4.0, .delka_s = delka_s});
  Nahravac::Zavislosti z;
  z.koren = domov_ / "Movies/zrm-nahravky";
  // The live transcript with its delivery, as the application's core makes it for each recording.
  z.zivyPrepis = [this](const ZacatekZivehoPrepisu& zacatek) -> std::shared_ptr<ZivyPrepisNahravky> {
    ZivyPrepisSDorucenim::Zavislosti zz;
    zz.prepis.prepisovac = prepisovac_;
    return std::make_shared<ZivyPrepisSDorucenim>(zacatek, std::move(zz));
  };
  Nahravac n(std::move(z));

  const auto t0 = std::chrono::steady_clock::now();
  n.spust(Nahravac::Rezim::schuzka);
  const fs::path slozka = *n.slozka();
  auto zivy = std::dynamic_pointer_cast<ZivyPrepisSDorucenim>(n.zivy());
  ASSERT_TRUE(zivy);
  test::Prehravani mluvi(mikrofon, test::vstupMikrofonu(), 200s);
  test::Prehravani odpovida(pocitac, test::reproduktor(), 200s);
  // Past the second timed pass (at 60 s): what follows it only the last pass at the stop can write.
  std::this_thread::sleep_until(t0 + kSchuzka);
  ASSERT_EQ(n.zastav(), slozka);
  zivy->prepis().pockej();
  EXPECT_TRUE(zivy->prepis().konec());

  std::ifstream f(slozka / "prepis-zivy.md", std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  const std::string text = o.str();
  ASSERT_EQ(text.rfind("## Přepis\n\n", 0), 0u) << text;
  std::vector<std::string> radky;
  {
    std::istringstream s(text.substr(std::string("## Přepis\n\n").size()));
    for (std::string l; std::getline(s, l);)
      if (!l.empty()) radky.push_back(l);
  }
  // A turn of each speaker every 6 s (about 11 each); sound servers start late and cut the edges, and a starved
  // one on a loaded machine lets two turns run into one line, so generously: each speaker's count is checked below.
  const int tahu = static_cast<int>(kSchuzka / 6s);
  EXPECT_GE(radky.size(), static_cast<std::size_t>(tahu)) << text;
  const std::regex tvar(R"(\*\*\[(\d\d):(\d\d)\]\*\* (tón\d+( tón\d+)*))");
  int predchozi = -1, mic = 0, sys = 0;
  for (const auto& r : radky) {
    std::smatch s;
    ASSERT_TRUE(std::regex_match(r, s, tvar)) << r;
    const int t = std::stoi(s[1]) * 60 + std::stoi(s[2]);
    EXPECT_GE(t, predchozi) << r;
    predchozi = t;
    // The two players start with their own delays, up to seconds apart on a loaded machine, so their turns
    // can overlap: the transcript is of the two tracks mixed, and overlapping turns come as two words on one
    // line, or as one word whose tone lies between the two when they ran into each other. Such a line heard
    // both speakers and counts for each; a tone outside the two is wrong.
    bool slyselMic = false, slyselSys = false;
    std::istringstream slova(s[3].str());
    for (std::string slovo; slova >> slovo;) {
      const int f = std::stoi(slovo.substr(std::string("tón").size()));
      ASSERT_TRUE(f >= 430 && f <= 890) << r;
      slyselMic |= f < 870;
      slyselSys |= f > 450;
    }
    mic += slyselMic;
    sys += slyselSys;
  }
  // Each speaker's turns are in the transcript as far as the recording holds them: on a starved machine the
  // sound server itself can drop a played turn, which no transcript can bring back.
  const int tahuMic = tahuVeStope(slozka / "mic.m4a"), tahuSys = tahuVeStope(slozka / "system.m4a");
  EXPECT_GE(tahuMic, 3) << "mikrofon skoro nic nenahrál";
  EXPECT_GE(tahuSys, 3) << "zvuk počítače skoro nic nenahrál";
  EXPECT_GE(mic, std::min(tahu, tahuMic) * 3 / 4) << "tahů v mic.m4a: " << tahuMic << "\n" << text;
  EXPECT_GE(sys, std::min(tahu, tahuSys) * 3 / 4) << "tahů v system.m4a: " << tahuSys << "\n" << text;
  EXPECT_GE(predchozi, kSchuzka.count() - 9);  // written by the last pass

  // The live delivery received the same lines, in three batches: two timed passes and the last.
  const auto doruceno = zivy->sledovani().zaznam();
  ASSERT_EQ(doruceno.radky.size(), radky.size());
  for (std::size_t i = 0; i < radky.size(); ++i)
    EXPECT_EQ(ZivyPrepis::radekSouboru(doruceno.radky[i].t, doruceno.radky[i].text), radky[i]);
  EXPECT_EQ(doruceno.davek, 3);
  EXPECT_TRUE(doruceno.ukonceno);
}

}  // namespace
}  // namespace tyrka
