// The camera bubble's geometry rules as tables: diameter, place, keeping inside the display, rim, move, resize,
// and the stored settings.

#include "recorder/KameraGeometrie.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/sys/UlozisteNastaveni.h"
#include "support/DocasnyDomov.h"

namespace tyrka::kamera {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of Obdelnik and outside the unnamed one below; otherwise a failed comparison would print the
// bytes of the rectangle.
void PrintTo(const Obdelnik& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.sirka << " × " << r.vyska << ")";
}

namespace {

// A 1920 × 1080 display with a 30 high panel at the bottom; a second one to its right.
constexpr Obdelnik hlavni{0, 0, 1920, 1050};
constexpr Obdelnik druhy{1920, 0, 1280, 1024};

// Nothing stored, zero, a negative number and NaN all mean the default 200. Every other value is
// clamped to 120 to 480, so 50 gives 120, infinity gives 480 and 300.5 passes unrounded.
TEST(KameraGeometrie, PrumerZUlozeneHodnoty) {
  const struct {
    std::optional<double> ulozeny;
    double prumer;
  } pripady[] = {{std::nullopt, 200}, {0, 200},     {-5, 200},  {NAN, 200},  {50, 120},   {119.9, 120},
                 {120, 120},          {300.5, 300.5}, {480, 480}, {1000, 480}, {INFINITY, 480}};
  // The -1 only labels the row with nothing stored.
  for (const auto& p : pripady) EXPECT_EQ(prumerZUlozeneho(p.ulozeny), p.prumer) << p.ulozeny.value_or(-1);
}

// A stored place counts only when both coordinates are there and are numbers; otherwise the bubble
// goes 24 from the left and bottom edges, here y = 1050 − 200 − 24 = 826. Either way it is then
// pushed inside the area: a stored y of 5000 ends at 1050 − 200 = 850.
TEST(KameraGeometrie, UmisteniUlozeneNeboVychoziUvnitrPlochy) {
  const struct {
    const char* co;
    double strana;
    std::optional<double> x, y;
    // An area 150 high cuts the diameter of 200 to 150 and the bubble starts at the area's top, y
    // = 50. An empty area sets no limits, so place and diameter stay as given.
    Obdelnik V, cekane;
  } pripady[] = {
      {"nic uloženo: 24 od levého a dolního okraje", 200, {}, {}, hlavni, {24, 826, 200, 200}},
      {"jen x: výchozí místo", 200, 700, {}, hlavni, {24, 826, 200, 200}},
      {"jen y: výchozí místo", 200, {}, 300, hlavni, {24, 826, 200, 200}},
      {"x není číslo", 200, NAN, 300, hlavni, {24, 826, 200, 200}},
      {"uložené místo", 200, 700, 300, hlavni, {700, 300, 200, 200}},
      {"vlevo dole mimo", 200, -500, 5000, hlavni, {0, 850, 200, 200}},
      {"vpravo nahoře mimo", 300, 5000, -50, hlavni, {1620, 0, 300, 300}},
      {"druhý displej", 200, {}, {}, druhy, {1944, 800, 200, 200}},
      {"na druhém displeji místo z prvního", 200, 100, 100, druhy, {1920, 100, 200, 200}},
      {"plocha nižší než průměr", 200, {}, {}, {0, 50, 800, 150}, {24, 50, 150, 150}},
      {"žádná obrazovka: místo zůstane", 200, 10, 20, {}, {10, 20, 200, 200}},
  };
  for (const auto& p : pripady) EXPECT_EQ(umisteni(p.strana, p.x, p.y, p.V), p.cekane) << p.co;
}

// The visible area follows the recorded display, not the primary screen.
TEST(KameraGeometrie, PlochaNahravanehoDispleje) {
  // The first rectangle is matched against the recorded display, the second is what comes back.
  // They may use different units, as the screen with doubled pixels below shows.
  const Plocha prvni{{0, 0, 1920, 1080}, hlavni};
  const Plocha vpravo{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}};
  // A screen at twice the pixel ratio: 3840 × 2160 pixels of the X server, 1920 × 1080 for the bubble.
  const Plocha husty{{0, 0, 3840, 2160}, {0, 0, 1920, 1050}};
  // The display across two screens spans x from 1800 to 3200: 120 of its width lies on the first
  // screen and 1280 on the right one, which therefore wins.
  const struct {
    const char* co;
    std::optional<Obdelnik> displej;
    std::vector<Plocha> plochy;
    Obdelnik cekane;
  } pripady[] = {
      {"hlavní displej", Obdelnik{0, 0, 1920, 1080}, {prvni, vpravo}, hlavni},
      {"druhý displej, ne hlavní obrazovka", Obdelnik{1920, 0, 1280, 1024}, {prvni, vpravo}, vpravo.volna},
      {"displej přes dvě obrazovky: ta, která ho kryje víc", Obdelnik{1800, 0, 1400, 1024}, {prvni, vpravo},
       vpravo.volna},
      {"obrazovka s dvojnásobnými pixely", Obdelnik{0, 0, 3840, 2160}, {husty}, husty.volna},
      {"displej, který žádná obrazovka neukazuje: jeho meze", Obdelnik{5000, 0, 800, 600}, {prvni},
       {5000, 0, 800, 600}},
      {"žádný displej", std::nullopt, {prvni}, {}},
      {"prázdný displej", Obdelnik{}, {prvni}, {}},
  };
  for (const auto& p : pripady) EXPECT_EQ(viditelnaPlochaDispleje(p.displej, p.plochy), p.cekane) << p.co;
}

// With diameter 200 the centre is (100, 100) and the rim starts 82 from it. Distance is measured
// along the radius: (158, 158) is about 82.02 away and counts, (157, 157) about 80.6 and does not.
// Points outside the circle, such as the corner (0, 0), count as rim too.
TEST(KameraGeometrie, OkrajZacinaZa82ProcentPolomeru) {
  const struct {
    Bod bod;
    bool okraj;
  } pripady[] = {{{100, 100}, false}, {{181.9, 100}, false}, {{182.1, 100}, true}, {{100, 17.9}, true},
                 {{100, 18.1}, false}, {{0, 0}, true},       {{158, 158}, true},   {{157, 157}, false}};
  for (const auto& p : pripady) EXPECT_EQ(naOkraji(p.bod, 200), p.okraj) << p.bod.x << ", " << p.bod.y;
}

// The pointer's travel since the press is added to the rectangle as it was at the press: from
// (200, 200) to (250, 170) moves it by +50 and −30. Each axis is limited separately, so running
// off the left edge leaves y alone.
TEST(KameraGeometrie, TazeniVnitrkuPosouvaJenUvnitrPlochy) {
  const Obdelnik r{100, 100, 200, 200};
  const struct {
    Bod ted;
    Obdelnik cekane;
  } pripady[] = {{{250, 170}, {150, 70, 200, 200}},
                 {{-1000, 200}, {0, 100, 200, 200}},
                 {{5000, 5000}, {1720, 850, 200, 200}},
                 {{200, 200}, {100, 100, 200, 200}}};
  for (const auto& p : pripady) EXPECT_EQ(posunuto(r, {200, 200}, p.ted, hlavni), p.cekane) << p.ted.x;
}

// The diameter changes by twice the change in the pointer's distance from the centre: from 90 to
// 100 away makes 200 into 220, and the corner moves by −10 on both axes to keep the centre. At the
// area's edge staying inside wins over the centre: −10 becomes 0.
TEST(KameraGeometrie, TazeniOkrajeMeniVelikostKolemStredu) {
  const Obdelnik r{500, 500, 200, 200};  // centre (600, 600)
  const struct {
    const char* co;
    Obdelnik ramec;
    Bod zacatek, ted;
    // In the last row the area's height cuts the side to 300, while x stays 360 = 600 − 240, the
    // left edge of a circle 480 wide around the centre.
    Obdelnik V, cekane;
  } pripady[] = {
      {"o 10 ven: o 20 širší", r, {690, 600}, {700, 600}, hlavni, {490, 490, 220, 220}},
      {"o 10 dovnitř: o 20 užší", r, {690, 600}, {680, 600}, hlavni, {510, 510, 180, 180}},
      {"úhlopříčně", r, {660, 660}, {670, 670}, hlavni, {600 - 100 - std::sqrt(200.0), 600 - 100 - std::sqrt(200.0),
                                                          200 + 2 * std::sqrt(200.0), 200 + 2 * std::sqrt(200.0)}},
      {"růst končí na 480", r, {690, 600}, {1500, 600}, hlavni, {360, 360, 480, 480}},
      {"zmenšení končí na 120", r, {690, 600}, {600, 600}, hlavni, {540, 540, 120, 120}},
      {"u okraje plochy zatlačeno dovnitř", {0, 0, 200, 200}, {190, 100}, {200, 100}, hlavni, {0, 0, 220, 220}},
      {"růst končí na menší straně plochy", {500, 50, 200, 200}, {690, 150}, {1500, 150}, {0, 0, 1920, 300},
       {360, 0, 300, 300}},
  };
  // The diagonal row goes through square roots, hence the tolerance; width and height must still
  // match exactly, or the bubble would not be a circle.
  for (const auto& p : pripady) {
    const auto v = zmenenaVelikost(p.ramec, p.zacatek, p.ted, p.V);
    EXPECT_NEAR(v.x, p.cekane.x, 1e-9) << p.co;
    EXPECT_NEAR(v.y, p.cekane.y, 1e-9) << p.co;
    EXPECT_NEAR(v.sirka, p.cekane.sirka, 1e-9) << p.co;
    EXPECT_EQ(v.sirka, v.vyska) << p.co;
  }
}

TEST(KameraGeometrie, UlozeneMistoAPrumer) {
  test::DocasnyDomov domov;
  sys::UlozisteNastaveni n(domov / "nastaveni.json");
  // This checks that the values are absent, not that they are zero: a stored 0 would fail here.
  EXPECT_FALSE(nactiUlozene(n).prumer || nactiUlozene(n).x || nactiUlozene(n).y);
  // The rectangle's side is what gets stored as the diameter.
  uloz(n, {31, 42, 250, 250});
  const auto u = nactiUlozene(n);
  EXPECT_EQ(u.x, 31);
  EXPECT_EQ(u.y, 42);
  EXPECT_EQ(u.prumer, 250);
  // Values of another type read as nothing; whole numbers count.
  n.nastav("kameraX", std::string("vlevo"));
  n.nastav("kameraPrumer", 300);
  EXPECT_FALSE(nactiUlozene(n).x);
  EXPECT_EQ(nactiUlozene(n).prumer, 300);
}

}  // namespace
}  // namespace tyrka::kamera
