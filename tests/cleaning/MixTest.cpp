// The mix: normalised to −18 LUFS under the limiter's ceiling, track files on request, and files that
// appear under their final names only when complete.

#include "cleaning/Mix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <random>

#include "PomocCisteni.h"
#include "base/KrivkaZesileni.h"
#include "cleaning/Chyba.h"
#include "cleaning/Hlasitost.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Limiter.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using CisteniZvuku::Hlidac;
using CisteniZvuku::Strana;

// Speech-like bursts within the voice band (what AAC keeps): 0.3 s of a few partials at changing levels,
// 0.2 s pauses.
std::vector<float> davky(double delka_s, float a, unsigned seed) {
  std::vector<float> v(static_cast<std::size_t>(delka_s * 48000));
  const double f0 = 140.0 + 20.0 * seed;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i % 24000 >= 14400) continue;
    const double t = static_cast<double>(i) / 48000;
    double x = 0;
    for (int k = 1; k <= 8; ++k) x += std::sin(2 * M_PI * f0 * k * t + k) / k;
    v[i] = static_cast<float>(a * (0.5 + ((i / 24000) % 3) * 0.4) * x / 2);
  }
  return v;
}

std::vector<std::string> soubory(const fs::path& slozka) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(slozka)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Mix, NormujeNaMinus18LufsPodStropem) {
  test::SlozkaCisteni slozka;
  Hlidac h;
  const int64_t n = 20 * 48000 + 1234;
  const Strana mic{test::zapisCaf(slozka / "mic.caf", davky(20, 0.05f, 1)), {1.0f}};
  const Strana sys{test::zapisCaf(slozka / "sys.caf", davky(20, 0.3f, 2)), {0.5f}};
  std::ofstream(slozka / "smichano.m4a") << "staré";
  bool popsano = false;
  const double L = CisteniZvuku::smichejAZapis({mic, sys}, n, slozka / "smichano.m4a", h, slozka / "stopy",
                                               {"mic", "system"}, false, [&](const std::string&) { popsano = true; });
  EXPECT_FALSE(popsano) << "no leak check without loudspeakers";
  EXPECT_LT(L, -10.0);
  const auto mix = test::nactiCele(slozka / "smichano.m4a");
  EXPECT_NEAR(static_cast<double>(mix.size()), static_cast<double>(n), 1.0);
  EXPECT_NEAR(CisteniZvuku::lufs(slozka / "smichano.m4a"), -18.0, 0.3);
  float spicka = 0;
  for (float x : mix) spicka = std::max(spicka, std::abs(x));
  EXPECT_LT(spicka, 0.85f) << "the limiter's ceiling of 0.8, plus what the AAC coder adds";
  EXPECT_EQ(soubory(slozka / "stopy"), (std::vector<std::string>{"mic.m4a", "system.m4a"}));
  EXPECT_EQ(soubory(slozka.cesta()), (std::vector<std::string>{"mic.caf", "smichano.m4a", "stopy", "sys.caf"}));

  // No names: the folder is made but no track file.
  CisteniZvuku::smichejAZapis({mic}, n, slozka / "jen.m4a", h, slozka / "prazdne", {}, true, {});
  EXPECT_TRUE(fs::is_directory(slozka / "prazdne"));
  EXPECT_TRUE(fs::is_empty(slozka / "prazdne"));
}

// Loudness of samples held in memory, measured as the mix measures.
double lufsVzorku(std::vector<float> v) {
  CisteniZvuku::KVazeni vazeni;
  vazeni.proved(v.data(), static_cast<int64_t>(v.size()));
  std::vector<double> e;
  for (std::size_t i = 0; i + 4800 <= v.size(); i += 4800) {
    double s = 0;
    for (std::size_t j = i; j < i + 4800; ++j) s += static_cast<double>(v[j] * v[j]);
    e.push_back(s);
  }
  return CisteniZvuku::lufs(e);
}

// One gain to the target, then the limiter, and nothing after it: on peaky sound (a quiet tone with loud
// clicks) the limiter takes loudness off, and the mix stays below −18 by what it took rather than being
// raised again. The file's loudness is that of the measured mix times the one gain through the limiter. (A mix
// corrected after the limiter would read about −18 here.)
TEST(Mix, PoLimiteruSeHlasitostNedorovnava) {
  test::SlozkaCisteni slozka;
  Hlidac h;
  const int64_t n = 10 * 48000;
  std::vector<float> v(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / 48000;
    v[i] = static_cast<float>(0.005 * std::sin(2 * M_PI * 300 * t));
    // 10 ms bursts twice a second, with soft edges so the AAC coder adds little to their peaks.
    const double k = static_cast<double>(i % 24000);
    if (k < 480) v[i] += static_cast<float>(0.9 * std::sin(M_PI * k / 480) * std::sin(2 * M_PI * 1000 * t));
  }
  const Strana mic{test::zapisCaf(slozka / "mic.caf", v), {1.0f}};
  const double L = CisteniZvuku::smichejAZapis({mic}, n, slozka / "smichano.m4a", h, std::nullopt, {}, false, {});
  EXPECT_NEAR(L, lufsVzorku(v), 0.05) << "the returned loudness is the mix's before the gain";

  const float zesileni = static_cast<float>(std::pow(10.0, (-18.0 - L) / 20.0));
  std::vector<float> cekany(v);
  for (float& x : cekany) x *= zesileni;
  CisteniZvuku::Limiter limiter(0.8f);
  auto omezeny = limiter.proved(cekany.data(), n, false);
  const auto zbytek = limiter.proved(nullptr, 0, true);
  omezeny.insert(omezeny.end(), zbytek.begin(), zbytek.end());
  const double poLimiteru = lufsVzorku(omezeny);
  ASSERT_LT(poLimiteru, -19.0) << "the fixture must make the limiter take loudness off";

  const double zapsano = CisteniZvuku::lufs(slozka / "smichano.m4a");
  EXPECT_NEAR(zapsano, poLimiteru, 0.3);
  float spicka = 0;
  for (float x : test::nactiCele(slozka / "smichano.m4a")) spicka = std::max(spicka, std::abs(x));
  EXPECT_LT(spicka, 0.95f) << "the limiter's 0.8, plus what the AAC coder adds to short bursts";
}

TEST(Mix, NepovedenyZapisNechaPredchoziSoubory) {
  test::SlozkaCisteni slozka;
  const int64_t n = 5 * 48000;
  const Strana mic{test::zapisCaf(slozka / "mic.caf", davky(5, 0.1f, 3)), {1.0f}};
  // An interruption during the writing pass: neither the mix nor a track file appears, nothing is left.
  fs::create_directories(slozka / "stopy");
  std::ofstream(slozka / "stopy" / "mic.m4a") << "stará stopa";
  std::ofstream(slozka / "smichano.m4a") << "starý mix";
  // Every check asks (a clock that runs 1 s per look); the answer turns "no" once writing began, which
  // shows as the track's unfinished file beside the old one.
  auto ted = std::chrono::steady_clock::now();
  Hlidac h([&] { return soubory(slozka / "stopy").size() < 2; }, [&] { return ted += std::chrono::seconds(1); });
  EXPECT_THROW(CisteniZvuku::smichejAZapis({mic}, n, slozka / "smichano.m4a", h, slozka / "stopy", {"mic"}, false, {}),
               CisteniZvuku::Preruseno);
  std::ifstream f(slozka / "smichano.m4a");
  std::string obsah((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(obsah, "starý mix");
  EXPECT_EQ(soubory(slozka / "stopy"), std::vector<std::string>{"mic.m4a"});
  EXPECT_EQ(soubory(slozka.cesta()), (std::vector<std::string>{"mic.caf", "smichano.m4a", "stopy"}));

  // The final rename refused (a folder stands at the target): the error names the file.
  fs::remove(slozka / "smichano.m4a");
  fs::create_directories(slozka / "smichano.m4a" / "plna");
  Hlidac h2;
  try {
    CisteniZvuku::smichejAZapis({mic}, n, slozka / "smichano.m4a", h2, std::nullopt, {}, false, {});
    FAIL();
  } catch (const CisteniZvuku::Chyba& e) {
    EXPECT_STREQ(e.what(), "nejde přepsat smichano.m4a");
  }
  EXPECT_EQ(soubory(slozka.cesta()), (std::vector<std::string>{"mic.caf", "smichano.m4a", "stopy"}));
}

std::string bajty(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// The mix on two threads gives what it gives on one, to the byte: the loudness, the file and the track files,
// for lengths around the blocks (shorter than a 100 ms energy, not a whole 1 s block, whole blocks, longer than
// the sides' files), silent sides that the gate leaves nothing of, and the leak check's ducking.
TEST(Mix, DveVlaknaDajiTotezCoJedno) {
  test::SlozkaCisteni slozka;
  // 30 s: the far side talks in the first 18 s and reaches the microphone 20 dB down; the user talks after it.
  auto daleko = davky(30, 0.3f, 2);
  auto hlas = davky(30, 0.2f, 1);
  std::fill(daleko.begin() + 18 * 48000, daleko.end(), 0.0f);
  std::fill(hlas.begin(), hlas.begin() + 18 * 48000, 0.0f);
  std::vector<float> mic(hlas);
  for (std::size_t i = 0; i < mic.size(); ++i) mic[i] += 0.1f * daleko[i];
  const std::vector<float> krivka{1.0f, 0.5f, 2.0f, 1.5f, 0.8f};  // shorter than the track: the last value holds
  const Strana m{test::zapisCaf(slozka / "mic.caf", mic), krivka};
  const Strana s{test::zapisCaf(slozka / "sys.caf", daleko), {0.7f}};
  const Strana t1{test::zapisCaf(slozka / "ticho1.caf", std::vector<float>(5 * 48000, 0.0f)), {1.0f}};
  const Strana t2{test::zapisCaf(slozka / "ticho2.caf", std::vector<float>(3 * 48000, 0.0f)), {2.0f}};
  struct Pripad {
    const char* nazev;
    std::vector<Strana> strany;
    int64_t n;
    bool reproduktor;
  };
  const std::vector<Pripad> pripady = {
      {"kratší než energie", {m, s}, 3'000, false},
      {"kratší než blok", {m}, 47'999, false},
      {"ne celé bloky", {m, s}, 3 * 48'000 + 1'234, false},
      {"celé bloky", {s, m}, 10 * 48'000, false},
      {"delší než soubory", {m, s}, 31 * 48'000 + 17, false},
      {"ticho", {t1, t2}, 5 * 48'000 + 1, true},
      {"tlumení", {m, s}, 30 * 48'000, true},
  };
  for (const auto& p : pripady) {
    const std::vector<std::string> jmena = p.strany.size() == 2 ? std::vector<std::string>{"mic", "system"}
                                                                 : std::vector<std::string>{"mic"};
    struct Vysledek {
      double L;
      std::string popis;
      std::vector<std::string> soubory;
    };
    std::vector<Vysledek> vysledky;
    for (std::size_t hloubka : {std::size_t{0}, std::size_t{1}, CisteniZvuku::kBlokuNaCeste}) {
      const fs::path ven = slozka / (std::string(p.nazev) + "-" + std::to_string(hloubka));
      fs::create_directories(ven);
      Hlidac h;
      Vysledek v{};
      v.L = CisteniZvuku::smichejAZapis(p.strany, p.n, ven / "smichano.m4a", h, ven / "stopy", jmena, p.reproduktor,
                                        [&](const std::string& t) { v.popis = t; }, hloubka);
      v.soubory.push_back(bajty(ven / "smichano.m4a"));
      for (const auto& j : jmena) v.soubory.push_back(bajty(ven / "stopy" / (j + ".m4a")));
      vysledky.push_back(std::move(v));
    }
    const auto& jedno = vysledky.front();
    for (const auto& s : jedno.soubory) ASSERT_GT(s.size(), 100u) << p.nazev;
    for (std::size_t k = 1; k < vysledky.size(); ++k) {
      EXPECT_EQ(vysledky[k].L, jedno.L) << p.nazev;
      EXPECT_EQ(vysledky[k].popis, jedno.popis) << p.nazev;
      ASSERT_EQ(vysledky[k].soubory.size(), jedno.soubory.size());
      for (std::size_t f = 0; f < jedno.soubory.size(); ++f)
        EXPECT_TRUE(vysledky[k].soubory[f] == jedno.soubory[f]) << p.nazev << ", soubor " << f;
    }
    const std::string nazev = p.nazev;
    if (nazev == "ticho" || nazev == "kratší než energie") {
      EXPECT_EQ(jedno.L, -70.0) << nazev << ": the gate leaves nothing, or there is no 100 ms energy at all";
    }
    if (nazev == "tlumení") {
      EXPECT_NE(jedno.popis.find("mikrofon ztlumen"), std::string::npos) << jedno.popis;
    }
  }
}

// An interruption in either pass, with the weighting or the encoding on the second thread, ends the call (both
// threads joined) with Preruseno and leaves no unfinished file.
TEST(Mix, PreruseniVKterekoliFaziZastaviObeVlakna) {
  test::SlozkaCisteni slozka;
  const int64_t n = 12 * 48000;
  const Strana mic{test::zapisCaf(slozka / "mic.caf", davky(12, 0.1f, 3)), {1.0f}};
  const Strana sys{test::zapisCaf(slozka / "sys.caf", davky(12, 0.2f, 4)), {1.0f}};
  // Every check asks (a clock that runs 1 s per look); the mixing step asks once per 1 s block, so the k-th
  // answer falls in the measuring pass for k ≤ 12 and in the writing pass after it (the balance asks none here).
  for (std::size_t hloubka : {std::size_t{1}, CisteniZvuku::kBlokuNaCeste}) {
    for (int naDotazu : {1, 6, 13, 20}) {
      const fs::path ven = slozka / ("ven-" + std::to_string(hloubka) + "-" + std::to_string(naDotazu));
      fs::create_directories(ven);
      int dotazu = 0;
      auto ted = std::chrono::steady_clock::now();
      Hlidac h([&] { return ++dotazu < naDotazu; }, [&] { return ted += std::chrono::seconds(1); });
      EXPECT_THROW(CisteniZvuku::smichejAZapis({mic, sys}, n, ven / "smichano.m4a", h, ven / "stopy",
                                               {"mic", "system"}, false, {}, hloubka),
                   CisteniZvuku::Preruseno)
          << hloubka << "/" << naDotazu;
      EXPECT_EQ(dotazu, naDotazu) << "nothing asks after the interruption";
      std::vector<std::string> zbyle;
      for (const auto& e : fs::recursive_directory_iterator(ven))
        if (!e.is_directory()) zbyle.push_back(e.path().filename().string());
      EXPECT_EQ(zbyle, std::vector<std::string>{}) << hloubka << "/" << naDotazu;
    }
  }
}

TEST(Mix, KrivkaMeziStredyBloku) {
  const std::vector<std::vector<float>> krivky = {{0.5f}, {1.0f, 2.0f}, {0.3f, 4.0f, 1.0f, 0.05f, 10.0f}};
  struct Usek {
    int64_t d, c;
  };
  for (int64_t F : {int64_t{12'000}, int64_t{480}}) {
    for (const auto& g : krivky) {
      for (const Usek u : {Usek{0, F / 2 + 3}, Usek{F / 2 - 5, 3 * F}, Usek{0, 7 * F}, Usek{2 * F + 17, 48'000}}) {
        std::vector<float> v(static_cast<std::size_t>(u.c), 1.0f);
        CisteniZvuku::zesilKrivkou(v.data(), u.d, u.c, g, F);
        for (int64_t j = 0; j < u.c; ++j)
          ASSERT_NEAR(v[static_cast<std::size_t>(j)], zesileniV(g, F, u.d + j), 2e-6f * 10) << F << " " << u.d + j;
      }
    }
  }
}

}  // namespace
}  // namespace tyrka
