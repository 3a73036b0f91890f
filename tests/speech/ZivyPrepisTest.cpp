// The live transcript driven by an injected pass timer and the deterministic test engine: a two-minute
// meeting of two speakers, the file and the lines, the gate, the last pass, and the track timeline.

#include "platform/sys/Log.h"
#include "speech/Prepisovac.h"
#include "speech/TestovaciMotor.h"
#include "speech/ZivyPrepis.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/LogZachyt.h"
#include "Signaly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using test::stopaSchuzky;

std::string precti(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The file's lines after the heading.
std::vector<std::string> radkySouboru(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream s(text);
  std::string l;
  std::getline(s, l);
  while (std::getline(s, l))
    if (!l.empty()) r.push_back(l);
  return r;
}

class ZivyPrepisTest : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    slozka = domov / "schuzky/2026-01-01_10-00-00";
    fs::create_directories(slozka);
    Prepisovac::Zavislosti z;
    z.nactiZarizeni = [this] { return motor; };
    prepisovac = std::make_shared<Prepisovac>(z);
  }

  std::shared_ptr<ZivyPrepis> novy() {
    ZivyPrepis::Zavislosti z;
    z.prepisovac = prepisovac;
    z.smiTed = [this] {
      ++dotazu;
      if (priDotazu) priDotazu();
      if (otevrenoJeste.fetch_sub(1) <= 0) return false;
      return smi.load();
    };
    z.casovac = [this](std::chrono::duration<double> interval, std::function<void()> t) {
      delkaKola = interval.count();
      tik = std::move(t);
      return std::function<void()>([this] { zruseno = true; });
    };
    auto p = std::make_shared<ZivyPrepis>(slozka / "prepis-zivy.md", slozka, z);
    p->naRadky = [this](const std::vector<RadekPrepisu>& r) {
      std::lock_guard l(m);
      zaznamy.insert(zaznamy.end(), r.begin(), r.end());
      ++davek;
    };
    p->naKonec = [this] { ++koncu; };
    return p;
  }

  // Feeds [od, do) seconds of both tracks of the meeting in 10 ms blocks, as the recorder does.
  void krm(ZivyPrepis& p, double od, double do_, bool mikrofon = true, bool system = true) {
    for (double t = od; t < do_ - 1e-9; t += 0.01) {
      const auto i = static_cast<std::size_t>(std::llround(t * 48000));
      if (mikrofon) p.pridej(0, t, mic.data() + i, 480);
      if (system) p.pridej(1, t, sys.data() + i, 480);
    }
  }
  void kolo(ZivyPrepis& p) {
    tik();
    p.pockej();
  }

  fs::path slozka;
  std::shared_ptr<MotorZarizeni> motor = std::make_shared<TestovaciMotor>();
  std::shared_ptr<Prepisovac> prepisovac;
  std::atomic<bool> smi{true};
  std::atomic<int> otevrenoJeste{std::numeric_limits<int>::max() / 2};  // go-aheads left before the gate closes
  std::atomic<int> dotazu{0};
  std::function<void()> priDotazu;  // called on each question of the gate, after it was counted
  std::function<void()> tik;
  double delkaKola = 0;
  bool zruseno = false;
  std::mutex m;
  std::vector<RadekPrepisu> zaznamy;
  int davek = 0;
  std::atomic<int> koncu{0};
  const std::vector<float> mic = stopaSchuzky(130, 440, 0.0);
  const std::vector<float> sys = stopaSchuzky(130, 880, 3.0);
};

TEST_F(ZivyPrepisTest, DveMinutySchuzkyVeSlozceIVZaznamech) {
  std::ofstream(slozka / "prepis-zivy.md") << "starý přepis";
  auto p = novy();
  EXPECT_FALSE(fs::exists(slozka / "prepis-zivy.md"));  // an old file goes at creation
  p->spust();
  EXPECT_EQ(delkaKola, 60.0);
  krm(*p, 0, 60);
  kolo(*p);
  const auto poPrvnim = radkySouboru(precti(slozka / "prepis-zivy.md"));
  EXPECT_GE(poPrvnim.size(), 12u);  // most of the first minute's 20 turns
  krm(*p, 60, 120);
  kolo(*p);
  p->dokonci();
  p->pockej();
  EXPECT_TRUE(zruseno);
  EXPECT_TRUE(p->konec());
  EXPECT_EQ(koncu.load(), 1);

  const std::string text = precti(slozka / "prepis-zivy.md");
  EXPECT_EQ(text.rfind("## Přepis\n\n**[00:00]** tón440\n\n**[00:03]** tón880\n\n", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  const auto radky = radkySouboru(text);
  // Every turn of both speakers, in time order: 40 turns in two minutes.
  ASSERT_EQ(radky.size(), 40u) << text;
  const std::regex tvar(R"(\*\*\[(\d\d):(\d\d)\]\*\* (tón440|tón880))");
  int predchozi = -1;
  for (std::size_t i = 0; i < radky.size(); ++i) {
    std::smatch s;
    ASSERT_TRUE(std::regex_match(radky[i], s, tvar)) << radky[i];
    const int t = std::stoi(s[1]) * 60 + std::stoi(s[2]);
    EXPECT_GT(t, predchozi);
    predchozi = t;
    EXPECT_EQ(s[3], i % 2 == 0 ? "tón440" : "tón880");
    EXPECT_EQ(t, static_cast<int>(i) * 3) << radky[i];
  }
  // The lines handed on are the file's, with the exact time.
  std::lock_guard l(m);
  ASSERT_EQ(zaznamy.size(), radky.size());
  for (std::size_t i = 0; i < radky.size(); ++i) {
    EXPECT_EQ(ZivyPrepis::radekSouboru(zaznamy[i].t, zaznamy[i].text), radky[i]);
    EXPECT_NEAR(zaznamy[i].t, 3.0 * static_cast<double>(i), 0.15);
  }
  EXPECT_EQ(davek, 3);  // two timed passes and the last one
  EXPECT_EQ(p->mereni().size(), 3u);
  EXPECT_NEAR(p->mereni().back().hotovoDo, 120.0, 0.01);
  EXPECT_EQ(p->radky(), radky);
}

TEST_F(ZivyPrepisTest, ZavrenaBranaOdkladaKolo) {
  auto p = novy();
  p->spust();
  krm(*p, 0, 60);
  smi = false;
  kolo(*p);
  EXPECT_GE(dotazu.load(), 1);
  EXPECT_FALSE(fs::exists(slozka / "prepis-zivy.md"));
  EXPECT_TRUE(p->mereni().empty());  // the audio stays buffered
  krm(*p, 60, 90);
  smi = true;
  kolo(*p);
  const auto radky = radkySouboru(precti(slozka / "prepis-zivy.md"));
  ASSERT_FALSE(radky.empty());
  EXPECT_EQ(radky.front(), "**[00:00]** tón440");  // the deferred audio comes first, with its own times
  EXPECT_GE(radky.size(), 25u);
}

TEST_F(ZivyPrepisTest, BranaZavrenaBehemKolaNechaZbytekNaPozdeji) {
  auto p = novy();
  p->spust();
  krm(*p, 0, 60);
  // Open for the pass and its first segment, then closed.
  otevrenoJeste = 2;
  kolo(*p);
  ASSERT_EQ(p->mereni().size(), 1u);
  const double prvni = p->mereni()[0].hotovoDo;
  EXPECT_GT(prvni, 15.0);
  EXPECT_LE(prvni, 20.0);
  otevrenoJeste = std::numeric_limits<int>::max() / 2;
  kolo(*p);
  ASSERT_EQ(p->mereni().size(), 2u);
  EXPECT_GT(p->mereni()[1].hotovoDo, 50.0);
  // No turn lost or repeated across the break.
  const auto radky = radkySouboru(precti(slozka / "prepis-zivy.md"));
  for (std::size_t i = 1; i < radky.size(); ++i) EXPECT_NE(radky[i], radky[i - 1]);
}

TEST_F(ZivyPrepisTest, KratsiNezKoloCeleZPoslednihoKola) {
  auto p = novy();
  p->spust();
  krm(*p, 0, 10);
  kolo(*p);  // under 15 s: only decimated
  EXPECT_TRUE(p->mereni().empty());
  smi = false;  // the last pass never asks
  p->dokonci();
  p->pockej();
  EXPECT_EQ(radkySouboru(precti(slozka / "prepis-zivy.md")),
            (std::vector<std::string>{"**[00:00]** tón440", "**[00:03]** tón880", "**[00:06]** tón440",
                                      "**[00:09]** tón880"}));
  EXPECT_EQ(dotazu.load(), 0);
  // Samples after the end are ignored.
  krm(*p, 10, 11);
  EXPECT_EQ(koncu.load(), 1);
}

TEST_F(ZivyPrepisTest, PosledniKoloSMenNezPulSekundouNicNepise) {
  auto p = novy();
  p->spust();
  std::vector<float> ton(19200, 0.3f);
  p->pridej(0, 0, ton.data(), 19200);  // 0.4 s
  p->dokonci();
  p->pockej();
  EXPECT_FALSE(fs::exists(slozka / "prepis-zivy.md"));
  EXPECT_TRUE(p->mereni().empty());
  EXPECT_EQ(koncu.load(), 1);
}

TEST_F(ZivyPrepisTest, SmazanaNahravkaSmazePrepis) {
  // A screen video: the transcript lies beside the movie, so it outlives a deleted movie unless removed.
  fs::create_directories(domov / "videa");
  const fs::path film = domov / "videa/2026-01-01_10-00-00.mov";
  std::ofstream(film) << "film";
  const fs::path cil = film.string() + ".prepis-zivy.md";
  ZivyPrepis::Zavislosti z;
  z.prepisovac = prepisovac;
  z.casovac = [this](std::chrono::duration<double>, std::function<void()> t) {
    tik = std::move(t);
    return std::function<void()>([] {});
  };
  auto v = std::make_shared<ZivyPrepis>(cil, film, z);
  v->spust();
  krm(*v, 0, 30);
  kolo(*v);
  ASSERT_TRUE(fs::exists(cil));
  fs::remove(film);
  krm(*v, 30, 60);
  kolo(*v);
  EXPECT_FALSE(fs::exists(cil));
}

TEST_F(ZivyPrepisTest, CasovaOsaStop) {
  struct Pripad {
    const char* nazev;
    std::function<void(ZivyPrepis&)> krmeni;
    std::vector<std::string> cekam;
  };
  std::vector<float> ton440, ton880;
  test::pridejTon(ton440, 1.5, 440, 0.3f, 48000);
  test::pridejTon(ton880, 1.5, 880, 0.3f, 48000);
  std::vector<float> ticho(48000, 0.0f);
  const Pripad pripady[] = {
      {"jen zvuk počítače, mikrofon nikdy",
       [&](ZivyPrepis& p) {
         p.pridej(1, 0, ticho.data(), 48000);
         p.pridej(1, 1, ton880.data(), 72000);
       },
       {"**[00:01]** tón880"}},
      {"mikrofon začne 2 s po systému: doplněn tichem",
       [&](ZivyPrepis& p) {
         p.pridej(1, 0, ticho.data(), 48000);
         p.pridej(1, 1, ticho.data(), 48000);
         p.pridej(1, 2, ticho.data(), 48000);
         p.pridej(0, 2, ton440.data(), 72000);
       },
       {"**[00:02]** tón440"}},
      {"překryv o 100 vzorků: začátek bloku přeskočen",
       [&](ZivyPrepis& p) {
         p.pridej(0, 0, ticho.data(), 48000);
         p.pridej(0, (48000 - 100) / 48000.0, ton440.data(), 72000);
         p.pridej(0, 2.5, ticho.data(), 48000);
       },
       {"**[00:01]** tón440"}},
      {"skok o 601 s zahozen i s dalšími bloky té stopy",
       [&](ZivyPrepis& p) {
         p.pridej(0, 0, ton440.data(), 72000);
         p.pridej(0, 602.5, ton880.data(), 72000);
         p.pridej(0, 604, ton880.data(), 72000);
       },
       {"**[00:00]** tón440"}},
      {"čas 12 h, nekonečný nebo prázdný blok zahozen",
       [&](ZivyPrepis& p) {
         p.pridej(0, 0, ton440.data(), 72000);
         p.pridej(0, 43200, ton880.data(), 72000);
         p.pridej(0, std::numeric_limits<double>::infinity(), ton880.data(), 72000);
         p.pridej(0, 2, ton880.data(), 0);
         p.pridej(2, 2, ton880.data(), 72000);
       },
       {"**[00:00]** tón440"}},
  };
  for (const auto& c : pripady) {
    auto p = novy();
    p->spust();
    c.krmeni(*p);
    p->dokonci();
    p->pockej();
    EXPECT_EQ(radkySouboru(precti(slozka / "prepis-zivy.md")), c.cekam) << c.nazev;
    p.reset();
    fs::remove(slozka / "prepis-zivy.md");
  }
}

TEST_F(ZivyPrepisTest, SelhaniMotoruSpotrebujeZvukBezRadku) {
  motor = std::make_shared<TestovaciMotor>(true);
  std::string log;
  std::mutex lm;
  sys::nastavLogSink([&](std::string_view r) {
    std::lock_guard l(lm);
    log += r;
  });
  auto p = novy();
  p->spust();
  krm(*p, 0, 30);
  kolo(*p);
  p->dokonci();
  p->pockej();
  sys::nastavLogSink({});
  EXPECT_FALSE(fs::exists(slozka / "prepis-zivy.md"));
  ASSERT_EQ(p->mereni().size(), 2u);
  EXPECT_NEAR(p->mereni().back().hotovoDo, 30.0, 0.01);  // consumed, never retried
  EXPECT_NE(log.find("živý přepis: Parakeet selhal (testovací motor selhal)"), std::string::npos);
}

// The run-time library's engine in a build that names no model.
struct MotorBezModelu final : MotorDiktatu {
  bool maKnihovny() const override { return true; }
  std::optional<std::string> proCoNelzePripravit() const override {
    return std::string("toto sestavení nemá model pro přepis řeči");
  }
  void priprav() override { throw std::runtime_error("nemá se volat"); }
  bool jePripraven() const override { return false; }
  std::string prepis(const std::vector<float>&) override { throw std::runtime_error("nemá se volat"); }
};

TEST_F(ZivyPrepisTest, BezModeluToReknePrepisJednouAZvukZahodi) {
  Prepisovac::Zavislosti zp;
  zp.sherpa = std::make_shared<MotorBezModelu>();  // and the program's own on-device loader
  prepisovac = std::make_shared<Prepisovac>(zp);
  test::LogZachyt log;
  auto p = novy();
  p->spust();
  p->pockej();
  const std::string poznamka = "## Přepis\n\n_Živý přepis tu není: toto sestavení nemá model pro přepis řeči._\n";
  EXPECT_EQ(precti(slozka / "prepis-zivy.md"), poznamka);  // at the start, before any pass
  for (int i = 0; i < 3; ++i) {
    krm(*p, i * 30.0, (i + 1) * 30.0);
    kolo(*p);
  }
  p->dokonci();
  p->pockej();
  EXPECT_EQ(log.radky(), std::vector<std::string>{"živý přepis: nepřepisuje, toto sestavení nemá model pro přepis řeči"});
  EXPECT_EQ(precti(slozka / "prepis-zivy.md"), poznamka);
  EXPECT_TRUE(zaznamy.empty());  // nothing delivered as if it were said
  EXPECT_TRUE(p->radky().empty());
  EXPECT_EQ(koncu.load(), 1);
}

TEST_F(ZivyPrepisTest, UvolnenyPrepisDokonciPosledniKolo) {
  // The recorder lets go of the transcript right after dokonci(): the last pass still writes the file.
  auto p = novy();
  p->spust();
  krm(*p, 0, 10);
  p->dokonci();
  p.reset();
  ASSERT_TRUE(test::pockejNa([&] { return koncu.load() > 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(koncu.load(), 1);
  EXPECT_EQ(radkySouboru(precti(slozka / "prepis-zivy.md")).size(), 4u);
}

// The shutdown's steps: the request to stop ends a pass after the segment it transcribes, a closed transcript
// runs nothing handed to it later (not even a last pass) and its queue's thread ends by the deadline.
TEST_F(ZivyPrepisTest, VlastnikUkonciKoloPoUsekuANicDalsihoNespusti) {
  auto p = novy();
  p->spust();
  krm(*p, 0, 60);
  // The pass asks the gate once before it starts and once before each segment: the stop comes once the
  // first segment is transcribed.
  priDotazu = [this, &p] {
    if (dotazu.load() == 3) p->pozadejZastaveni();
  };
  kolo(*p);
  ASSERT_EQ(p->mereni().size(), 1u);
  EXPECT_LE(p->mereni()[0].hotovoDo, 20.0) << "the pass went on past the stop";
  priDotazu = nullptr;
  p->zastavPrijem();
  EXPECT_TRUE(zruseno) << "the pass timer outlived the end";
  p->dokonci();
  EXPECT_TRUE(p->pockej(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  EXPECT_EQ(koncu.load(), 0) << "a last pass handed over after the end ran";
  EXPECT_EQ(p->mereni().size(), 1u);
}

TEST(ZivyPrepisSoubor, RadkyACasy) {
  struct Pripad {
    double t;
    const char* cekam;
  };
  const Pripad pripady[] = {{0, "**[00:00]** x"},     {59.99, "**[00:59]** x"}, {-3, "**[00:00]** x"},
                            {3725.9, "**[62:05]** x"}, {61, "**[01:01]** x"}};
  for (const auto& p : pripady) EXPECT_EQ(ZivyPrepis::radekSouboru(p.t, "x"), p.cekam) << p.t;
  EXPECT_EQ(ZivyPrepis::textSouboru({"a", "b"}), "## Přepis\n\na\n\nb\n");
}

}  // namespace
}  // namespace tyrka
