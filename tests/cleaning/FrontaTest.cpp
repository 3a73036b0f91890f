// The background cleaning queue with a recorded job, gate and sleeps: order and dedupe, yielding to recording,
// interruption, the setting switched off, counted failures and the missing tool's one notice.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/Cas.h"
#include "cleaning/Chyba.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/Hlidac.h"
#include "platform/sys/Log.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Polozka = CisteniFronta::Polozka;

// The world of the queue: every job and sleep recorded; a sleep can be held until the test lets it go.
class FrontaCisteni : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::nastavLogSink([this](std::string_view radek) {
      std::lock_guard l(zamek);
      log.emplace_back(radek.substr(0, radek.size() - (radek.ends_with('\n') ? 1 : 0)));
    });
    spust();
  }
  void TearDown() override {
    pust();
    fronta->stavProTest();
    fronta.reset();
    sys::nastavLogSink({});
  }

  // A launch: a new queue (the previous one ends first), with the gate `brana`.
  void spust(CisteniFronta::ZvukFilmu zvukFilmu = {}) {
    fronta.reset();
    CisteniFronta::Zavislosti z;
    z.zvukFilmu = std::move(zvukFilmu);
    z.smiTed = [this] { return brana.load(); };
    z.poDokonceni = [this](const Polozka& p) {
      std::lock_guard l(zamek);
      hotove.push_back(p);
    };
    z.uloha = [this](const Polozka& p, CisteniZvuku::Hlidac& h) {
      {
        std::lock_guard l(zamek);
        ulohy.push_back(p);
      }
      if (uloha) uloha(p, h);
    };
    z.spi = [this](std::chrono::seconds s) {
      std::unique_lock l(zamek);
      spanky.push_back(s);
      ++spankuCelkem;
      zmena.notify_all();
      zmena.wait(l, [this] { return pustit; });
      if (poSpanku) poSpanku(s);
    };
    z.zapnuto = [this] { return zapnuto.load(); };
    z.maNastroj = [this] { return nastroj.load(); };
    z.naHlavnim = [](std::function<void()> f) { f(); };
    z.koren = [this] { return domov.cesta() / "koren"; };
    fronta = std::make_unique<CisteniFronta>(std::move(z));
  }

  // Waits until the worker is in its n-th sleep (counting from the start of the test).
  void pockejNaSpanek(int n) {
    std::unique_lock l(zamek);
    ASSERT_TRUE(zmena.wait_for(l, 10s, [&] { return spankuCelkem >= n; })) << "the worker never slept";
  }
  void pust() {
    std::lock_guard l(zamek);
    pustit = true;
    zmena.notify_all();
  }
  std::vector<Polozka> ulohyKopie() {
    std::lock_guard l(zamek);
    return ulohy;
  }
  int radkuLogu(std::string_view text) {
    std::lock_guard l(zamek);
    // A line is the time stamp and the text.
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& r) { return r.ends_with(text); }));
  }

  // A meeting folder under the root's "schuzky" that needs cleaning, dated `stari` ago.
  fs::path schuzka(const std::string& jmeno, std::chrono::hours stari) {
    const fs::path slozka = domov.cesta() / "koren" / "schuzky" / jmeno;
    fs::create_directories(slozka);
    const auto kdy = std::chrono::system_clock::now() - stari;
    std::ofstream(slozka / "metadata.json")
        << nlohmann::json{{"status", "completed"}, {"created_at", casIso(kdy)}}.dump();
    std::ofstream(slozka / "mic.m4a") << "x";
    return slozka;
  }

  test::DocasnyDomov domov;
  std::mutex zamek;
  std::condition_variable zmena;
  std::vector<std::string> log;
  std::vector<Polozka> ulohy, hotove;
  std::vector<std::chrono::seconds> spanky;
  int spankuCelkem = 0;
  bool pustit = false;
  std::function<void(const Polozka&, CisteniZvuku::Hlidac&)> uloha;
  std::function<void(std::chrono::seconds)> poSpanku;
  std::atomic<bool> zapnuto{true}, nastroj{true}, brana{true};
  std::unique_ptr<CisteniFronta> fronta;  // last: its worker ends before what it uses goes
};

TEST_F(FrontaCisteni, StejnaPolozkaSePresouvaAPrednostJdeDopredu) {
  brana = false;
  const auto x = Polozka::schuzka("/k/schuzky/x"), a = Polozka::schuzka("/k/schuzky/a"),
             b = Polozka::video("/v/b.mov"), c = Polozka::schuzka("/k/schuzky/c");
  fronta->zarad(x, false);
  pockejNaSpanek(1);  // the worker holds x and waits for quiet
  EXPECT_EQ(fronta->mistoVeFronte(x.soubor), "čeká, až skončí nahrávání nebo diktování");

  fronta->zarad(a, false);
  fronta->zarad(b, false);
  fronta->zarad(c, false);
  fronta->zarad(a, false);  // moves to the end: b c a
  fronta->zarad(c, true);   // to the front: c b a
  fronta->zarad(Polozka::video(a.soubor), false);  // another kind of item is not the same: c b a a'
  EXPECT_EQ(fronta->mistoVeFronte(a.soubor), "čeká ve frontě");
  EXPECT_EQ(fronta->mistoVeFronte("/k/schuzky/jina"), "není ve frontě (zkusí se při hodinovém dohonu)");
  EXPECT_TRUE(fronta->jeVeFronte(b));
  EXPECT_TRUE(ulohyKopie().empty()) << "nothing runs while the gate says no";

  brana = true;
  pust();
  EXPECT_EQ(fronta->stavProTest(), std::make_pair(0, false));
  EXPECT_EQ(ulohyKopie(), (std::vector<Polozka>{x, c, b, a, Polozka::video(a.soubor)}));
  EXPECT_EQ(spanky, (std::vector<std::chrono::seconds>{20s}));
  EXPECT_FALSE(fronta->jeVeFronte(b));
}

TEST_F(FrontaCisteni, PreruseniVraciPolozkuDopreduAPockaTricetSekund) {
  const auto x = Polozka::schuzka("/k/schuzky/x"), y = Polozka::schuzka("/k/schuzky/y");
  int pokus = 0;
  uloha = [&](const Polozka& p, CisteniZvuku::Hlidac& h) {
    if (p == x && pokus++ == 0) {
      fronta->zarad(y, false);
      brana = false;  // a recording starts while x is cleaned
      h.over();       // the watchdog's next question stops the job
      ADD_FAILURE() << "the watchdog let the job go on";
    }
  };
  poSpanku = [&](std::chrono::seconds s) {
    if (s == 20s) brana = true;  // the recording ended while the worker waited for quiet
  };
  pust();
  fronta->zarad(x, false);
  EXPECT_EQ(fronta->stavProTest(), std::make_pair(0, false));
  EXPECT_EQ(ulohyKopie(), (std::vector<Polozka>{x, x, y})) << "back at the front, before y";
  EXPECT_EQ(spanky, (std::vector<std::chrono::seconds>{30s, 20s}));
  EXPECT_EQ(radkuLogu("čištění zvuku: přerušeno nahráváním nebo diktováním, zkusím znovu"), 1);
  EXPECT_EQ(hotove, (std::vector<Polozka>{x, y})) << "the interruption itself is not a finished item";
}

TEST_F(FrontaCisteni, VypnutiVyprazdniFrontuAPreruseniZapise) {
  brana = false;
  const auto x = Polozka::schuzka("/k/schuzky/x"), a = Polozka::schuzka("/k/schuzky/a");
  uloha = [](const Polozka&, CisteniZvuku::Hlidac& h) { h.over(); };
  fronta->zarad(x, false);
  pockejNaSpanek(1);
  fronta->zarad(a, false);
  fronta->zarad(Polozka::video("/v/b.mov"), true);
  zapnuto = false;  // the user switches cleaning off
  brana = true;
  fronta->zarad(Polozka::schuzka("/k/schuzky/pozde"), false);  // ignored while off
  pust();
  EXPECT_EQ(fronta->stavProTest(), std::make_pair(0, false)) << "waiting items dropped, the worker ended";
  EXPECT_EQ(ulohyKopie(), (std::vector<Polozka>{x})) << "only the running job was tried, and interrupted";
  EXPECT_EQ(radkuLogu("čištění zvuku: vypnuto v Nastavení, přerušeno"), 1);
  EXPECT_EQ(hotove, (std::vector<Polozka>{x}));
  EXPECT_FALSE(fronta->jeVeFronte(a));
}

TEST_F(FrontaCisteni, KonecAplikacePreruseUlohuANicNezapocita) {
  pust();
  // However the running job ends once it sees the end (interrupted, or failing as its tool is killed), the
  // meeting keeps no failed attempt and is not reported done, and nothing queued after it starts.
  for (const bool chybou : {false, true}) {
    SCOPED_TRACE(chybou ? "the job fails" : "the job is interrupted");
    brana = true;
    spust();  // a launch
    const fs::path slozka = schuzka(chybou ? "2026-01-03_10-00-01" : "2026-01-03_10-00-00", 24h);
    const auto dalsi = Polozka::schuzka("/k/schuzky/dalsi");
    std::atomic<bool> bezi = false;
    uloha = [&](const Polozka&, CisteniZvuku::Hlidac& h) {
      bezi = true;
      for (;;) {
        try {
          h.over();
        } catch (const CisteniZvuku::Preruseno&) {
          if (chybou) throw CisteniZvuku::Chyba("deep-filter skončil kódem 9");
          throw;
        }
        std::this_thread::sleep_for(10ms);  // the cleaning's work, a step at a time
      }
    };
    {
      std::lock_guard l(zamek);
      ulohy.clear();
    }
    fronta->zarad(Polozka::schuzka(slozka), true);  // before the item the last round left waiting
    fronta->zarad(dalsi, false);
    ASSERT_TRUE(test::pockejNa([&] { return bezi.load(); }));
    EXPECT_TRUE(fronta->ukonci(10s)) << "the running job left in time";
    EXPECT_FALSE(fronta->stavProTest().second) << "the worker ended";
    fronta->zarad(dalsi, true);
    EXPECT_FALSE(fronta->stavProTest().second);
    EXPECT_EQ(ulohyKopie(), (std::vector<Polozka>{Polozka::schuzka(slozka)}));
    EXPECT_FALSE(CisteniFronta::meta(slozka)->contains("cisteni_chyba"));
    EXPECT_TRUE(hotove.empty());
  }
  EXPECT_EQ(radkuLogu("čištění zvuku: přerušeno ukončením aplikace, dokončí se po dalším spuštění"), 2);
  EXPECT_EQ(radkuLogu("zůstává rychlá verze"), 0);
  // The next launch's catch-up cleans both.
  spust();  // the next launch
  uloha = nullptr;
  {
    std::lock_guard l(zamek);
    ulohy.clear();
  }
  fronta->dohon();
  fronta->stavProTest();
  const auto u = ulohyKopie();
  for (const char* jmeno : {"2026-01-03_10-00-00", "2026-01-03_10-00-01"})
    EXPECT_EQ(std::count(u.begin(), u.end(), Polozka::schuzka(domov.cesta() / "koren" / "schuzky" / jmeno)), 1)
        << jmeno;
}

TEST_F(FrontaCisteni, TretiChybaUkonciDohanení) {
  pust();
  const fs::path slozka = schuzka("2026-01-01_10-00-00", 24h);
  uloha = [](const Polozka&, CisteniZvuku::Hlidac&) { throw CisteniZvuku::Chyba("deep-filter skončil kódem 9"); };
  for (int i = 1; i <= 4; ++i) {
    fronta->dohon();
    EXPECT_EQ(fronta->stavProTest(), std::make_pair(0, false));
    EXPECT_EQ(ulohyKopie().size(), static_cast<std::size_t>(std::min(i, 3))) << "catch-up " << i;
  }
  const auto m = CisteniFronta::meta(slozka);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->value("cisteni_chyba", 0), 3);
  EXPECT_EQ(m->value("cisteni_chyba_popis", ""), "deep-filter skončil kódem 9");
  EXPECT_EQ(radkuLogu("schůzka 2026-01-01_10-00-00: čištění zvuku selhalo (3. pokus): deep-filter skončil kódem 9; "
                      "zůstává rychlá verze"),
            1);
  fronta->zarad(Polozka::schuzka(slozka), true);  // the recorder queueing it again changes nothing
  fronta->stavProTest();
  EXPECT_EQ(ulohyKopie().size(), 3u);
}

TEST_F(FrontaCisteni, NeulozenouChybuPocitaVPameti) {
  pust();
  const fs::path slozka = schuzka("2026-01-02_10-00-00", 24h);
  fs::create_directory(slozka / ".metadata.json.zamek");  // the merge cannot take its lock: nothing is stored
  uloha = [](const Polozka&, CisteniZvuku::Hlidac&) { throw CisteniZvuku::Chyba("rozbité"); };
  for (int i = 0; i < 5; ++i) {
    fronta->zarad(Polozka::schuzka(slozka), false);
    fronta->dohon();
    fronta->stavProTest();
  }
  EXPECT_FALSE(CisteniFronta::meta(slozka)->contains("cisteni_chyba"));
  EXPECT_EQ(ulohyKopie().size(), 3u) << "a meeting whose failures cannot be stored is not retried for ever";
  EXPECT_EQ(radkuLogu("schůzka 2026-01-02_10-00-00: čištění zvuku selhalo (3. pokus): rozbité; zůstává rychlá verze"), 1);
}

TEST_F(FrontaCisteni, DohonBereTricetDniNejnovejsiPrvni) {
  brana = false;
  const fs::path stara = schuzka("2026-01-03_10-00-00", 31 * 24h), mlada = schuzka("2026-01-04_10-00-00", 1h),
                 starsi = schuzka("2026-01-05_10-00-00", 29 * 24h);
  // Without "created_at" the folder name dates the meeting.
  const fs::path podleJmena = domov.cesta() / "koren" / "schuzky" / casovaZnacka(std::chrono::system_clock::now() - 48h);
  fs::create_directories(podleJmena);
  std::ofstream(podleJmena / "metadata.json") << R"({"status":"completed"})";
  std::ofstream(podleJmena / "mic.m4a") << "x";
  fronta->dohon();
  pockejNaSpanek(1);
  brana = true;
  pust();
  fronta->stavProTest();
  EXPECT_EQ(ulohyKopie(), (std::vector<Polozka>{Polozka::schuzka(mlada), Polozka::schuzka(podleJmena),
                                                Polozka::schuzka(starsi)}));
  (void)stara;
}

TEST_F(FrontaCisteni, ChybejiciNastrojJednouZaProces) {
  pust();
  nastroj = false;
  schuzka("2026-01-06_10-00-00", 1h);
  for (int i = 0; i < 10; ++i) fronta->zarad(Polozka::schuzka("/k/schuzky/" + std::to_string(i)), i % 2);
  fronta->dohon();
  EXPECT_EQ(fronta->stavProTest(), std::make_pair(0, false));
  EXPECT_TRUE(ulohyKopie().empty());
  EXPECT_EQ(radkuLogu("čištění zvuku: chybí deep-filter, zůstává rychlá verze"), 1);
}

TEST_F(FrontaCisteni, SelhaneVideoDostaneZnackuABezDokonceni) {
  pust();
  std::vector<std::pair<fs::path, std::string>> znacky;
  CisteniFronta::ZvukFilmu zvuk;
  zvuk.oznacCisteni = [&](const fs::path& f, std::string_view h) { znacky.emplace_back(f, std::string(h)); };
  spust(std::move(zvuk));
  uloha = [](const Polozka&, CisteniZvuku::Hlidac&) { throw CisteniZvuku::Chyba("video nemá zvuk"); };
  fronta->zarad(Polozka::video("/v/film.mov"), true);
  fronta->stavProTest();
  EXPECT_EQ(znacky, (std::vector<std::pair<fs::path, std::string>>{{"/v/film.mov", "chyba"}}));
  EXPECT_TRUE(hotove.empty());
  EXPECT_EQ(radkuLogu("video film.mov: čištění zvuku selhalo: video nemá zvuk; zůstává vyrovnaný zvuk"), 1);
}

}  // namespace
}  // namespace tyrka
