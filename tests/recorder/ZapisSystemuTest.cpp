// The computer-sound track of a meeting on its own queue: the writer is made once, a failure is logged and
// reported once with its reason, and what was written stays.

#include "recorder/ZapisSystemu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/media/InfoMedia.h"
#include "platform/sys/DocasnaSlozka.h"
#include "support/Cekani.h"
#include "support/LogZachyt.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

media::ZvukovyBlok blok(std::chrono::nanoseconds cas) {
  std::vector<float> v(960, 0.2f);
  return media::ZvukovyBlok::monoFloat(v, 48000, cas);
}

struct Slozka {
  fs::path cesta = sys::novaDocasnaSlozka("system-");
  ~Slozka() { fs::remove_all(cesta); }
};

int pocetRadku(const std::vector<std::string>& radky, const std::string& zacatek) {
  return static_cast<int>(std::count_if(radky.begin(), radky.end(), [&](const std::string& r) { return r.find(zacatek) != std::string::npos; }));
}

TEST(ZapisSystemu, StopaOdZacatkuSchuzkySTichemPredPrvnimBlokem) {
  Slozka s;
  ZapisSystemu z;
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
  z.zacni(s.cesta / "system.m4a", t0);
  for (int i = 0; i < 100; ++i) z.pridej(blok(t0 + 500ms + i * 20ms));
  EXPECT_FALSE(z.dokonci());
  EXPECT_NEAR(media::delkaSouboru(s.cesta / "system.m4a").value_or(0), 2.5, 0.1);
}

// No block came before the stop (a meeting quit at once, or a computer sound that never started): the track
// is still there, silence up to the stop; without the stop's time, or once failed, nothing is made up.
TEST(ZapisSystemu, BezBlokuJeStopaTichoDoZastaveni) {
  Slozka s;
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
  {
    ZapisSystemu z;
    z.zacni(s.cesta / "system.m4a", t0);
    EXPECT_FALSE(z.dokonci(t0 + 1500ms));
    EXPECT_NEAR(media::delkaSouboru(s.cesta / "system.m4a").value_or(0), 1.5, 0.1);
  }
  {
    ZapisSystemu z;
    z.zacni(s.cesta / "bez-konce.m4a", t0);
    EXPECT_FALSE(z.dokonci());
    EXPECT_FALSE(fs::exists(s.cesta / "bez-konce.m4a"));
  }
}

// The disk is full (the name leads to /dev/full): one log line, one report, no retries per block.
TEST(ZapisSystemu, PlnyDiskJeHlasenJednouSDuvodem) {
  Slozka s;
  fs::create_symlink("/dev/full", s.cesta / "system.m4a");
  test::LogZachyt log;
  std::mutex m;
  std::vector<SelhaniStopy> selhani;
  ZapisSystemu z([&](const SelhaniStopy& x) {
    std::lock_guard l(m);
    selhani.push_back(x);
  });
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
  z.zacni(s.cesta / "system.m4a", t0);
  for (int i = 0; i < 300; ++i) z.pridej(blok(t0 + i * 20ms));  // 6 s: several fragments
  const auto vysledek = z.dokonci();
  ASSERT_TRUE(vysledek);
  EXPECT_TRUE(vysledek->plnyDisk) << vysledek->duvod;
  EXPECT_EQ(vysledek->stopa, "system.m4a");
  ASSERT_EQ(selhani.size(), 1u);
  EXPECT_TRUE(z.selhalo());
  EXPECT_EQ(pocetRadku(log.radky(), ": system.m4a nejde zapsat ("), 1) << ::testing::PrintToString(log.radky());
}

// A file that cannot be made at all: reported once, not tried again with every block.
TEST(ZapisSystemu, SouborKteryNejdeVytvoritSeNezkousiZaKazdyBlok) {
  Slozka s;
  test::LogZachyt log;
  std::atomic<int> hlaseni{0};
  ZapisSystemu z([&](const SelhaniStopy&) { ++hlaseni; });
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
  z.zacni(s.cesta / "neni" / "system.m4a", t0);
  for (int i = 0; i < 50; ++i) z.pridej(blok(t0 + i * 20ms));
  const auto vysledek = z.dokonci();
  ASSERT_TRUE(vysledek);
  EXPECT_FALSE(vysledek->plnyDisk);
  EXPECT_EQ(hlaseni.load(), 1);
  EXPECT_EQ(pocetRadku(log.radky(), ": system.m4a nejde zapsat ("), 1);
}

// A writer that cannot keep up (a queue of two blocks fed as fast as the loop runs) drops blocks instead of
// holding up the capture or growing without end; the file still spans the meeting's whole time, the holes
// filled with silence.
TEST(ZapisSystemu, PlnaFrontaZahodiBlokyADiryVyplniTicho) {
  Slozka s;
  ZapisSystemu z({}, 2);
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
  z.zacni(s.cesta / "system.m4a", t0);
  for (int i = 0; i < 499; ++i) z.pridej(blok(t0 + i * 20ms));
  // The last block must arrive, so the file's end is known: handed over until the queue has room.
  ASSERT_TRUE(test::pockejNa([&] { return z.pridej(blok(t0 + 499 * 20ms)); }));
  EXPECT_GT(z.zahozeno(), 0);
  EXPECT_FALSE(z.dokonci());
  EXPECT_NEAR(media::delkaSouboru(s.cesta / "system.m4a").value_or(0), 10.0, 0.1);
}

}  // namespace
}  // namespace tyrka
