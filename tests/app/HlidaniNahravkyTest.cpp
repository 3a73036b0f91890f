// The recording-health rules stepped through second by second with made-up times, and the monitors over a
// fake recorder on a fake clock.

#include "app/HlidaniNahravky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FalesneCasovace.h"
#include "support/LogZachyt.h"
#include "Rezimy.h"

namespace tyrka {
namespace {

// Silence throughout: reconnections at 30, 90, 210, 450, 750 and 1050 s, each one only once.
TEST(HlidacNapojeni, RozvrhPriTrvalemTichu) {
  HlidacNapojeni h;
  std::vector<int> kdy;
  for (int ticho = 0; ticho <= 1100; ++ticho)
    if (h.napojit(ticho, 1000)) {
      kdy.push_back(ticho);
      h.poNapojeni(ticho);
    }
  EXPECT_EQ(kdy, (std::vector<int>{30, 90, 210, 450, 750, 1050}));
}

// Sound heard again (less than 5 s of silence) restarts the schedule at 30 s; the user's voice within the
// last 6 s holds a reconnection back without moving the schedule.
TEST(HlidacNapojeni, ZvukAHlasRozvrhVraciANeposouvaji) {
  HlidacNapojeni h;
  EXPECT_FALSE(h.napojit(29, 100));
  ASSERT_TRUE(h.napojit(30, 100));
  h.poNapojeni(30);
  EXPECT_EQ(h.po(), 90);
  EXPECT_FALSE(h.napojit(4, 100));
  EXPECT_EQ(h.po(), 30);
  EXPECT_EQ(h.cekani(), 30);
  EXPECT_FALSE(h.napojit(40, 5.9));
  EXPECT_TRUE(h.napojit(41, 6));
}

TEST(JednoUpozorneni, JednouZaNahravku) {
  JednoUpozorneni j;
  EXPECT_TRUE(j.jesteNeupozorneno(100));
  EXPECT_FALSE(j.jesteNeupozorneno(100));  // same recording, also after pause and resume
  EXPECT_FALSE(j.jesteNeupozorneno(100));
  EXPECT_TRUE(j.jesteNeupozorneno(200));   // a new recording
  EXPECT_FALSE(j.jesteNeupozorneno(200));
}

// One report after more than 45 s at one size, nothing more until the file grows; pausing or leaving video
// re-arms it.
TEST(HlidacRustuVidea, JednoHlaseniZaVelikost) {
  HlidacRustuVidea h(0);
  std::vector<int> hlaseni;
  auto tik = [&](int t, int64_t velikost, bool video = true, bool pauza = false) {
    if (auto s = h.tik(video, pauza, velikost, t)) hlaseni.push_back(t);
  };
  tik(0, 1000);
  for (int t = 1; t <= 100; ++t) tik(t, 1000);
  EXPECT_EQ(hlaseni, (std::vector<int>{46}));
  tik(101, 2000);
  for (int t = 102; t <= 146; ++t) tik(t, 2000);
  EXPECT_EQ(hlaseni.size(), 1u);  // 45 s exactly is not yet a stall
  tik(147, 2000);
  EXPECT_EQ(hlaseni.back(), 147);
  tik(148, 2000, true, true);     // paused: re-armed
  for (int t = 149; t <= 200; ++t) tik(t, 2000);
  EXPECT_EQ(hlaseni.back(), 195);
  EXPECT_EQ(hlaseni.size(), 3u);
  HlidacRustuVidea schuzka(0);
  for (int t = 0; t <= 100; ++t) EXPECT_FALSE(schuzka.tik(false, false, 5, t));
}

// ---- the monitors ---------------------------------------------------------------------------------------

using namespace std::chrono_literals;
using testy::S;
using testy::V;
constexpr double kZaklad = 1'800'000'000;  // the fake clock's 0 in seconds since 1970

// The recorder and the application around the monitors. Times in seconds after the clock's 0.
struct SvetHlidani {
  std::optional<RezimNahravani> rezim;
  bool pozastaveno = false;
  double start = 0, signalMik = 0, signalSys = 0, posledniHlas = -100;
  int obnovy = 0;
  int64_t velikost = 0;
  bool slaby = false, chybiDruha = false, odpocet = false;
  std::optional<std::string> aplikace;
  std::map<std::string, bool> nastaveni;
  std::pair<bool, bool> zachrana{false, false};
  // Repairs answer at once unless held; a held one waits in `cekajici`.
  bool obnovaVyjde = true, drzetObnovu = false, ulozeno = true;
  std::vector<std::function<void(bool)>> cekajici;

  std::vector<int> obnovyKdy, zachranyKdy;
  int zastaveni = 0;
  std::vector<std::string> pryc;
};

struct Hlidani {
  SvetHlidani w;
  test::FalesneCasovace hodiny;
  PanelZprav panel;
  std::vector<std::pair<int, std::string>> zpravy;  // (second, text) of every notice shown
  double ted() const { return kZaklad + std::chrono::duration<double>(hodiny.ted()).count(); }
  int sekunda() const { return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(hodiny.ted()).count()); }
  HlidaniNahravky h{
      HlidaniNahravky::Okoli{
          .rezim = [this] { return w.rezim; },
          .pozastaveno = [this] { return w.pozastaveno; },
          .start = [this] { return kZaklad + w.start; },
          .signalMikrofonu = [this] { return kZaklad + w.signalMik; },
          .signalSystemu = [this] { return kZaklad + w.signalSys; },
          .obnovy = [this] { return w.obnovy; },
          .velikostVidea = [this] { return w.velikost; },
          .slabyMikrofon = [this](double) { return std::exchange(w.slaby, false); },
          .posledniHlas = [this] { return kZaklad + w.posledniHlas; },
          .chybiDruhaStrana = [this] { return w.chybiDruha; },
          .zachranMikrofon =
              [this](std::function<void(bool, bool)> hotovo) {
                w.zachranyKdy.push_back(sekunda());
                hotovo(w.zachrana.first, w.zachrana.second);
              },
          .obnov =
              [this](std::function<void(bool)> hotovo) {
                w.obnovyKdy.push_back(sekunda());
                ++w.obnovy;
                if (w.drzetObnovu) {
                  w.cekajici.push_back(std::move(hotovo));
                } else {
                  hotovo(w.obnovaVyjde);
                }
              },
          .zastav =
              [this](std::function<void(bool)> hotovo) {
                ++w.zastaveni;
                w.rezim.reset();
                hotovo(w.ulozeno);
              },
          .pryc = [this](const std::string& text) { w.pryc.push_back(text); },
          .hovorovaAplikace = [this] { return w.aplikace; },
          .zastavitPozdeji = [this] { return w.odpocet; },
          .zapnuto =
              [this](const std::string& k) {
                auto it = w.nastaveni.find(k);
                return it == w.nastaveni.end() || it->second;
              },
          .ted = [this] { return ted(); },
      },
      panel, hodiny};

  Hlidani() {
    panel.poZmene = [this](const PanelZprav::Stav& s) {
      if (s.viditelny) zpravy.emplace_back(sekunda(), s.text);
    };
  }
  // Ticks once a second up to and including second `po`.
  void az(int po) {
    while (sekunda() < po) {
      hodiny.posun(1s);
      h.tik();
    }
  }
};

// Computer sound silent from the start of a call's meeting: reconnections at 30, 90, 210, 450 and 750 s. The
// user speaking holds one back without moving the schedule; sound heard again restarts it at 30 s.
TEST(HlidaniNahravky, ZvukPocitaceNapojujePodleRozvrhu) {
  Hlidani t;
  t.w.rezim = S;
  t.w.aplikace = "us.zoom.xos";
  t.az(800);
  EXPECT_EQ(t.w.obnovyKdy, (std::vector<int>{30, 90, 210, 450, 750}));
  EXPECT_TRUE(t.zpravy.empty());  // reconnecting is silent

  Hlidani hlas;
  hlas.w.rezim = S;
  hlas.w.aplikace = "us.zoom.xos";
  hlas.w.posledniHlas = 26;  // spoke at 26 s: no reconnection before 32 s
  hlas.az(100);
  EXPECT_EQ(hlas.w.obnovyKdy, (std::vector<int>{32, 92}));
  hlas.w.signalSys = 98;     // sound again
  hlas.az(200);
  EXPECT_EQ(hlas.w.obnovyKdy, (std::vector<int>{32, 92, 128, 188}));
}

// The silent-sound monitor needs a recording that runs, a call application holding the microphone and at
// most 14 reconnections so far.
TEST(HlidaniNahravky, ZvukPocitaceJenPriHovoruANahravani) {
  struct Pripad {
    const char* nazev;
    std::optional<RezimNahravani> rezim;
    bool aplikace, pozastaveno;
    int obnovy;
    bool napoji;
  };
  for (const auto& p : {Pripad{"schůzka s hovorem", S, true, false, 0, true},
                        Pripad{"video s hovorem", V, true, false, 0, true},
                        Pripad{"bez hovoru", S, false, false, 0, false},
                        Pripad{"nic se nenahrává", std::nullopt, true, false, 0, false},
                        Pripad{"pozastaveno", S, true, true, 0, false},
                        Pripad{"čtrnáct obnov", S, true, false, 14, true},
                        Pripad{"patnáct obnov", S, true, false, 15, false}}) {
    SCOPED_TRACE(p.nazev);
    Hlidani t;
    t.w.rezim = p.rezim;
    if (p.aplikace) t.w.aplikace = "com.microsoft.teams";
    t.w.pozastaveno = p.pozastaveno;
    t.w.obnovy = p.obnovy;
    t.az(40);
    EXPECT_EQ(t.w.obnovyKdy, p.napoji ? std::vector<int>{30} : std::vector<int>{});
  }
}

// While a reconnection is awaited no second one starts (neither for the sound nor for a stalled video); the
// schedule moves on once it is over.
TEST(HlidaniNahravky, BehemNapojeniZadneDalsi) {
  Hlidani t;
  t.w.rezim = V;
  t.w.velikost = 5000;
  t.w.aplikace = "us.zoom.xos";
  t.w.drzetObnovu = true;
  t.az(120);
  EXPECT_EQ(t.w.obnovyKdy, (std::vector<int>{30}));
  EXPECT_TRUE(t.h.systemObnovuje());
  // The stall was reported (the size first seen at 1 s, so at 47 s), without a reconnection of its own.
  EXPECT_EQ(std::count(t.zpravy.begin(), t.zpravy.end(), std::pair<int, std::string>{47, HlidaniNahravky::kVideoNeroste}), 1);
  auto hotovo = std::move(t.w.cekajici.front());
  t.w.cekajici.clear();
  hotovo(true);
  EXPECT_FALSE(t.h.systemObnovuje());
  EXPECT_EQ(t.h.napojeni().po(), 90);  // 30 s of silence when it started, plus the next wait of 60 s
  t.az(125);
  EXPECT_EQ(t.w.obnovyKdy, (std::vector<int>{30, 121}));  // now due: silent for more than 90 s
}

// A reconnection after silence that fails stops the recording; the final message says whether anything was
// saved. A recording that ended meanwhile is not stopped again.
TEST(HlidaniNahravky, NezdareneNapojeniZastaviNahravani) {
  for (bool ulozeno : {true, false}) {
    SCOPED_TRACE(ulozeno);
    test::LogZachyt log;
    Hlidani t;
    t.w.rezim = S;
    t.w.aplikace = "us.zoom.xos";
    t.w.obnovaVyjde = false;
    t.w.ulozeno = ulozeno;
    t.az(31);
    EXPECT_EQ(t.w.zastaveni, 1);
    ASSERT_EQ(t.w.pryc.size(), 1u);
    EXPECT_EQ(t.w.pryc[0], ulozeno ? "Zvuk z počítače vypadl a nahrávání se nepodařilo znovu napojit.\n\nCo se "
                                     "stihlo nahrát, je uložené."
                                   : "Zvuk z počítače vypadl a nahrávání se nepodařilo znovu napojit.");
    EXPECT_FALSE(t.h.systemObnovuje());
    const auto r = log.radky();
    EXPECT_EQ(r, (std::vector<std::string>{"zvuk počítače 30 s čistá nula, znovu napojuji stream",
                                           "napojení se nepovedlo"}));
  }
  Hlidani skoncilo;
  skoncilo.w.rezim = S;
  skoncilo.w.aplikace = "us.zoom.xos";
  skoncilo.w.drzetObnovu = true;
  skoncilo.az(30);
  skoncilo.w.rezim.reset();  // the user stopped while the reconnection ran
  skoncilo.w.cekajici.front()(false);
  EXPECT_EQ(skoncilo.w.zastaveni, 0);
  EXPECT_TRUE(skoncilo.w.pryc.empty());
  EXPECT_FALSE(skoncilo.h.systemObnovuje());
}

// A screen video with a muted microphone: one notice after more than 6 s, hidden 8 s later, none again in
// that recording even after pause and resume or a weak-microphone alarm; a new recording gets its own.
TEST(HlidaniNahravky, JednoUpozorneniNaNahravku) {
  Hlidani t;
  t.w.rezim = V;
  t.w.velikost = 1;
  t.az(6);
  EXPECT_TRUE(t.zpravy.empty());
  t.az(7);
  ASSERT_EQ(t.zpravy.size(), 1u);
  EXPECT_EQ(t.zpravy[0], (std::pair<int, std::string>{7, HlidaniNahravky::kTichoVidea}));
  t.az(14);
  EXPECT_TRUE(t.panel.viditelny());
  t.az(15);
  EXPECT_FALSE(t.panel.viditelny());
  t.w.pozastaveno = true;
  t.az(20);
  t.w.pozastaveno = false;
  t.w.slaby = true;
  t.az(40);
  EXPECT_EQ(t.w.zachranyKdy, (std::vector<int>{21}));  // the rescue happens, its notice does not
  EXPECT_EQ(t.zpravy.size(), 1u);
  // A meeting recorded next (a new start) gets its one notice from the weak microphone.
  t.w.rezim = S;
  t.w.start = 41;
  t.w.slaby = true;
  t.w.zachrana = {true, false};
  t.az(41);
  ASSERT_EQ(t.zpravy.size(), 2u);
  EXPECT_EQ(t.zpravy[1].second, HlidaniNahravky::kSlabyPrepnuto);
}

// The notice gates: which text a weak-microphone rescue gives, a switched-off notice kind (rescue still
// done, slot not used), a pending stop countdown (suppressed, slot used, panel left alone by the hiding).
TEST(HlidaniNahravky, BranyUpozorneni) {
  struct Pripad {
    const char* nazev;
    std::pair<bool, bool> zachrana;
    bool zvuk, odpocet;
    std::optional<std::string> text;
    bool slotPouzit;
  };
  for (const auto& p : {Pripad{"přepnuto", {true, false}, true, false, HlidaniNahravky::kSlabyPrepnuto, true},
                        Pripad{"zesíleno", {false, true}, true, false, HlidaniNahravky::kSlabyZesileno, true},
                        Pripad{"nic", {false, false}, true, false, HlidaniNahravky::kSlaby, true},
                        Pripad{"oznámení vypnutá", {true, false}, false, false, std::nullopt, false},
                        Pripad{"odpočet", {true, false}, true, true, std::nullopt, true}}) {
    SCOPED_TRACE(p.nazev);
    Hlidani t;
    t.w.rezim = S;
    t.w.nastaveni["oznameni.zvuk"] = p.zvuk;
    t.w.odpocet = p.odpocet;
    t.w.zachrana = p.zachrana;
    t.w.slaby = true;
    t.az(1);
    EXPECT_EQ(t.w.zachranyKdy, std::vector<int>{1});
    if (p.text) {
      ASSERT_EQ(t.zpravy.size(), 1u);
      EXPECT_EQ(t.zpravy[0].second, *p.text);
    } else {
      EXPECT_TRUE(t.zpravy.empty());
    }
    // The slot: a second alarm in the same recording with every gate open gives a notice only if unused.
    t.w.nastaveni["oznameni.zvuk"] = true;
    t.w.odpocet = false;
    t.zpravy.clear();
    t.w.slaby = true;
    t.az(2);
    EXPECT_EQ(t.zpravy.size(), p.slotPouzit ? 0u : 1u);
  }
  // A countdown shown after a notice keeps the panel up past the notice's display time.
  Hlidani t;
  t.w.rezim = S;
  t.w.slaby = true;
  t.az(1);
  t.w.odpocet = true;
  t.az(20);
  EXPECT_TRUE(t.panel.viditelny());
}

// A video file of one size for more than 45 s: one log line, one notice, one reconnection, nothing more until
// it grows. With notices switched off the stall is still shown; a meeting never gets it.
TEST(HlidaniNahravky, VideoNerosteJednouZaVelikost) {
  test::LogZachyt log;
  Hlidani t;
  t.w.rezim = V;
  t.w.signalMik = 1e9;  // the microphone hears the user: no silence notice
  t.w.signalSys = 1e9;
  t.w.nastaveni["oznameni.zvuk"] = false;
  t.w.velikost = 7000;
  t.az(120);
  // The size is first seen at the tick of 1 s.
  EXPECT_EQ(t.zpravy, (std::vector<std::pair<int, std::string>>{{47, HlidaniNahravky::kVideoNeroste}}));
  EXPECT_EQ(t.w.obnovyKdy, std::vector<int>{47});
  EXPECT_EQ(log.radky(), (std::vector<std::string>{"video: soubor 46 s neroste (7000 B), napojuji stream",
                                                   "stream napojen (video neroste)"}));
  t.w.velikost = 9000;
  t.az(166);
  EXPECT_EQ(t.w.obnovyKdy, std::vector<int>{47});
  t.az(167);
  EXPECT_EQ(t.w.obnovyKdy, (std::vector<int>{47, 167}));

  Hlidani schuzka;
  schuzka.w.rezim = S;
  schuzka.w.velikost = 7000;
  schuzka.az(120);
  EXPECT_TRUE(schuzka.zpravy.empty());
  EXPECT_TRUE(schuzka.w.obnovyKdy.empty());
}

// The far side missing: only while a call application holds the microphone; logged every time, shown when
// notices are on and no countdown is pending.
TEST(HlidaniNahravky, DruhaStranaJenPriHovoru) {
  struct Pripad {
    bool aplikace, zvuk, odpocet, ukazano, zalogovano;
  };
  for (const auto& p : {Pripad{true, true, false, true, true}, Pripad{false, true, false, false, false},
                        Pripad{true, false, false, false, true}, Pripad{true, true, true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << p.aplikace << p.zvuk << p.odpocet);
    test::LogZachyt log;
    Hlidani t;
    t.w.rezim = S;
    t.w.signalSys = 1e9;
    if (p.aplikace) t.w.aplikace = "com.microsoft.teams";
    t.w.nastaveni["oznameni.zvuk"] = p.zvuk;
    t.w.odpocet = p.odpocet;
    t.w.chybiDruha = true;
    t.az(1);
    EXPECT_EQ(t.zpravy.size(), p.ukazano ? 1u : 0u);
    if (p.ukazano) {
      EXPECT_EQ(t.zpravy[0].second, HlidaniNahravky::kDruhaStrana);
    }
    const auto r = log.radky();
    EXPECT_EQ(std::count(r.begin(), r.end(), "druhá strana neslyšet, upozorňuji"), p.zalogovano ? 1 : 0);
    if (p.ukazano) {
      t.w.chybiDruha = false;
      t.az(12);
      EXPECT_TRUE(t.panel.viditelny());
      t.az(13);
      EXPECT_FALSE(t.panel.viditelny());
    }
  }
}

}  // namespace
}  // namespace tyrka
