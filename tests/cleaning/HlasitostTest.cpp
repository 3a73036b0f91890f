// The loudness measure: the gates on energy lists, and whole files against ffmpeg's ebur128 filter on sox
// and espeak-ng material.

#include "PomocCisteni.h"
#include "cleaning/Hlasitost.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>

namespace tyrka::CisteniZvuku {
namespace {

namespace fs = std::filesystem;

TEST(Lufs, SeznamEnergii) {
  EXPECT_EQ(lufs(std::vector<double>{}), -70.0);
  EXPECT_EQ(lufs(std::vector<double>{1, 1, 1}), -70.0);  // under 400 ms
  // A steady mean square of 0.01 is −20.691 LUFS.
  EXPECT_NEAR(lufs(std::vector<double>(20, 4800 * 0.01)), -0.691 - 20, 1e-9);
  // Everything at or below −70: −70.
  EXPECT_EQ(lufs(std::vector<double>(20, 0.0)), -70.0);
  const double naHranici = std::pow(10.0, (-70 + 0.691) / 10) * 4800;
  EXPECT_EQ(lufs(std::vector<double>(20, naHranici)), -70.0);
  // Quiet passages 40 dB down fall below the relative gate: only the loud windows (and the windows that
  // straddle the change and still pass the gate) count.
  std::vector<double> e(40, 4800 * 0.01);
  e.insert(e.end(), 40, 4800 * 1e-6);
  const double L = lufs(e);
  EXPECT_GT(L, -20.691 - 0.7);
  EXPECT_LT(L, -20.691);
}

double ebur128(const fs::path& soubor) {
  const auto v = test::spustPrikaz({"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-i", soubor.string(), "-af",
                                    "ebur128", "-f", "null", "-"});
  const std::regex re(R"(I:\s+(-?[0-9.]+) LUFS)");
  double posledni = NAN;
  for (auto it = std::sregex_iterator(v.chyby.begin(), v.chyby.end(), re); it != std::sregex_iterator(); ++it)
    posledni = std::stod((*it)[1].str());
  return posledni;
}

TEST(Lufs, SouborJakoEbur128) {
  test::SlozkaCisteni d;
  std::vector<fs::path> soubory;
  soubory.push_back(test::udelejRec(d.cesta(), "rec.wav", {.delka_s = 12.0}));
  soubory.push_back(test::udelejRec(d.cesta(), "rec-tiche.wav",
                                    {.text = "Tohle je tišší věta a za ní dlouhá pauza.", .delka_s = 9.0,
                                     .vzorkovaciFrekvence_hz = 44100}));
  test::spustPrikaz({"sox", "-n", "-r", "48000", "-c", "1", (d / "ruzovy.wav").string(), "synth", "10", "pinknoise",
                     "vol", "0.3"});
  soubory.push_back(d / "ruzovy.wav");
  // Loud and quiet passages: the relative gate decides.
  test::spustPrikaz({"sox", "-n", "-r", "48000", "-c", "1", (d / "a.wav").string(), "synth", "4", "sine", "1000", "vol", "0.5"});
  test::spustPrikaz({"sox", "-n", "-r", "48000", "-c", "1", (d / "b.wav").string(), "synth", "6", "brownnoise", "vol", "0.003"});
  test::spustPrikaz({"sox", (d / "a.wav").string(), (d / "b.wav").string(), (d / "a.wav").string(),
                     (d / "stridani.wav").string()});
  soubory.push_back(d / "stridani.wav");
  // Compressed speech through the decoder.
  test::spustPrikaz({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", soubory[0].string(), "-c:a",
                     "aac", "-b:a", "96k", (d / "rec.m4a").string()});
  soubory.push_back(d / "rec.m4a");
  for (const auto& f : soubory) {
    const double ocekavano = ebur128(f);
    ASSERT_FALSE(std::isnan(ocekavano)) << f;
    const double L = lufs(f);
    EXPECT_NEAR(L, ocekavano, 0.1) << f.filename();
    RecordProperty(f.filename().string(), std::to_string(L) + " / " + std::to_string(ocekavano));
  }
}

TEST(Lufs, NeuplnyBlokSeNemeri) {
  test::SlozkaCisteni d;
  const auto rec = test::nactiCele(test::udelejRec(d.cesta(), "rec.wav", {.delka_s = 2.0}));
  ASSERT_EQ(rec.size(), 96000u);
  auto delsi = rec;
  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-0.9f, 0.9f);
  for (int i = 0; i < 4799; ++i) delsi.push_back(u(g));  // a loud remainder under 100 ms
  EXPECT_EQ(lufs(test::zapisCaf(d / "delsi.caf", delsi)), lufs(test::zapisCaf(d / "rec.caf", rec)));
  EXPECT_EQ(lufs(test::zapisCaf(d / "kratky.caf", std::vector<float>(rec.begin(), rec.begin() + 4799))), -70.0);
  EXPECT_ANY_THROW(lufs(d / "neni.wav"));
}

}  // namespace
}  // namespace tyrka::CisteniZvuku
