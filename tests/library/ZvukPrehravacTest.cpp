// The player's logic over a fake engine: time texts, seeks and their limits, the toggle's rewind at the end, the
// speed menu, dragging on the waveform, the waveform's bars, waveform loads, and the switch of a video to its
// levelled sound (position and playing state kept, a stale result dropped, the same file asked for twice).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "library/KresbaVlny.h"
#include "library/ZvukPrehravac.h"
#include "FalesnyMotor.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::FalesnyMotor;

// The player over a fake engine, with the neighbours a test steers: the main thread is a queue the test drains,
// and each swapped movie is made only when the test lets it.
struct Sestava {
  FalesnyMotor* motor = nullptr;
  std::shared_ptr<ZvukPrehravac> p;

  std::mutex zamek;
  std::condition_variable_any zmena;
  std::deque<std::function<void()>> hlavni;
  std::map<fs::path, std::optional<fs::path>> pusteno;  // side file → what polozka answers
  std::vector<fs::path> pozadano;
  std::vector<fs::path> odstraneno;
  std::function<void(std::function<void(std::optional<Vlna>)>)> vlna;
  int vln = 0;  // finished waveform loads

  explicit Sestava(double delka = 0, std::optional<double> nahledPozice = std::nullopt) {
    auto m = std::make_unique<FalesnyMotor>();
    motor = m.get();
    if (delka > 0) motor->delka = delka;
    OkoliPrehravace okoli;
    okoli.naHlavnim = [this](std::function<void()> f) {
      std::lock_guard l(zamek);
      hlavni.push_back(std::move(f));
      zmena.notify_all();
    };
    okoli.polozka = [this](const fs::path&, const fs::path& zvuk, std::stop_token stop) -> std::optional<fs::path> {
      std::unique_lock l(zamek);
      pozadano.push_back(zvuk);
      zmena.notify_all();
      zmena.wait_for(l, stop, 30s, [&] { return pusteno.contains(zvuk); });
      if (stop.stop_requested()) return std::nullopt;
      return pusteno[zvuk];
    };
    okoli.odstranPolozku = [this](const fs::path& f) {
      std::lock_guard l(zamek);
      odstraneno.push_back(f);
    };
    okoli.vlna = [this](fs::path, bool, std::function<void(std::optional<Vlna>)> hotovo) { vlna(std::move(hotovo)); };
    okoli.poVlne = [this] { ++vln; };
    okoli.nahledPozice = nahledPozice;
    p = std::make_shared<ZvukPrehravac>(std::move(m), QUrl::fromLocalFile("/nahravky/film.mov"), okoli);
    if (delka > 0) p->aktualizuj();
  }
  ~Sestava() {
    pust({});  // a swap still being made ends
    p.reset();
  }

  void pust(const fs::path& zvuk, std::optional<fs::path> polozka = std::nullopt) {
    std::lock_guard l(zamek);
    if (!zvuk.empty()) pusteno[zvuk] = std::move(polozka);
    for (const auto& z : pozadano)
      if (!pusteno.contains(z)) pusteno[z] = std::nullopt;
    zmena.notify_all();
  }
  void pustJen(const fs::path& zvuk, std::optional<fs::path> polozka) {
    std::lock_guard l(zamek);
    pusteno[zvuk] = std::move(polozka);
    zmena.notify_all();
  }
  // Waits for the next piece of main-thread work and runs it.
  bool spustHlavni() {
    std::function<void()> f;
    {
      std::unique_lock l(zamek);
      if (!zmena.wait_for(l, 30s, [&] { return !hlavni.empty(); })) return false;
      f = std::move(hlavni.front());
      hlavni.pop_front();
    }
    f();
    return true;
  }
  bool cekaPozadavek(std::size_t n) {
    std::unique_lock l(zamek);
    return zmena.wait_for(l, 30s, [&] { return pozadano.size() >= n; });
  }
};

TEST(ZvukPrehravacTest, FormatCasu) {
  const struct {
    double s;
    const char* text;
  } pripady[] = {
      {0, "0:00"},          {59.9, "0:59"},   {61, "1:01"},     {3599, "59:59"},
      {3600, "1:00:00"},    {3725.5, "1:02:05"}, {-3, "0:00"},  {std::nan(""), "0:00"},
      {std::numeric_limits<double>::infinity(), "0:00"},       {1e19, "0:00"},
      {9223372036854775808.0, "0:00"},  {360000, "100:00:00"},
  };
  for (const auto& c : pripady) EXPECT_EQ(ZvukPrehravac::formatCasu(c.s), c.text) << c.s;
}

TEST(ZvukPrehravacTest, PopisRychlosti) {
  QStringList popisy;
  for (float r : ZvukPrehravac::rychlosti) popisy << ZvukPrehravac::popisRychlosti(r);
  EXPECT_EQ(popisy.join(" "), QString::fromUtf8("0,75× 1× 1,25× 1,5× 1,75× 2×"));
}

TEST(ZvukPrehravacTest, SkocDrziMeze) {
  const struct {
    double delka, t, cil;
  } pripady[] = {
      {0, -5, 0}, {100, 250, 100}, {0, 250, 250}, {100, std::nan(""), 0}, {100, 42.5, 42.5}, {100, -0.1, 0},
      {0, std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : pripady) {
    Sestava s(c.delka);
    s.p->skoc(c.t);
    EXPECT_EQ(s.p->cas(), c.cil) << c.delka << " " << c.t;
    ASSERT_EQ(s.motor->skoky.size(), 1u);
    EXPECT_EQ(s.motor->skoky[0], c.cil);
  }
}

TEST(ZvukPrehravacTest, PrepniNaKonciZacneOdZacatku) {
  const struct {
    double cas;
    bool odZacatku;
  } pripady[] = {{99.6, true}, {99.4, false}, {100, true}, {0, false}};
  for (const auto& c : pripady) {
    Sestava s(100);
    s.motor->cas = c.cas;
    s.p->aktualizuj();
    s.p->prepni();
    EXPECT_TRUE(s.p->hraje());
    EXPECT_EQ(s.motor->rate, 1.0f);
    if (c.odZacatku) {
      EXPECT_EQ(s.motor->skoky, std::vector<double>{0}) << c.cas;
      EXPECT_EQ(s.p->cas(), 0);
    } else {
      EXPECT_TRUE(s.motor->skoky.empty()) << c.cas;
      EXPECT_EQ(s.p->cas(), c.cas);
    }
    s.p->prepni();
    EXPECT_FALSE(s.p->hraje());
    EXPECT_EQ(s.motor->rate, 0.0f);
  }
  // Without a length the toggle never rewinds.
  Sestava s;
  s.motor->cas = 99.9;
  s.p->aktualizuj();
  s.p->prepni();
  EXPECT_TRUE(s.motor->skoky.empty());
}

TEST(ZvukPrehravacTest, RychlostVPauzeAzPriStartu) {
  Sestava s(100);
  s.p->nastavRychlost(1.5f);
  EXPECT_EQ(s.motor->rate, 0.0f);
  EXPECT_FALSE(s.p->hraje());
  EXPECT_EQ(s.p->rychlost(), 1.5f);
  s.p->prepni();
  EXPECT_EQ(s.motor->rate, 1.5f);
  s.p->nastavRychlost(0.75f);
  EXPECT_EQ(s.motor->rate, 0.75f);
  s.p->skoc(10);
  s.p->prepni();
  s.p->prepni();
  EXPECT_EQ(s.motor->rate, 0.75f) << "the speed survives pauses and seeks";
}

TEST(ZvukPrehravacTest, TazeniPosouvaJenZobrazenyCasAPakSkociJednou) {
  Sestava s(100);
  s.p->prepni();
  s.p->tahni(0.3);
  EXPECT_TRUE(s.p->tahne());
  EXPECT_EQ(s.p->cas(), 30);
  s.motor->cas = 50;
  s.p->aktualizuj();
  EXPECT_EQ(s.p->cas(), 30) << "the periodic update does not move the position back during a drag";
  s.p->tahni(1.7);
  EXPECT_EQ(s.p->cas(), 100);
  s.p->tahni(-0.2);
  EXPECT_EQ(s.p->cas(), 0);
  EXPECT_TRUE(s.motor->skoky.empty());
  s.p->pustTah(0.4);
  EXPECT_FALSE(s.p->tahne());
  EXPECT_EQ(s.motor->skoky, std::vector<double>{40});
  s.motor->cas = 40.25;
  s.p->aktualizuj();
  EXPECT_EQ(s.p->cas(), 40.25);

  // Without a length a drag sets the time to 0.
  Sestava bez;
  bez.p->tahni(0.7);
  EXPECT_EQ(bez.p->cas(), 0);
  bez.p->pustTah(0.7);
  EXPECT_EQ(bez.motor->skoky, std::vector<double>{0});
}

TEST(ZvukPrehravacTest, PocetBaruPodleSirky) {
  const struct {
    double w;
    int n;
  } pripady[] = {{100, 24}, {400, 89}, {1000, 200}, {0, 24}, {-5, 24}, {4000, 200}};
  for (const auto& c : pripady) {
    EXPECT_EQ(kresbaVlny::pocet(c.w), c.n) << c.w;
    EXPECT_EQ(kresbaVlny::bary(nullptr, c.w, 36, 0, 0).size(), static_cast<std::size_t>(c.n));
  }
  // Bars sit centred in their slots, 2 points apart, at least 3 points high without a waveform.
  const auto b = kresbaVlny::bary(nullptr, 400, 36, 0, 0);
  const double rozestup = 400.0 / 89;
  EXPECT_NEAR(b[0].x, 1.0, 1e-9);
  EXPECT_NEAR(b[0].sirka, rozestup - 2, 1e-9);
  EXPECT_NEAR(b[88].x + b[88].sirka + 1, 400, 1e-9);
  EXPECT_EQ(b[5].vyska, 3);
  EXPECT_EQ(b[5].y, 16.5);
  // Narrow slots keep a bar 1.5 points wide.
  EXPECT_EQ(kresbaVlny::bary(nullptr, 50, 36, 0, 0)[0].sirka, 1.5);
}

TEST(ZvukPrehravacTest, PrehraneBaryAMluvci) {
  Vlna v;
  v.delka = 10;
  v.hodnoty.assign(600, 0.5f);
  v.mluvci = std::vector<std::uint8_t>(600, 0);
  for (int i = 300; i < 600; ++i) (*v.mluvci)[static_cast<std::size_t>(i)] = 1;

  auto prehranych = [](const std::vector<BarVlny>& bary) {
    return std::count_if(bary.begin(), bary.end(), [](const BarVlny& b) { return b.prehrano; });
  };
  EXPECT_EQ(prehranych(kresbaVlny::bary(&v, 400, 36, 5, 0)), 0) << "length 0: nothing played";
  EXPECT_EQ(prehranych(kresbaVlny::bary(&v, 400, 36, 10, 10)), 89) << "at the end: everything played";
  const auto pul = kresbaVlny::bary(&v, 1000, 36, 5, 10);
  EXPECT_EQ(prehranych(pul), 100);
  EXPECT_TRUE(pul[99].prehrano);
  EXPECT_FALSE(pul[100].prehrano);
  EXPECT_FALSE(pul[0].druhy);
  EXPECT_TRUE(pul[199].druhy);
  EXPECT_EQ(pul[0].vyska, 18);
  EXPECT_EQ(pul[0].y, 9);

  EXPECT_EQ(kresbaVlny::zlomek(-10, 400), 0);
  EXPECT_EQ(kresbaVlny::zlomek(500, 400), 1);
  EXPECT_EQ(kresbaVlny::zlomek(100, 400), 0.25);
  EXPECT_EQ(kresbaVlny::stredBubliny(0, 400), 22);
  EXPECT_EQ(kresbaVlny::stredBubliny(400, 400), 378);
  EXPECT_EQ(kresbaVlny::stredBubliny(200, 400), 200);
}

TEST(ZvukPrehravacTest, PeriodickaAktualizaceADelka) {
  Sestava s;
  int zmen = 0;
  QObject::connect(s.p.get(), &ZvukPrehravac::zmeneno, [&] { ++zmen; });
  s.motor->cas = std::nan("");
  s.p->aktualizuj();
  EXPECT_EQ(s.p->cas(), 0);
  EXPECT_EQ(s.p->delka(), 0);
  EXPECT_EQ(zmen, 0);
  s.motor->cas = 1.25;
  s.motor->delka = 12;
  s.motor->rate = 1;
  s.p->aktualizuj();
  EXPECT_EQ(s.p->cas(), 1.25);
  EXPECT_EQ(s.p->delka(), 12);
  EXPECT_TRUE(s.p->hraje());
  EXPECT_GE(zmen, 1);

  // The first length of the file places a picture run at its start fraction.
  Sestava nahled(0, 0.5);
  nahled.motor->udalosti.delka(30);
  EXPECT_EQ(nahled.p->delka(), 30);
  EXPECT_EQ(nahled.motor->skoky, std::vector<double>{15});

  // A file that can no longer be read stops quietly.
  nahled.p->prepni();
  nahled.motor->udalosti.konec();
  EXPECT_FALSE(nahled.p->hraje());
  EXPECT_EQ(nahled.motor->rate, 0.0f);
}

TEST(ZvukPrehravacTest, VlnaSeZverejniJenKdyzJeJina) {
  Sestava s;
  std::optional<Vlna> odpoved;
  s.vlna = [&](std::function<void(std::optional<Vlna>)> hotovo) { hotovo(odpoved); };
  int zmen = 0;
  QObject::connect(s.p.get(), &ZvukPrehravac::zmeneno, [&] { ++zmen; });

  s.p->nactiVlnu(false);  // none
  EXPECT_FALSE(s.p->vlna());
  Vlna v;
  v.delka = 3;
  v.hodnoty = {0.1f, 0.9f};
  odpoved = v;
  s.p->nactiVlnu(false);
  ASSERT_TRUE(s.p->vlna());
  EXPECT_EQ(*s.p->vlna(), v);
  EXPECT_EQ(zmen, 1);
  s.p->nactiVlnu(false);  // equal: not published again
  EXPECT_EQ(zmen, 1);
  odpoved.reset();
  s.p->nactiVlnu(false);  // none keeps the one shown
  EXPECT_TRUE(s.p->vlna());
  EXPECT_EQ(s.vln, 4);
}

TEST(ZvukPrehravacTest, VymenaZvukuDrziPoziciAHrani) {
  for (bool hraje : {true, false}) {
    Sestava s(10);
    s.p->nastavRychlost(1.25f);
    if (hraje) s.p->prepni();
    s.motor->cas = 2.0;
    s.p->aktualizuj();
    s.p->pouzijZvuk(fs::path("/nahravky/film.mov.zvuk.m4a"));
    ASSERT_TRUE(s.cekaPozadavek(1));
    s.pust("/nahravky/film.mov.zvuk.m4a", fs::path("/cache/polozka-1.mov"));
    ASSERT_TRUE(s.spustHlavni());
    ASSERT_EQ(s.motor->nahrady, std::vector<fs::path>{"/cache/polozka-1.mov"});
    ASSERT_TRUE(s.motor->nahrano);
    s.motor->nahrano();
    EXPECT_EQ(s.motor->skoky, std::vector<double>{2.0});
    EXPECT_EQ(s.motor->rate, 0.0f) << "playback resumes once the seek has finished";
    ASSERT_TRUE(s.motor->ceka);
    s.motor->ceka();
    EXPECT_EQ(s.motor->rate, hraje ? 1.25f : 0.0f);
    EXPECT_EQ(s.p->hraje(), hraje);
    EXPECT_EQ(s.p->cas(), 2.0);
  }
}

TEST(ZvukPrehravacTest, StaraVymenaSeZahodiAStejnySouborJednou) {
  std::vector<fs::path> odstraneno;
  {
    Sestava s(10);
    s.p->pouzijZvuk(fs::path("/a.zvuk.m4a"));
    ASSERT_TRUE(s.cekaPozadavek(1));
    s.p->pouzijZvuk(fs::path("/b.zvuk.m4a"));
    ASSERT_TRUE(s.cekaPozadavek(2));
    s.p->pouzijZvuk(fs::path("/b.zvuk.m4a"));  // the same file again: nothing
    s.p->pouzijZvuk(std::nullopt);              // none: nothing
    s.pustJen("/b.zvuk.m4a", fs::path("/cache/b.mov"));
    ASSERT_TRUE(s.spustHlavni());
    s.pustJen("/a.zvuk.m4a", fs::path("/cache/a.mov"));
    ASSERT_TRUE(s.spustHlavni());
    EXPECT_EQ(s.motor->nahrady, std::vector<fs::path>{"/cache/b.mov"}) << "the stale result is dropped";
    {
      std::lock_guard l(s.zamek);
      EXPECT_EQ(s.pozadano.size(), 2u);
      EXPECT_EQ(s.odstraneno, std::vector<fs::path>{"/cache/a.mov"});
    }
    s.motor->nahrano();
    s.p.reset();  // the player ends: the file it played goes
    odstraneno = s.odstraneno;
  }
  EXPECT_EQ(odstraneno, (std::vector<fs::path>{"/cache/a.mov", "/cache/b.mov"}));
}

TEST(ZvukPrehravacTest, NepovedenaVymenaNechaVlastniZvukANezkousiZnovu) {
  Sestava s(10);
  s.p->pouzijZvuk(fs::path("/a.zvuk.m4a"));
  ASSERT_TRUE(s.cekaPozadavek(1));
  s.pust("/a.zvuk.m4a", std::nullopt);
  ASSERT_TRUE(s.spustHlavni());
  EXPECT_TRUE(s.motor->nahrady.empty());
  s.p->pouzijZvuk(fs::path("/a.zvuk.m4a"));
  std::lock_guard l(s.zamek);
  EXPECT_EQ(s.pozadano.size(), 1u);
}

TEST(ZvukPrehravacTest, KonecPrehravaceBehemVymenyNenechaSoubor) {
  Sestava s(10);
  s.p->pouzijZvuk(fs::path("/a.zvuk.m4a"));
  ASSERT_TRUE(s.cekaPozadavek(1));
  s.p.reset();  // stops and joins the swap, which answers nothing
  ASSERT_TRUE(s.spustHlavni());
  std::lock_guard l(s.zamek);
  EXPECT_TRUE(s.odstraneno.empty());

  // A swap finished after the player ended removes its file.
  Sestava t(10);
  t.p->pouzijZvuk(fs::path("/b.zvuk.m4a"));
  ASSERT_TRUE(t.cekaPozadavek(1));
  t.pustJen("/b.zvuk.m4a", fs::path("/cache/b.mov"));
  {
    // wait for the answer to be queued before the player goes
    std::unique_lock l2(t.zamek);
    ASSERT_TRUE(t.zmena.wait_for(l2, 30s, [&] { return !t.hlavni.empty(); }));
  }
  t.p.reset();
  ASSERT_TRUE(t.spustHlavni());
  std::lock_guard l3(t.zamek);
  EXPECT_EQ(t.odstraneno, std::vector<fs::path>{"/cache/b.mov"});
}

}  // namespace
}  // namespace tyrka

namespace tyrka {
namespace {

TEST(ZvukPrehravacTest, AdresaBezSouboruNemaVlnuAniVymenu) {
  int vln = 0, polozek = 0;
  OkoliPrehravace okoli;
  okoli.vlna = [&](fs::path, bool, std::function<void(std::optional<Vlna>)>) { ++vln; };
  okoli.polozka = [&](const fs::path&, const fs::path&, std::stop_token) -> std::optional<fs::path> {
    ++polozek;
    return std::nullopt;
  };
  int nacteno = 0;
  okoli.poVlne = [&] { ++nacteno; };
  ZvukPrehravac p(std::make_unique<FalesnyMotor>(), QUrl("http://127.0.0.1:1/video/a.mp4"), okoli);
  p.nactiVlnu(true);
  p.pouzijZvuk(fs::path("/a.zvuk.m4a"));
  EXPECT_EQ(vln, 0);
  EXPECT_EQ(polozek, 0);
  EXPECT_EQ(nacteno, 1) << "a load without a waveform still counts";
}

}  // namespace
}  // namespace tyrka
