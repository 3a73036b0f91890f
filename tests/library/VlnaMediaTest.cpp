// The waveform over real files made with ffmpeg: lengths at the 0.5 s limit, one and two sources, who speaks
// where, the cache beside meetings and movies, a damaged file, a stopped computation; a movie's duration in
// the library scan; and "--test-vlna" run through the program as a user would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "library/KnihovnaData.h"
#include "library/VlnaVypocet.h"
#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// A 60 s sound whose first half is a 300 Hz tone (the other side) or whose second half is a 500 Hz tone (the
// user), or both: the mix. Each speaks as people do, with a pause: 1.5 s of every 2 s (a steady tone has no
// quiet tenth to measure from).
const std::string kMluvi = "*lt(mod(t\\,2)\\,1.5)";
const std::string kDruha = "0.5*sin(2*PI*300*t)*lt(t\\,30)" + kMluvi;
const std::string kJa = "0.5*sin(2*PI*500*t)*gte(t\\,30)" + kMluvi;

std::string zdroj(const std::string& vyraz, double delka = 60) {
  return "aevalsrc=exprs=" + vyraz + ":s=48000:d=" + std::to_string(delka);
}

void ffmpeg(std::vector<std::string> a) {
  a.insert(a.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
  test::spustPrikaz(a, std::chrono::seconds(120));
}

fs::path zvuk(const fs::path& cil, const std::string& vyraz, double delka = 60) {
  fs::create_directories(cil.parent_path());
  ffmpeg({"-f", "lavfi", "-i", zdroj(vyraz, delka), "-c:a", "aac", "-b:a", "64k", "-ac", "1", cil.string()});
  return cil;
}

// A screen video as the recorder lays it out: a picture, the computer's sound first, the microphone second.
fs::path film(const fs::path& cil) {
  fs::create_directories(cil.parent_path());
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:r=5:d=60", "-f", "lavfi", "-i", zdroj(kDruha), "-f", "lavfi",
          "-i", zdroj(kJa), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "libx264", "-preset", "ultrafast",
          "-c:a", "aac", "-b:a", "64k", "-ac", "1", "-f", "mov", cil.string()});
  return cil;
}

// A meeting folder: "system.m4a" speaks the first half, "mic.m4a" the second, "smichano.m4a" both.
fs::path schuzka(const fs::path& slozka) {
  zvuk(slozka / "system.m4a", kDruha);
  zvuk(slozka / "mic.m4a", kJa);
  zvuk(slozka / "smichano.m4a", kDruha + "+" + kJa);
  return slozka;
}

std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every slot where someone is heard belongs to the side that speaks in that half; each half has many such
// slots. Slots near the switch at 30 s are left out: the encoder smears a few milliseconds.
void overStrany(const Vlna& v, const std::string& popis) {
  ASSERT_EQ(v.hodnoty.size(), 600u) << popis;
  ASSERT_TRUE(v.mluvci) << popis;
  ASSERT_EQ(v.mluvci->size(), 600u) << popis;
  int druha = 0, ja = 0;
  for (int i = 0; i < 600; ++i) {
    if (v.hodnoty[i] <= 0.15f || (i >= 295 && i < 305)) continue;
    EXPECT_EQ((*v.mluvci)[i], i < 300 ? 1 : 0) << popis << " slot " << i;
    ++(i < 300 ? druha : ja);
  }
  EXPECT_GT(druha, 180) << popis;
  EXPECT_GT(ja, 180) << popis;
}

class VlnaSouboru : public test::DocasnyDomovFixture {};

TEST_F(VlnaSouboru, HraniceDelky) {
  const auto kratka = test::udelejTon(domov.cesta(), "kratka.wav", {.delka_s = 0.5});
  const auto delsi = test::udelejTon(domov.cesta(), "delsi.wav", {.delka_s = 0.6});
  EXPECT_FALSE(VlnaVypocet::ziskej(kratka, false)) << "0.5 s or less gives no waveform";
  EXPECT_FALSE(fs::exists(domov / "vlna.json"));
  const auto v = VlnaVypocet::ziskej(delsi, false);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->hodnoty.size(), 600u);
  EXPECT_NEAR(v->delka, 0.6, 0.001);
  EXPECT_FALSE(v->mluvci);
  EXPECT_TRUE(fs::exists(domov / "vlna.json")) << "a lone audio file keeps its cache in its folder";
}

TEST_F(VlnaSouboru, DveStranySchuzkyAJejichCache) {
  const fs::path slozka = schuzka(domov / "schuzky" / "2025-03-14_10-00-00");
  const auto v = VlnaVypocet::ziskej(slozka / "smichano.m4a", false);
  ASSERT_TRUE(v);
  overStrany(*v, "meeting");
  EXPECT_NEAR(v->delka, 60, 0.1);
  EXPECT_EQ(v->verze, 3);
  for (const float h : v->hodnoty) {
    EXPECT_GE(h, 0.0f);
    EXPECT_LE(h, 1.0f);
    EXPECT_FLOAT_EQ(h, std::round(h * 1000.0f) / 1000.0f) << "steps of 0.001";
  }
  const std::string cache = precti(slozka / "vlna.json");
  EXPECT_EQ(Vlna::zJson(cache), v);

  // The second request decodes nothing: a track replaced by bytes of the same size and time still gives the
  // stored waveform.
  const fs::path mic = slozka / "mic.m4a";
  struct stat st {};
  ASSERT_EQ(::stat(mic.c_str(), &st), 0);
  const std::string puvodni = precti(mic);
  std::ofstream(mic, std::ios::binary | std::ios::trunc) << std::string(puvodni.size(), 'x');
  const struct timespec casy[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, mic.c_str(), casy, 0), 0);
  EXPECT_EQ(VlnaVypocet::ziskej(slozka / "smichano.m4a", false), v);

  // Touched: computed again, now from the microphone that no longer reads: the other side alone. (The
  // fingerprint holds the latest time of the files, so the touch lands after all three: on a loaded machine
  // the mix may be written well after the microphone.)
  std::int64_t posledni = 0;
  for (const char* s : {"mic.m4a", "system.m4a", "smichano.m4a"}) {
    struct stat o {};
    ASSERT_EQ(::stat((slozka / s).c_str(), &o), 0);
    posledni = std::max<std::int64_t>(posledni, o.st_mtim.tv_sec);
  }
  const struct timespec pozdeji[2] = {st.st_atim, {static_cast<time_t>(posledni + 10), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, mic.c_str(), pozdeji, 0), 0);
  const auto jen = VlnaVypocet::ziskej(slozka / "smichano.m4a", false);
  ASSERT_TRUE(jen);
  EXPECT_FALSE(jen->mluvci) << "one source left: no speaker marks";
  EXPECT_EQ(precti(slozka / "vlna.json").find("mluvci"), std::string::npos);
}

TEST_F(VlnaSouboru, FilmSeDvemaAJednouStopou) {
  const fs::path f = film(domov / "videa" / "2025-03-14_10-00-00.mov");
  const auto v = VlnaVypocet::ziskej(f, true);
  ASSERT_TRUE(v);
  overStrany(*v, "movie");
  EXPECT_TRUE(fs::exists(domov / "videa" / "2025-03-14_10-00-00.mov.vlna.json"));

  const fs::path jedna = test::udelejVideo(domov / "videa", "jedna.mov", {.delka_s = 3.0});
  const auto w = VlnaVypocet::ziskej(jedna, true);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->hodnoty.size(), 600u);
  EXPECT_FALSE(w->mluvci) << "track 1 does not exist: the one track is the only source";
}

TEST_F(VlnaSouboru, SchuzkaJenSMikrofonemATichyZdroj) {
  const fs::path slozka = domov / "schuzky" / "2025-03-14_11-00-00";
  test::udelejTicho(slozka, "mic.m4a", {.delka_s = 5.0, .kodek = "aac"});
  const auto v = VlnaVypocet::ziskej(slozka / "mic.m4a", false);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->hodnoty, std::vector<float>(600, 0.0f)) << "silence is 600 zeros";
  EXPECT_FALSE(v->mluvci);
  EXPECT_TRUE(fs::exists(slozka / "vlna.json"));
}

TEST_F(VlnaSouboru, PoskozenySouborDaUrovneKamDocetl) {
  // A whole (not fragmented) 4 s file cut in half: its header still promises 4 s.
  const fs::path cely = zvuk(domov / "cely.m4a", "0.5*sin(2*PI*300*t)" + kMluvi, 4);
  ffmpeg({"-i", cely.string(), "-c", "copy", "-movflags", "+faststart", (domov / "pulka.m4a").string()});
  fs::resize_file(domov / "pulka.m4a", fs::file_size(domov / "pulka.m4a") / 2);
  const auto v = VlnaVypocet::spocitej({{domov / "pulka.m4a", 0}}, std::nullopt, 0);
  ASSERT_TRUE(v) << "levels of the part that was read";
  EXPECT_NEAR(v->delka, 4, 0.05);
  EXPECT_GT(*std::max_element(v->hodnoty.begin(), v->hodnoty.begin() + 200), 0.5f);
  for (int i = 400; i < 600; ++i) EXPECT_EQ(v->hodnoty[i], 0.0f) << "slot " << i << " was never reached";
  EXPECT_FALSE(VlnaVypocet::spocitej({{domov / "nic.wav", 0}}, std::nullopt, 0));
  std::ofstream(domov / "smeti.m4a") << "smeti";
  EXPECT_FALSE(VlnaVypocet::spocitej({{domov / "smeti.m4a", 0}}, std::nullopt, 0));
}

TEST_F(VlnaSouboru, ZastavenyVypocetNicNezapise) {
  const fs::path slozka = schuzka(domov / "schuzky" / "2025-03-14_12-00-00");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(VlnaVypocet::ziskej(slozka / "smichano.m4a", false, stop.get_token()));
  EXPECT_FALSE(fs::exists(slozka / "vlna.json"));
  EXPECT_TRUE(VlnaVypocet::ziskej(slozka / "smichano.m4a", false)) << "the next request computes it";
}

TEST_F(VlnaSouboru, SkenBereDelkuFilmuZMedia) {
  const fs::path koren = domov / "Movies" / "zrm-nahravky";
  test::udelejVideo(koren / "videa", "2025-03-14_10-00-00.mov", {.delka_s = 2.6});
  KnihovnaData d;
  const auto v = d.skenuj(koren);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].delka, 2) << "whole seconds toward zero";
}

// ---- "--test-vlna" through the program ----

struct Beh {
  int kod = 0;
  std::vector<std::string> radky;
  std::string vse;
};

Beh spustTest(const fs::path& soubor, std::map<std::string, std::string> prostredi = {}) {
  sys::Prikaz p;
  p.argumenty = {test::programTyrky(), "--test-vlna", soubor.string()};
  p.pridatProstredi = std::move(prostredi);
  p.pridatProstredi["DISPLAY"] = "";
  p.limit = std::chrono::seconds(120);
  const auto v = sys::spust(p);
  return {v.kod, test::radkyVystupu(v.vystup), v.vystup + v.chyby};
}

// The two-halves recording as the mode prints it: speakers "d" on the left, "j" on the right, the quarters
// counting only the other side, then only the user.
void overVypis(const Beh& b, std::size_t od, const std::string& popis) {
  ASSERT_EQ(b.kod, 0) << popis << "\n" << b.vse;
  ASSERT_GE(b.radky.size(), od + 7) << popis << "\n" << b.vse;
  const std::string& hlasitost = b.radky[od];
  const std::string& mluvci = b.radky[od + 1];
  ASSERT_EQ(hlasitost.size(), 120u) << popis;
  ASSERT_EQ(mluvci.size(), 120u) << popis;
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(mluvci[i] == 'd' || mluvci[i] == ' ') << popis << " column " << i;
  for (int i = 60; i < 120; ++i) EXPECT_TRUE(mluvci[i] == 'j' || mluvci[i] == ' ') << popis << " column " << i;
  EXPECT_GT(std::count(mluvci.begin(), mluvci.end(), 'd'), 35) << popis;
  EXPECT_GT(std::count(mluvci.begin(), mluvci.end(), 'j'), 35) << popis;
  for (int q = 1; q <= 4; ++q) {
    const std::string& r = b.radky[od + 1 + q];
    const std::string zacatek = "čtvrtina " + std::to_string(q) + ": já ";
    ASSERT_TRUE(r.starts_with(zacatek)) << popis << ": " << r;
    int ja = -1, druha = -1;
    double prumer = -1;
    ASSERT_EQ(std::sscanf(r.c_str() + zacatek.size(), "%d, druhá strana %d, průměr %lf", &ja, &druha, &prumer), 3)
        << r;
    if (q <= 2) {
      EXPECT_EQ(ja, 0) << popis << ": " << r;
      EXPECT_GT(druha, 15) << popis << ": " << r;
    } else {
      EXPECT_EQ(druha, 0) << popis << ": " << r;
      EXPECT_GT(ja, 15) << popis << ": " << r;
    }
  }
  EXPECT_TRUE(b.radky[od + 6].starts_with("délka 60 s, výpočet ")) << popis << ": " << b.radky[od + 6];
}

TEST_F(VlnaSouboru, RezimTestVlnyNaSchuzceAFilmu) {
  const fs::path slozka = schuzka(domov / "schuzky" / "2025-03-14_10-00-00");
  overVypis(spustTest(slozka / "smichano.m4a"), 0, "meeting");
  overVypis(spustTest(slozka / "smichano.m4a", {{"ZRM_VLNA_BEZ_MIXU", ""}}), 0, "meeting without the mix");
  EXPECT_FALSE(fs::exists(slozka / "vlna.json")) << "without ZRM_VLNA_ULOZIT no cache is written";

  const fs::path f = film(domov / "videa" / "2025-03-14_10-00-00.mov");
  overVypis(spustTest(f), 0, "movie");
  const fs::path velke = domov / "videa" / "2025-03-14_11-00-00.MOV";
  fs::copy_file(f, velke);
  overVypis(spustTest(velke), 0, "movie named .MOV");
}

TEST_F(VlnaSouboru, RezimTestVlnySCache) {
  const fs::path slozka = schuzka(domov / "schuzky" / "2025-03-14_10-00-00");
  const std::map<std::string, std::string> ulozit{{"ZRM_VLNA_ULOZIT", "1"}};
  auto b = spustTest(slozka / "mic.m4a", ulozit);
  ASSERT_FALSE(b.radky.empty()) << b.vse;
  EXPECT_EQ(b.radky[0], "vlna.json chybí nebo neplatí, počítám");
  overVypis(b, 1, "first run");
  EXPECT_TRUE(fs::exists(slozka / "vlna.json"));
  b = spustTest(slozka / "mic.m4a", ulozit);
  ASSERT_FALSE(b.radky.empty()) << b.vse;
  EXPECT_EQ(b.radky[0], "vlna.json platí");
  overVypis(b, 1, "second run");
  // A track touched: the cache no longer holds.
  const struct timespec casy[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (slozka / "system.m4a").c_str(), casy, 0), 0);
  b = spustTest(slozka / "mic.m4a", ulozit);
  ASSERT_FALSE(b.radky.empty()) << b.vse;
  EXPECT_EQ(b.radky[0], "vlna.json chybí nebo neplatí, počítám");
}

TEST_F(VlnaSouboru, RezimTestVlnyBezSouboru) {
  const auto b = spustTest(domov / "neni.m4a");
  EXPECT_EQ(b.kod, 1) << b.vse;
  ASSERT_FALSE(b.radky.empty()) << b.vse;
  EXPECT_EQ(b.radky.back(), "CHYBA: vlna nejde spočítat");
}

}  // namespace
}  // namespace tyrka
