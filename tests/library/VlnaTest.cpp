// The waveform's rules without decoding: normalising, percentiles, windows, display columns, the JSON form, which
// caches may be used, and the request path (one computation per cache file at a time, a valid cache read
// without computing, the fingerprint taken before the computation) with the computation replaced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "library/FrontaVln.h"
#include "library/VlnaVypocet.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

void zapisSoubor(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(VlnaPravidla, OknoPodleDelky) {
  const std::pair<double, int> pripady[] = {{3600, 50}, {600, 180}, {601, 179}, {1800, 60}, {2160, 50}, {60, 1800}};
  for (const auto& [delka, okno] : pripady) EXPECT_EQ(VlnaVypocet::okno(delka), okno) << delka;
}

TEST(VlnaPravidla, Percentil) {
  struct Pripad {
    std::vector<float> v;
    float q;
    float ocekavany;
  };
  const Pripad pripady[] = {
      {{}, 0.5f, 0.0f},
      {{3, 1, 2}, 0.0f, 1},
      {{3, 1, 2}, 0.5f, 2},                       // ⌊1.5⌋ = 1
      {{3, 1, 2}, 1.0f, 3},                       // capped at the last
      {{5, 4, 3, 2, 1, 0, 9, 8, 7, 6}, 0.10f, 1},  // ⌊0.1 × 10⌋ = 1
      {{5, 4, 3, 2, 1, 0, 9, 8, 7, 6}, 0.95f, 9},
  };
  for (const auto& p : pripady) EXPECT_EQ(VlnaVypocet::pct(p.v, p.q), p.ocekavany);
}

TEST(VlnaPravidla, SrovnejMapujeTichoNaNulaAOknoNaJedna) {
  EXPECT_TRUE(VlnaVypocet::srovnej({}, 50).empty());
  const std::vector<float> stejne(600, 0.3f);
  EXPECT_EQ(VlnaVypocet::srovnej(stejne, 50), std::vector<float>(600, 0.0f)) << "all equal to the quiet tenth";
  const std::vector<float> ticho(600, 0.0f);
  EXPECT_EQ(VlnaVypocet::srovnej(ticho, 50), std::vector<float>(600, 0.0f));

  // Half silence, half a steady level: the level maps to 1, silence to 0, nothing outside 0…1.
  std::vector<float> pulka(600, 0.0f);
  for (int i = 300; i < 600; ++i) pulka[i] = 0.2f;
  const auto s = VlnaVypocet::srovnej(pulka, 50);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(s[i], 0.0f) << i;
  for (int i = 300; i < 600; ++i) EXPECT_EQ(s[i], 1.0f) << i;

  // A quiet stretch far from loud ones is scaled by its own window, but never beyond a sixth of the peak.
  std::vector<float> v(600, 0.0f);
  for (int i = 0; i < 60; ++i) v[i] = 1.0f;
  for (int i = 400; i < 460; ++i) v[i] = 0.1f;
  const auto w = VlnaVypocet::srovnej(v, 50);
  EXPECT_EQ(w[10], 1.0f);
  EXPECT_NEAR(w[430], 0.1f / (1.0f / 6.0f), 1e-5) << "the scale floor is a sixth of the near-peak level";
  const std::vector<float> nan{std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f};
  for (const float x : VlnaVypocet::srovnej(nan, 50)) EXPECT_TRUE(x >= 0.0f && x <= 1.0f);
}

Vlna vlnaZ(std::vector<float> h, std::optional<std::vector<std::uint8_t>> m = std::nullopt) {
  Vlna v;
  v.hodnoty = std::move(h);
  v.mluvci = std::move(m);
  return v;
}

TEST(VlnaPravidla, SloupkyPrumeruji) {
  EXPECT_TRUE(VlnaVypocet::sloupky(nullptr, 0).empty());
  EXPECT_TRUE(VlnaVypocet::sloupky(nullptr, -5).empty());
  const auto prazdne = VlnaVypocet::sloupky(nullptr, 120);
  ASSERT_EQ(prazdne.size(), 120u);
  for (const auto& s : prazdne) EXPECT_EQ(s, Sloupek{});
  const Vlna bezHodnot;
  EXPECT_EQ(VlnaVypocet::sloupky(&bezHodnot, 3), std::vector<Sloupek>(3));

  std::vector<float> h(600);
  for (int i = 0; i < 600; ++i) h[i] = static_cast<float>(i % 5) * 0.25f;  // 0, .25, .5, .75, 1 repeating
  const Vlna v = vlnaZ(h);
  const auto s120 = VlnaVypocet::sloupky(&v, 120);
  ASSERT_EQ(s120.size(), 120u);
  for (const auto& s : s120) {
    EXPECT_FLOAT_EQ(s.hodnota, 0.5f) << "each column the mean of exactly five values";
    EXPECT_FALSE(s.mluvci);
  }
  const auto s1000 = VlnaVypocet::sloupky(&v, 1000);
  ASSERT_EQ(s1000.size(), 1000u);
  int opakovani = 0;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(s1000[i].hodnota, h[static_cast<std::size_t>(i * 600 / 1000)]) << "one value per column";
    if (i > 0 && i * 600 / 1000 == (i - 1) * 600 / 1000) ++opakovani;
  }
  EXPECT_EQ(opakovani, 400) << "some values fill two neighbouring columns";
}

TEST(VlnaPravidla, MluvciSloupkuRemizaPatriUzivateli) {
  struct Pripad {
    std::vector<float> h;
    std::vector<std::uint8_t> m;
    std::uint8_t mluvci;
  };
  const Pripad pripady[] = {
      {{0.5f, 0.5f}, {0, 1}, 0},           // half and half by value: the user
      {{0.2f, 0.6f}, {0, 1}, 1},
      {{0.6f, 0.2f}, {0, 1}, 0},
      {{0.0f, 0.0f}, {1, 1}, 0},           // silence counts as the user
      {{0.1f, 0.1f}, {1, 1}, 1},
  };
  for (const auto& p : pripady) {
    const Vlna v = vlnaZ(p.h, p.m);
    const auto s = VlnaVypocet::sloupky(&v, 1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].mluvci, p.mluvci);
  }
  // A speaker list of another length is not read: columns without a speaker.
  const Vlna kratka = vlnaZ({0.5f, 0.5f, 0.5f}, std::vector<std::uint8_t>{0});
  for (const auto& s : VlnaVypocet::sloupky(&kratka, 3)) EXPECT_FALSE(s.mluvci);
}

TEST(VlnaJson, ZapisACteniVratiStejnouVlnu) {
  Vlna v;
  v.zdroj = 123456789012;
  v.zmena = 1741946707.123456789;
  v.delka = 61.25;
  for (int i = 0; i < 600; ++i) v.hodnoty.push_back(std::round(std::pow(i / 600.0f, 1.6f) * 1000.0f) / 1000.0f);
  const std::string bezMluvcich = v.json();
  EXPECT_EQ(bezMluvcich.find("mluvci"), std::string::npos);
  EXPECT_EQ(bezMluvcich.find("null"), std::string::npos);
  EXPECT_EQ(bezMluvcich.find('\n'), std::string::npos) << "compact";
  EXPECT_NE(bezMluvcich.find("0.001"), std::string::npos) << "values as their short decimal form";
  EXPECT_EQ(Vlna::zJson(bezMluvcich), v);
  v.mluvci = std::vector<std::uint8_t>(600, 1);
  EXPECT_EQ(Vlna::zJson(v.json()), v);
  v.zmena.reset();
  EXPECT_EQ(v.json().find("zmena"), std::string::npos);
  EXPECT_EQ(Vlna::zJson(v.json()), v);
}

TEST(VlnaJson, NepouzitelnaData) {
  const char* pripady[] = {
      "[]",
      "nic",
      R"({"zdroj":1,"delka":1,"hodnoty":[0.5]})",
      R"({"verze":3,"zdroj":1,"hodnoty":[0.5]})",
      R"({"verze":3,"zdroj":1,"delka":1})",
      R"({"verze":"3","zdroj":1,"delka":1,"hodnoty":[0.5]})",
      R"({"verze":3.5,"zdroj":1,"delka":1,"hodnoty":[0.5]})",
      R"({"verze":3,"zdroj":1,"delka":1,"hodnoty":[0.5,"x"]})",
      R"({"verze":3,"zdroj":1,"delka":1,"hodnoty":[0.5],"zmena":"1"})",
      R"({"verze":3,"zdroj":1,"delka":1,"hodnoty":[0.5],"mluvci":[256]})",
      R"({"verze":3,"zdroj":1,"delka":1,"hodnoty":[0.5],"mluvci":[-1]})",
  };
  for (const char* t : pripady) EXPECT_FALSE(Vlna::zJson(t)) << t;
  const auto s = Vlna::zJson(R"({"verze":3,"zdroj":1,"delka":1,"hodnoty":[0.5],"zmena":null,"mluvci":null})");
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->zmena);
  EXPECT_FALSE(s->mluvci);
}

// A meeting folder of two small source files (nothing is decoded: the computation is replaced).
class VlnaZiskej : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    zapisSoubor(slozka / "mic.m4a", "mikrofon");
    zapisSoubor(slozka / "system.m4a", "pocitac");
    zapisSoubor(slozka / "smichano.m4a", "mix");
  }
  VlnaVypocet::Vypocet pocitej(std::optional<std::vector<std::uint8_t>> mluvci = std::nullopt) {
    return [this, mluvci](const VlnaVypocet::Zdroje& z, std::int64_t zdroj, std::stop_token) {
      ++vypoctu;
      videne = z;
      Vlna v = vlnaZ(std::vector<float>(600, 0.25f), mluvci);
      v.zdroj = zdroj;
      v.delka = 60;
      return std::optional(v);
    };
  }
  std::optional<Vlna> ziskej(const VlnaVypocet::Vypocet& v) {
    return VlnaVypocet::ziskej(slozka / "smichano.m4a", false, {}, v);
  }
  fs::path slozka = domov / "schuzky" / "2025-03-14_10-00-00";
  fs::path cache = slozka / "vlna.json";
  std::atomic<int> vypoctu{0};
  VlnaVypocet::Zdroje videne;
};

TEST_F(VlnaZiskej, ZdrojeSchuzkyAVidea) {
  auto z = VlnaVypocet::zdroje(slozka / "smichano.m4a", false);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->cache, cache);
  EXPECT_EQ(z->stopy, (std::vector<VlnaVypocet::Stopa>{{slozka / "mic.m4a", 0}, {slozka / "system.m4a", 0}}));
  EXPECT_EQ(z->mix, slozka / "smichano.m4a");
  EXPECT_EQ(z->soubory().size(), 3u);
  fs::remove(slozka / "system.m4a");
  z = VlnaVypocet::zdroje(slozka / "mic.m4a", false);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->stopy, (std::vector<VlnaVypocet::Stopa>{{slozka / "mic.m4a", 0}}));
  EXPECT_FALSE(z->mix);
  EXPECT_EQ(z->cache, cache);

  const fs::path film = domov / "videa" / "a.mov";
  zapisSoubor(film, "film");
  z = VlnaVypocet::zdroje(film, true);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->cache, domov / "videa" / "a.mov.vlna.json");
  EXPECT_EQ(z->stopy, (std::vector<VlnaVypocet::Stopa>{{film, 1}, {film, 0}}));
  EXPECT_FALSE(z->mix) << "no levelled side file yet";
  EXPECT_EQ(z->soubory(), std::vector<fs::path>{film});
  zapisSoubor(domov / "videa" / "a.mov.zvuk.m4a", "zvuk");
  EXPECT_EQ(VlnaVypocet::zdroje(film, true)->mix, domov / "videa" / "a.mov.zvuk.m4a");

  EXPECT_FALSE(VlnaVypocet::zdroje(domov / "nic.m4a", false));
  EXPECT_FALSE(VlnaVypocet::zdroje({}, false));
  EXPECT_FALSE(VlnaVypocet::ziskej(domov / "nic.m4a", false, {}, pocitej()));
  EXPECT_EQ(vypoctu, 0);
  EXPECT_FALSE(fs::exists(domov / "vlna.json"));
}

TEST_F(VlnaZiskej, OtisknutiVelikostiACasu) {
  const std::vector<fs::path> s{slozka / "mic.m4a", slozka / "system.m4a", slozka / "mic.m4a", domov / "nic"};
  EXPECT_EQ(VlnaVypocet::velikost(s), 8 + 7) << "each file once, a missing one adds 0";
  struct stat a {}, b {};
  ::stat((slozka / "mic.m4a").c_str(), &a);
  ::stat((slozka / "system.m4a").c_str(), &b);
  const double ta = a.st_mtim.tv_sec + a.st_mtim.tv_nsec * 1e-9, tb = b.st_mtim.tv_sec + b.st_mtim.tv_nsec * 1e-9;
  EXPECT_EQ(VlnaVypocet::zmena(s), std::max(ta, tb));
  EXPECT_EQ(VlnaVypocet::zmena({}), 0.0);
  EXPECT_EQ(VlnaVypocet::zmena({domov / "nic"}), 0.0);
}

TEST_F(VlnaZiskej, DruhyPozadavekCteCacheBezVypoctu) {
  const auto prvni = ziskej(pocitej());
  ASSERT_TRUE(prvni);
  EXPECT_EQ(vypoctu, 1);
  ASSERT_TRUE(fs::exists(cache));
  EXPECT_EQ(prvni->zdroj, 8 + 7 + 3);
  EXPECT_EQ(prvni->zmena, VlnaVypocet::zmena(videne.soubory()));
  EXPECT_EQ(Vlna::zJson(precti(cache)), prvni);
  const auto druhy = ziskej(pocitej());
  EXPECT_EQ(druhy, prvni);
  EXPECT_EQ(vypoctu, 1) << "the valid cache is used as it is";

  // The cleaning rewrites the mix: a new size, a new computation, a new cache.
  zapisSoubor(slozka / "smichano.m4a", "vycisteny mix");
  const auto treti = ziskej(pocitej());
  EXPECT_EQ(vypoctu, 2);
  EXPECT_EQ(treti->zdroj, 8 + 7 + 13);
  // Only the time of a track changes (to the latest of them).
  struct timespec casy[2] = {{4'000'000'000, 0}, {4'000'000'000, 5}};
  ::utimensat(AT_FDCWD, (slozka / "mic.m4a").c_str(), casy, 0);
  ziskej(pocitej());
  EXPECT_EQ(vypoctu, 3);
  ziskej(pocitej());
  EXPECT_EQ(vypoctu, 3);
}

TEST_F(VlnaZiskej, NeplatnaCacheSeNikdyNepouzije) {
  ASSERT_TRUE(ziskej(pocitej()));
  const auto platna = nlohmann::json::parse(precti(cache));
  struct Pripad {
    const char* popis;
    std::function<void(nlohmann::json&)> uprav;
  };
  const Pripad pripady[] = {
      {"version 2", [](nlohmann::json& j) { j["verze"] = 2; }},
      {"no zmena", [](nlohmann::json& j) { j.erase("zmena"); }},
      {"empty values", [](nlohmann::json& j) { j["hodnoty"] = nlohmann::json::array(); }},
      {"another size", [](nlohmann::json& j) { j["zdroj"] = 1; }},
      {"another time", [](nlohmann::json& j) { j["zmena"] = j["zmena"].get<double>() + 1e-6; }},
      {"speakers shorter than values", [](nlohmann::json& j) { j["mluvci"] = std::vector<int>(599, 0); }},
      {"a speaker mark of 2", [](nlohmann::json& j) { j["mluvci"] = std::vector<int>(600, 2); }},
  };
  for (const auto& p : pripady) {
    nlohmann::json j = platna;
    p.uprav(j);
    zapisSoubor(cache, j.dump());
    const int pred = vypoctu;
    ASSERT_TRUE(ziskej(pocitej())) << p.popis;
    EXPECT_EQ(vypoctu, pred + 1) << p.popis;
    EXPECT_EQ(nlohmann::json::parse(precti(cache)), platna) << p.popis << ": replaced by the new computation";
  }
  nlohmann::json j = platna;
  j["mluvci"] = std::vector<int>(600, 1);
  zapisSoubor(cache, j.dump());
  const int pred = vypoctu;
  EXPECT_TRUE(ziskej(pocitej()));
  EXPECT_EQ(vypoctu, pred) << "speaker marks one per value are fine";
}

TEST_F(VlnaZiskej, DvaPozadavkyNaraz) {
  std::mutex m;
  std::condition_variable cv;
  bool pustit = false, bezi = false;
  auto pomaly = [&](const VlnaVypocet::Zdroje& z, std::int64_t zdroj, std::stop_token s) {
    {
      std::unique_lock l(m);
      bezi = true;
      cv.notify_all();
      cv.wait(l, [&] { return pustit; });
    }
    return pocitej()(z, zdroj, s);
  };
  auto prvni = std::async(std::launch::async, [&] { return ziskej(pomaly); });
  {
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return bezi; }));
  }
  EXPECT_FALSE(ziskej(pocitej())) << "the second request gets none at once, without waiting";
  EXPECT_EQ(vypoctu, 0);
  {
    std::lock_guard l(m);
    pustit = true;
  }
  cv.notify_all();
  EXPECT_TRUE(prvni.get());
  EXPECT_EQ(vypoctu, 1);
  EXPECT_TRUE(ziskej(pocitej())) << "a request after both finds the cache";
  EXPECT_EQ(vypoctu, 1);
}

TEST_F(VlnaZiskej, BezVysledkuNicNezapiseAStaraCacheZustane) {
  auto nic = [this](const VlnaVypocet::Zdroje&, std::int64_t, std::stop_token) {
    ++vypoctu;
    return std::optional<Vlna>();
  };
  EXPECT_FALSE(ziskej(nic));
  EXPECT_FALSE(fs::exists(cache));
  zapisSoubor(cache, R"({"verze":2,"zdroj":1,"delka":1,"hodnoty":[0.5]})");
  EXPECT_FALSE(ziskej(nic));
  EXPECT_EQ(precti(cache), R"({"verze":2,"zdroj":1,"delka":1,"hodnoty":[0.5]})");
  // The path is free again after a failed computation.
  EXPECT_TRUE(ziskej(pocitej()));
}

TEST_F(VlnaZiskej, FrontaVraciVysledekNaHlavnimAZastaviSe) {
  std::mutex m;
  std::vector<std::function<void()>> hlavni;
  auto naHlavnim = [&](std::function<void()> f) {
    std::lock_guard l(m);
    hlavni.push_back(std::move(f));
  };
  std::optional<Vlna> vysledek;
  bool prislo = false;
  {
    FrontaVln fronta(1, naHlavnim);
    fronta.ziskej(slozka / "smichano.m4a", false, [&](std::optional<Vlna> v) {
      vysledek = std::move(v);
      prislo = true;
    });
    ASSERT_TRUE(test::pockejNa([&] {
      std::lock_guard l(m);
      return !hlavni.empty();
    }, std::chrono::seconds(60)));
    EXPECT_FALSE(prislo) << "the callback waits for the main thread";
  }
  hlavni.front()();
  EXPECT_TRUE(prislo);
  EXPECT_FALSE(vysledek) << "two small files are no sound: no waveform, reported all the same";
}

// The shutdown's steps: a request after the queue takes none is dropped (its callback never runs), the
// threads leave once asked and the deadline wait then joins them.
TEST_F(VlnaZiskej, FrontaPoZastaveniPrijmuNicNeprijmeAVlaknaSkonci) {
  std::atomic<int> naHlavnimVolano{0};
  FrontaVln fronta(2, [&](std::function<void()>) { ++naHlavnimVolano; });
  EXPECT_FALSE(fronta.pockej(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)))
      << "idle workers of an open queue counted as ended";
  fronta.zastavPrijem();
  fronta.ziskej(slozka / "smichano.m4a", false, [](std::optional<Vlna>) {});
  fronta.pozadejZastaveni();
  EXPECT_TRUE(fronta.pockej(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  EXPECT_EQ(naHlavnimVolano.load(), 0) << "a request handed over after the end was answered";
}

}  // namespace
}  // namespace tyrka
