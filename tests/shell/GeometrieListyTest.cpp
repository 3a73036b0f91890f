// The bar's geometry: sizes and widget frames of every look on every edge, placement on the screen, edge
// snapping, dragging and the panels beside the bar. Expected frames are written as the user sees them
// (top-down, as Qt places widgets), so the tables also check the crossing between the two coordinate systems.
#include "shell/GeometrieListy.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using namespace tyrka;

// Checks the bar's geometry functions against tables of inputs and expected frames, without
// opening a window. Where results are given as the user sees them, PrevodOsy flips the vertical
// axis first; the other tests work directly in bottom-up coordinates, where an origin is the lower
// left corner. Numbers are compared exactly, so the tables use values that come out without
// rounding. TazeniListy is the one object with state between calls: a press, then moves, then a
// release. The function below prints a frame for a failure message.
std::string text(const Obdelnik& r) {
  std::ostringstream o;
  o << "(" << r.x << ", " << r.y << ", " << r.sirka << " × " << r.vyska << ")";
  return o.str();
}

constexpr Hrana kVsechnyHrany[] = {Hrana::vlevo, Hrana::vpravo, Hrana::nahore, Hrana::dole};

using P = PrvekListy;

// One look in one orientation. It holds for both edges of that orientation, so the table needs no
// row for each edge. A widget left out of the map must be reported as hidden.
struct PripadRozlozeni {
  const char* nazev;
  VzhledListy vzhled;
  bool prepisuje;
  bool vodorovne;
  Velikost panel;
  std::map<P, Obdelnik> viditelne;  // top-down frames in the bar view; every other widget hidden
};

// The frames add up to the panel's length. Idle: 3 + 26 + 4 + 26 + 4 + 26 + 3 = 92. Recording: 3 +
// 24 + 44 + 24 + 3 = 98, and 84 when paused, as the indicator shrinks from 44 to 30. Dictation: 3
// + 24 + 3 + 50 + 3 + 24 + 3 = 110. The upright rows swap the two axes. Transcribing keeps the
// dictation panel and the indicator's place and only hides the two buttons, so the bar does not
// jump.
const PripadRozlozeni kRozlozeni[] = {
    {"sbalena vodorovne", VzhledListy::sbalena, false, true, {44, 22}, {}},
    {"sbalena svisle", VzhledListy::sbalena, false, false, {22, 44}, {}},
    {"necinna vodorovne", VzhledListy::necinna, false, true, {92, 30},
     {{P::diktovat, {3, 2, 26, 26}}, {P::schuzka, {33, 2, 26, 26}}, {P::video, {63, 2, 26, 26}}}},
    {"necinna svisle", VzhledListy::necinna, false, false, {30, 92},
     {{P::diktovat, {2, 3, 26, 26}}, {P::schuzka, {2, 33, 26, 26}}, {P::video, {2, 63, 26, 26}}}},
    {"nahravani vodorovne", VzhledListy::nahravani, false, true, {98, 30},
     {{P::pauza, {3, 3, 24, 24}}, {P::indikator, {27, 3, 44, 24}}, {P::stopka, {71, 3, 24, 24}}}},
    {"nahravani svisle", VzhledListy::nahravani, false, false, {30, 98},
     {{P::pauza, {3, 3, 24, 24}}, {P::indikator, {3, 27, 24, 44}}, {P::stopka, {3, 71, 24, 24}}}},
    {"pauza vodorovne", VzhledListy::nahravaniPauza, false, true, {84, 30},
     {{P::pauza, {3, 3, 24, 24}}, {P::indikator, {27, 3, 30, 24}}, {P::stopka, {57, 3, 24, 24}}}},
    {"pauza svisle", VzhledListy::nahravaniPauza, false, false, {30, 84},
     {{P::pauza, {3, 3, 24, 24}}, {P::indikator, {3, 27, 24, 30}}, {P::stopka, {3, 57, 24, 24}}}},
    {"diktovani vodorovne", VzhledListy::diktovani, false, true, {110, 30},
     {{P::zrusit, {3, 3, 24, 24}}, {P::indikator, {30, 3, 50, 24}}, {P::potvrdit, {83, 3, 24, 24}}}},
    {"diktovani svisle", VzhledListy::diktovani, false, false, {30, 110},
     {{P::zrusit, {3, 3, 24, 24}}, {P::indikator, {3, 30, 24, 50}}, {P::potvrdit, {3, 83, 24, 24}}}},
    {"prepis vodorovne", VzhledListy::diktovani, true, true, {110, 30}, {{P::indikator, {30, 3, 50, 24}}}},
    {"prepis svisle", VzhledListy::diktovani, true, false, {30, 110}, {{P::indikator, {3, 30, 24, 50}}}},
};

TEST(GeometrieListy, VelikostAPrvkyKazdehoVzhleduNaKazdeHrane) {
  for (const auto& p : kRozlozeni) {
    for (Hrana h : kVsechnyHrany) {
      // Each of the twelve rows runs for the two edges of its orientation, which makes 24 cases.
      if (jeVodorovna(h) != p.vodorovne) continue;
      SCOPED_TRACE(std::string(p.nazev) + " " + std::string(surovaHodnota(h)));
      const RozlozeniListy r = rozlozeniListy(p.vzhled, p.prepisuje, h);
      EXPECT_EQ(r.panel, p.panel);
      // The size is also available without a layout, and both ways must agree. Transcribing is not
      // an argument there, so it must not change the size.
      EXPECT_EQ(velikostPanelu(p.vzhled, h), p.panel);
      // The flip uses the panel's own height, since the widget frames are relative to the panel.
      // In the upright recording bar, 98 high, the pause button at 3 from the top with height 24
      // lies at 98 - 3 - 24 = 71 from the bottom.
      const PrevodOsy pohled{r.panel.vyska};
      for (std::size_t i = 0; i < kPrvkuListy; ++i) {
        // The layout's array is indexed by the widget's enum value, so reordering the enum and the
        // array must go together.
        const auto prvek = static_cast<P>(i);
        const auto& u = r.prvky[i];
        const auto ocekavany = p.viditelne.find(prvek);
        EXPECT_EQ(u.viditelny, ocekavany != p.viditelne.end()) << "prvek " << i;
        if (ocekavany != p.viditelne.end()) {
          EXPECT_EQ(pohled.prevod(u.ramec), ocekavany->second)
              << "prvek " << i << " je " << text(pohled.prevod(u.ramec));
        }
      }
    }
  }
}

// The order of precedence: collapsed wins over everything, then dictation or transcription, then
// recording with or without a pause, and idle is what remains.
TEST(GeometrieListy, VzhledPodleStavu) {
  struct Pripad {
    bool sbalit;
    StavListy stav;
    VzhledListy vzhled;
  };
  const Pripad pripady[] = {
      {true, {.diktuje = true, .nahrava = true}, VzhledListy::sbalena},
      {false, {}, VzhledListy::necinna},
      {false, {.nahrava = true}, VzhledListy::nahravani},
      {false, {.nahrava = true, .video = true, .pozastaveno = true}, VzhledListy::nahravaniPauza},
      // A dictation during a recording shows the dictation bar; the recording controls come back afterwards.
      {false, {.diktuje = true, .nahrava = true}, VzhledListy::diktovani},
      {false, {.prepisuje = true, .nahrava = true, .pozastaveno = true}, VzhledListy::diktovani},
  };
  for (const auto& p : pripady) EXPECT_EQ(vzhledListy(p.sbalit, p.stav), p.vzhled);
}

// A 1920 × 1080 primary screen with a 32 pt panel along its top (Qt coordinates: y grows downwards).
constexpr Obdelnik kObrazovkaQt{0, 0, 1920, 1080};
constexpr Obdelnik kViditelnaQt{0, 32, 1920, 1048};

TEST(GeometrieListy, PrevodOsyJeZrcadleniTamIZpet) {
  // The axis is flipped about the bottom of the primary screen, and the same converter serves the
  // other screens. A rectangle gets 1080 - y - height, so the visible area gives 1080 - 32 - 1048
  // = 0, while a point has no height to subtract.
  const PrevodOsy prevod{kObrazovkaQt.maxY()};
  const Obdelnik V = prevod.prevod(kViditelnaQt);
  EXPECT_EQ(V, (Obdelnik{0, 0, 1920, 1048}));  // bottom-up: the top panel takes the upper 32 pt
  EXPECT_EQ(prevod.prevod(V), kViditelnaQt);
  EXPECT_EQ(prevod.prevod(Bod{5, 0}), (Bod{5, 1080}));
  // A second screen above the primary one (negative Qt y) lies above it bottom-up too.
  EXPECT_EQ(prevod.prevod(Obdelnik{0, -768, 1024, 768}), (Obdelnik{0, 1080, 1024, 768}));
}

// Where the bar lands on each edge, seen in Qt coordinates: 8 pt off the edge, centred where it was.
TEST(GeometrieListy, PocatekNaKazdeHraneVSouradnicichQt) {
  const PrevodOsy prevod{kObrazovkaQt.maxY()};
  const Obdelnik V = prevod.prevod(kViditelnaQt);
  const Obdelnik soucasnyQt{900, 500, 92, 30};  // centre (946, 515)
  struct Pripad {
    Hrana hrana;
    Velikost nova;
    Obdelnik cilQt;
  };
  // The new size is centred on the old centre (946, 515) along the edge: 515 - 46 = 469 upright,
  // 946 - 46 = 900 level. Across it, the 8 pt gap counts from the visible area: 1920 - 8 - 30 =
  // 1882 on the right, 32 + 8 = 40 at the top and 1080 - 8 - 30 = 1042 at the bottom.
  const Pripad pripady[] = {
      {Hrana::vlevo, {30, 92}, {8, 469, 30, 92}},
      {Hrana::vpravo, {30, 92}, {1882, 469, 30, 92}},
      {Hrana::nahore, {92, 30}, {900, 40, 92, 30}},  // below the top panel
      {Hrana::dole, {92, 30}, {900, 1042, 92, 30}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(surovaHodnota(p.hrana));
    const Bod pocatek = cilovyPocatek(p.hrana, prevod.prevod(soucasnyQt), p.nova, V);
    // The origin is the lower left corner, so it needs the new size to become a frame before it
    // can be flipped back.
    EXPECT_EQ(prevod.prevod(Obdelnik{pocatek.x, pocatek.y, p.nova.sirka, p.nova.vyska}), p.cilQt);
  }
}

// The 8 pt gap is kept along the edge too. When the area is too small for the bar, the lower limit
// exceeds the upper one and the upper one wins, so the origin may fall outside the area.
TEST(GeometrieListy, PocatekDrziOdstupOdOkrajuAMalaPlochaVyhraHorniMez) {
  const Obdelnik V{100, 50, 800, 600};
  struct Pripad {
    const char* nazev;
    Hrana hrana;
    Obdelnik soucasny;
    Velikost nova;
    Obdelnik plocha;
    Bod pocatek;
  };
  // The area spans 100 to 900 and 50 to 650. In the first row centring gives y 0, raised to 50 + 8
  // = 58. In the second it gives 746 - 49 = 697, lowered to 650 - 8 - 98 = 544. In the small area
  // 60 wide the limits for x are 8 and 60 - 8 - 92 = -40, and the result is -40.
  const Pripad pripady[] = {
      {"vlevo v rohu dole", Hrana::vlevo, {0, 0, 30, 92}, {30, 92}, V, {108, 58}},
      {"vpravo nad horni hranou", Hrana::vpravo, {850, 700, 30, 92}, {30, 98}, V, {862, 544}},
      {"nahore u leveho okraje", Hrana::nahore, {90, 600, 92, 30}, {110, 30}, V, {108, 612}},
      {"dole u praveho okraje", Hrana::dole, {880, 60, 92, 30}, {44, 22}, V, {848, 58}},
      {"mala plocha", Hrana::dole, {0, 0, 92, 30}, {92, 30}, {0, 0, 60, 20}, {60 - 8 - 92, 20 - 8 - 30}},
      {"mala plocha vlevo", Hrana::vlevo, {0, 0, 30, 92}, {30, 92}, {10, 10, 20, 50}, {30 - 8 - 30, 60 - 8 - 92}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    EXPECT_EQ(cilovyPocatek(p.hrana, p.soucasny, p.nova, p.plocha), p.pocatek);
  }
}

TEST(GeometrieListy, PritazeniKNejblizsiHraneARemizy) {
  const Obdelnik siroka{0, 0, 1000, 600};
  const Obdelnik ctverec{0, 0, 600, 600};
  struct Pripad {
    const char* nazev;
    Obdelnik panel;
    Obdelnik plocha;
    Hrana hrana;
  };
  // In the middle of the wide area the panel has 285 pt free below and above and 454 on each side,
  // so the bottom wins its tie with the top. In the corner case the right and the top are both 10
  // pt away, and the right comes first in the order.
  const Pripad pripady[] = {
      {"u leveho okraje", {20, 250, 30, 92}, siroka, Hrana::vlevo},
      {"u praveho okraje", {950, 250, 30, 92}, siroka, Hrana::vpravo},
      {"u dolniho okraje", {400, 10, 92, 30}, siroka, Hrana::dole},
      {"u horniho okraje", {400, 560, 92, 30}, siroka, Hrana::nahore},
      // Ties keep the earlier of vlevo, vpravo, dole, nahore.
      {"stred siroke plochy", {454, 285, 92, 30}, siroka, Hrana::dole},
      {"stred ctverce", {254, 285, 92, 30}, ctverec, Hrana::vlevo},
      {"vlevo i vpravo stejne, dole dal", {485, 985, 30, 30}, {0, 0, 1000, 2000}, Hrana::vlevo},
      {"dole i nahore stejne", {485, 285, 30, 30}, {0, 0, 1000, 600}, Hrana::dole},
      {"vpravo i nahore stejne", {960, 560, 30, 30}, {0, 0, 1000, 600}, Hrana::vpravo},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    EXPECT_EQ(nejblizsiHrana(p.panel, p.plocha), p.hrana);
  }
}

TEST(GeometrieListy, ViditelnaPlochaObrazovkyPodBodem) {
  const std::vector<Obrazovka> obrazovky = {
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1048}},
      {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}},
  };
  // The result is the screen's visible area, not its whole frame. The last argument is the index
  // of the main screen, used only when the point lies on no screen.
  EXPECT_EQ(viditelnaPlochaPro({100, 100}, obrazovky, 0), obrazovky[0].viditelna);
  EXPECT_EQ(viditelnaPlochaPro({1920, 100}, obrazovky, 0), obrazovky[1].viditelna);  // edge belongs to the right
  EXPECT_EQ(viditelnaPlochaPro({-50, 100}, obrazovky, 1), obrazovky[1].viditelna);   // off every screen: main
  EXPECT_EQ(viditelnaPlochaPro({-50, 100}, obrazovky, std::nullopt), std::nullopt);
  // An index into an empty list must not be followed: with no screens there is no area.
  EXPECT_EQ(viditelnaPlochaPro({0, 0}, {}, 0), std::nullopt);
}

TEST(GeometrieListy, MysNadListouSOkrajem3) {
  // With the margin the area runs from 97 to 195 and from 97 to 133. The lower limits belong to it
  // and the upper ones do not, so 97 is inside and 133 is outside.
  const Obdelnik panel{100, 100, 92, 30};
  EXPECT_TRUE(mysNadListou(panel, {97, 97}));
  EXPECT_TRUE(mysNadListou(panel, {194.9, 132.9}));
  EXPECT_FALSE(mysNadListou(panel, {96.9, 110}));
  EXPECT_FALSE(mysNadListou(panel, {150, 133}));
}

TEST(TazeniListy, KlikPod4BodyNehybeTazeniVyssePosouvaAOmezujeNaObrazovku) {
  const std::vector<Obrazovka> obrazovky = {{{0, 0, 1000, 800}, {0, 0, 1000, 770}}};
  const Velikost okno{92, 30};
  TazeniListy t;
  EXPECT_EQ(t.posun({10, 10}, okno, obrazovky, 0), std::nullopt);  // no press seen
  // The first point is the mouse, the second the window's origin. Later positions are this origin
  // plus the whole distance from the press, so the bar does not lag by the 4 pt it took to start.
  t.stisk({500, 400}, {454, 385});
  EXPECT_EQ(t.posun({503, 402}, okno, obrazovky, 0), std::nullopt);  // 3.6 pt: still a click
  EXPECT_FALSE(t.tahne());
  EXPECT_EQ(t.posun({504, 400}, okno, obrazovky, 0), (Bod{458, 385}));  // 4 pt: a drag
  EXPECT_TRUE(t.tahne());
  EXPECT_EQ(t.posun({501, 400}, okno, obrazovky, 0), (Bod{455, 385}));  // once dragging, small moves count
  // Unlimited, the origin would be (944, 775). It is held to the visible area, 1000 wide and 770
  // high, and without the 8 pt gap that a resting bar keeps.
  EXPECT_EQ(t.posun({990, 790}, okno, obrazovky, 0), (Bod{1000 - 92, 770 - 30}));  // kept inside
  EXPECT_EQ(t.posun({5, 5}, okno, obrazovky, 0), (Bod{0, 0}));
  // The release reports whether a drag took place and forgets the press, so later moves give
  // nothing until the next one.
  EXPECT_TRUE(t.uvolni());
  EXPECT_FALSE(t.tahne());
  EXPECT_EQ(t.posun({600, 400}, okno, obrazovky, 0), std::nullopt);  // released

  t.stisk({500, 400}, {454, 385});
  EXPECT_FALSE(t.uvolni());  // a plain click ends no drag

  t.stisk({500, 400}, {454, 385});
  // With no screen there is nothing to limit the move by, so the full distance applies.
  EXPECT_EQ(t.posun({-3000, -3000}, okno, {}, std::nullopt), (Bod{454 - 3500, 385 - 3400}));  // no screen
}

TEST(TazeniListy, KliknutiPlatiJenDo4BoduAUvnitr) {
  struct Pripad {
    std::optional<Bod> stisk;
    Bod uvolneni;
    bool uvnitr;
    bool plati;
  };
  // The distance is measured in a straight line, so 3 pt both ways is already too far. The limit
  // is inclusive here, while a drag also starts at exactly 4 pt. When no press was recorded, only
  // being inside the button decides.
  const Pripad pripady[] = {
      {Bod{10, 10}, {10, 10}, true, true},
      {Bod{10, 10}, {14, 10}, true, true},   // exactly 4 pt
      {Bod{10, 10}, {13, 13}, true, false},  // 4.24 pt: the bar moved
      {Bod{10, 10}, {11, 10}, false, false}, // released outside the button
      {std::nullopt, {50, 50}, true, true},
      {std::nullopt, {50, 50}, false, false},
  };
  for (const auto& p : pripady) EXPECT_EQ(kliknutiPlati(p.stisk, p.uvolneni, p.uvnitr), p.plati);
}

TEST(PanelyBokem, BublinaNabidkaAZpravaNaKazdeHrane) {
  // Inside this test the name means the bar's frame and hides the alias for the widgets' type used
  // above.
  const Obdelnik P{100, 200, 30, 92};
  const Obdelnik tlacitko{102, 250, 26, 26};  // midY 263, midX 115
  struct Pripad {
    Hrana hrana;
    Obdelnik kotva;
    Velikost velikost;
    Bod pocatek;
  };
  // The panel lies 8 pt from the bar on the side away from the edge and is centred on its anchor
  // along the bar. On the left edge x is 130 + 8 = 138 and y is 263 - 18 = 245; on the right edge
  // x is 100 - 8 - 120 = -28. Negative results show that the function does not hold the panel to a
  // screen.
  const Pripad pripady[] = {
      {Hrana::vlevo, tlacitko, {120, 36}, {138, 245}},
      {Hrana::vpravo, tlacitko, {120, 36}, {-28, 245}},
      {Hrana::nahore, tlacitko, {120, 36}, {55, 156}},
      {Hrana::dole, tlacitko, {120, 36}, {55, 300}},
      {Hrana::vlevo, P, {300, 44}, {138, 224}},
      {Hrana::vpravo, P, {300, 44}, {-208, 224}},
      {Hrana::nahore, P, {300, 44}, {-35, 148}},
      {Hrana::dole, P, {300, 44}, {-35, 300}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(surovaHodnota(p.hrana));
    EXPECT_EQ(umisteniBokem(p.hrana, P, p.kotva, p.velikost), p.pocatek);
  }
}

// Only buttons that are present take up room, and an absent one has no frame in the result either.
TEST(PanelyBokem, SirkaZpravyPodleViditelnychTlacitek) {
  const Velikost text{200, 17};
  const Velikost tl{90, 24};
  const Velikost tl2{70, 24};
  struct Pripad {
    const char* nazev;
    std::optional<Velikost> a, b;
    double sirka;
    std::optional<double> xA, xB;
  };
  // The text starts at 18 and the panel ends 14 after its last part. The first button follows a
  // gap of 12, at 18 + 200 + 12 = 230, and the second a gap of 8, at 230 + 90 + 8 = 328. Alone,
  // the second keeps its own gap and lands at 226.
  const Pripad pripady[] = {
      {"bez tlacitek", std::nullopt, std::nullopt, 18 + 200 + 14, std::nullopt, std::nullopt},
      {"jedno", tl, std::nullopt, 18 + 200 + 12 + 90 + 14, 230, std::nullopt},
      {"obe", tl, tl2, 18 + 200 + 12 + 90 + 8 + 70 + 14, 230, 328},
      {"jen druhe", std::nullopt, tl2, 18 + 200 + 8 + 70 + 14, std::nullopt, 226},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    const auto r = rozlozZpravu(text, p.a, p.b);
    EXPECT_EQ(r.panel, (Velikost{p.sirka, 44}));
    // Everything is centred in the height of 44: (44 - 17) / 2 = 13.5 for the text and (44 - 24) /
    // 2 = 10 for the buttons.
    EXPECT_EQ(r.text, (Obdelnik{18, 13.5, 200, 17}));
    EXPECT_EQ(r.tl.has_value(), p.xA.has_value());
    EXPECT_EQ(r.tl2.has_value(), p.xB.has_value());
    if (p.xA) {
      EXPECT_EQ(*r.tl, (Obdelnik{*p.xA, 10, 90, 24}));
    }
    if (p.xB) {
      EXPECT_EQ(*r.tl2, (Obdelnik{*p.xB, 10, 70, 24}));
    }
  }
}

TEST(PanelyBokem, NabidkaABublina) {
  const auto n = rozlozNabidku({160, 17}, {70, 24});
  // The parts from the left: 18, text 160, 12, button 70, 6, closing button 24, and 10 at the end,
  // 300 in all. The buttons therefore start at 190 and 266.
  EXPECT_EQ(n.panel, (Velikost{160 + 18 + 12 + 70 + 6 + 24 + 10, 44}));
  EXPECT_EQ(n.nahrat, (Obdelnik{190, 10, 70, 24}));
  EXPECT_EQ(n.zavrit, (Obdelnik{266, 10, 24, 24}));
  const auto b = rozlozBublinu({80, 18});
  // The bubble is its text with 16 added on each side and 9 above and below.
  EXPECT_EQ(b.panel, (Velikost{112, 36}));
  EXPECT_EQ(b.text, (Obdelnik{16, 9, 80, 18}));
}

TEST(GeometrieListy, UlozenyRamecTamIZpet) {
  // The text holds the frame and then the screen's area, with a space after every number. Reading
  // takes only the first four, so a text without the area is accepted as well.
  EXPECT_EQ(textUlozenehoRamce({938, 8, 44, 22}, {0, 0, 1920, 1048}), "938 8 44 22 0 0 1920 1048 ");
  EXPECT_EQ(ramecZTextu("938 8 44 22 0 0 1920 1048 "), (Obdelnik{938, 8, 44, 22}));
  EXPECT_EQ(ramecZTextu("-30.5 12 30 92"), (Obdelnik{-30.5, 12, 30, 92}));
  // Refused are fewer than four numbers, a width that is zero or negative, and anything that is
  // not a number, including "nan". A negative position is valid, as the line above shows.
  for (const char* spatny : {"", "1 2 3", "1 2 0 5 0 0 10 10", "a b c d", "1 2 -3 4", "nan 1 2 3"})
    EXPECT_EQ(ramecZTextu(spatny), std::nullopt) << spatny;
}

TEST(GeometrieListy, PrvniUmisteniDoleUprostred) {
  // Centred across the area and 8 pt above its lower edge: 1920 / 2 - 44 / 2 = 938.
  EXPECT_EQ(prvniPocatek({44, 22}, {0, 0, 1920, 1048}), (Bod{938, 8}));
}

}  // namespace
