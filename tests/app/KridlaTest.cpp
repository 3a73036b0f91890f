// The core's wings without a display or sound server: the launch table's order and where it ends, the stop
// road of a meeting through the recording wing's neighbours, the shutdown of the wings' owners of threads under
// one deadline, and the update wing's recorded entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "FalesneCasovace.h"
#include "app/KridloAktualizace.h"
#include "app/KridloKnihovny.h"
#include "app/KridloNahravani.h"
#include "app/KridloUctu.h"
#include "app/KrokySpusteni.h"
#include "app/RizeniNahravani.h"
#include "app/ZastaveniPrace.h"
#include "base/Nastaveni.h"
#include "cleaning/CisteniFronta.h"
#include "library/KnihovnaData.h"
#include "platform/sys/Log.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/sys/Vlakna.h"
#include "recorder/Nahravac.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using Rezim = RezimNahravani;

// Collects log lines while it lives. The sink captures this, so the destructor removes it before
// the collected lines go. The tests declare it ahead of the objects that log, so it is destroyed
// after them and also hears what they write while ending.
class ZachytLoguKridel {
 public:
  ZachytLoguKridel() {
    sys::nastavLogSink([this](std::string_view radek) {
      // Lines may arrive from worker threads while the test reads, hence the lock. The view is
      // copied into a string, since nothing promises that its text outlives the call.
      std::lock_guard z(zamek_);
      radky_.emplace_back(radek);
    });
  }
  ~ZachytLoguKridel() { sys::nastavLogSink({}); }
  // Looks for the text anywhere within a line, so whatever the log puts around a message does not
  // matter.
  bool obsahuje(const std::string& text) {
    std::lock_guard z(zamek_);
    return std::any_of(radky_.begin(), radky_.end(), [&](const auto& r) { return r.find(text) != std::string::npos; });
  }
  // Returns a copy made under the lock; a reference would let the caller read while another thread
  // appends.
  std::vector<std::string> radky() {
    std::lock_guard z(zamek_);
    return radky_;
  }

 private:
  std::mutex zamek_;
  std::vector<std::string> radky_;
};

// ---- the launch table ----------------------------------------------------------------------------------

// The steps' numbers and names as the log and the traces know them.
const std::vector<std::string> kNazvyKroku{
    "přejmenování", "soukromeNahravani", "nabídka přihlášení", "průvodce", "test zaseknutí",
    "samotest po spuštění", "hlavní menu", "hlídání videa", "pohled lišty", "hlídání myši", "hlavní tlačítka",
    "malá tlačítka a indikátor", "diktovací klávesa", "organizace", "dohánění odesílání",
    "brány a živé sledování", "pozorovatelé účtu", "stav účtu", "předání odesílání", "dohánění čištění",
    "aktualizace", "přerušené nahrávky", "úklid", "diktovací motor", "okno lišty", "--test-pauza-ui",
    "události nahrávače", "akce hlavních tlačítek", "nabídka schůzky", "spuštění při přihlášení",
    "hlídač aktualizací", "sbalení a přichycení", "hlídání mikrofonu", "změna zdroje videa"};

// Runs the real launch table with actions that only note their names. Step announcements and work
// go into the one list deni, so a test can see which work belongs to which step, not just that
// both happened.
struct SpusteniTabulkou {
  std::vector<std::string> deni;  // "krok N" before each step, then the work each step did
  // What the rename and self-test actions answer. True from either one ends the launch at that
  // step.
  bool prejmenovat = false;
  bool samotest = false;

  // The lambdas write through this, so the returned actions must not outlive the object. Here
  // spust() uses them up within one call.
  AkceSpusteni akce() {
    AkceSpusteni a;
    const auto zaznam = [this](std::string co) { return [this, co] { deni.push_back(co); }; };
    // This action and samotest return a bool where the others return nothing; through that answer
    // a step can stop the table.
    a.prejmenuj = [this] {
      deni.push_back("prejmenuj");
      return prejmenovat;
    };
    a.soukromeNahravani = zaznam("soukrome");
    a.nabidkaPrihlaseni = zaznam("nabidka");
    a.pruvodce = zaznam("pruvodce");
    a.testZaseknuti = zaznam("zaseknuti");
    a.samotest = [this] {
      deni.push_back("samotest");
      return samotest;
    };
    a.hlavniMenu = zaznam("menu");
    a.hlidaniVidea = zaznam("video");
    a.hlidaniMysi = zaznam("mys");
    a.diktovaciKlavesa = zaznam("klavesa");
    a.organizace = zaznam("organizace");
    a.dohaneniOdesilani = zaznam("odesilani");
    a.pozorovateleUctu = zaznam("pozorovatele");
    a.stavUctu = zaznam("ucet");
    a.dohaneniCisteni = zaznam("cisteni");
    a.aktualizace = zaznam("aktualizace");
    a.preruseneNahravky = zaznam("prerusene");
    a.uklid = zaznam("uklid");
    a.diktovaciMotor = zaznam("motor");
    a.oknoListy = zaznam("lista");
    a.udalostiNahravace = zaznam("udalosti");
    a.spusteniPriPrihlaseni = zaznam("prihlaseni");
    a.hlidacAktualizaci = zaznam("hlidac");
    a.sbaleniAPrichyceni = zaznam("sbaleni");
    a.hlidaniMikrofonu = zaznam("mikrofon");
    return a;
  }
  // The callback receives a step's number and name before the step's work starts, which is what
  // puts "krok 7 hlavní menu" directly ahead of "menu" in deni. The returned PoKroku says how the
  // launch ended.
  PoKroku spust() {
    return probehni(krokySpusteni(akce()), [this](int cislo, std::string_view nazev) {
      deni.push_back("krok " + std::to_string(cislo) + " " + std::string(nazev));
    });
  }
  // Picks out the announcements by their prefix: rfind with position 0 can match only at the
  // start. A new action's noted name must therefore not begin with "krok ", or it would be counted
  // as a step.
  std::vector<std::string> kroky() const {
    std::vector<std::string> v;
    for (const auto& d : deni)
      if (d.rfind("krok ", 0) == 0) v.push_back(d);
    return v;
  }
};

TEST(KrokySpusteniTest, TabulkaBeziOdJedneDoTricatiCtyrVPoradiSPraciKazdehoKroku) {
  SpusteniTabulkou s;
  EXPECT_EQ(s.spust(), PoKroku::dal);
  std::vector<std::string> ocekavane;
  // Steps are numbered from 1 and the names are indexed from 0, so kNazvyKroku[0] becomes "krok 1
  // přejmenování". Adding a step in the middle shifts the numbers of the ones after it.
  for (std::size_t i = 0; i < kNazvyKroku.size(); ++i) ocekavane.push_back("krok " + std::to_string(i + 1) + " " + kNazvyKroku[i]);
  EXPECT_EQ(s.kroky(), ocekavane);
  // Each step's work runs right after its number, before the next one.
  const auto po = [&](const std::string& krok, const std::string& prace) {
    // True only when the work is the very next entry after the announcement. The check of k + 1
    // against the end keeps a step that is last in the list from being read past.
    const auto k = std::find(s.deni.begin(), s.deni.end(), krok);
    return k != s.deni.end() && k + 1 != s.deni.end() && *(k + 1) == prace;
  };
  // The pairs are taken from the beginning, middle and end of the table. Some steps, for example 9
  // and 34, have no action in akce() and leave nothing but their announcement.
  EXPECT_TRUE(po("krok 1 přejmenování", "prejmenuj"));
  EXPECT_TRUE(po("krok 6 samotest po spuštění", "samotest"));
  EXPECT_TRUE(po("krok 7 hlavní menu", "menu"));
  EXPECT_TRUE(po("krok 20 dohánění čištění", "cisteni"));
  EXPECT_TRUE(po("krok 25 okno lišty", "lista"));
  EXPECT_TRUE(po("krok 33 hlídání mikrofonu", "mikrofon"));
  // Step 34 notes no work, so its announcement itself is the last entry.
  EXPECT_EQ(s.deni.back(), "krok 34 změna zdroje videa");
}

TEST(KrokySpusteniTest, PrejmenovaniKonciPoPrvnimKrokuASamotestPoSestem) {
  struct Pripad {
    bool prejmenovat, samotest;
    PoKroku vysledek;
    std::size_t kroku;
    std::string posledni;
  };
  // In the second case both answers are true, and renaming wins because step 1 runs before step 6
  // is reached. The self-test case counts 6 steps, since the announcement of the step that ends
  // the launch is included.
  for (const auto& p : {Pripad{true, false, PoKroku::konec, 1, "prejmenuj"},
                        Pripad{true, true, PoKroku::konec, 1, "prejmenuj"},
                        Pripad{false, true, PoKroku::samotest, 6, "samotest"}}) {
    SCOPED_TRACE(p.posledni);
    SpusteniTabulkou s;
    s.prejmenovat = p.prejmenovat;
    s.samotest = p.samotest;
    EXPECT_EQ(s.spust(), p.vysledek);
    EXPECT_EQ(s.kroky().size(), p.kroku);
    // Nothing of a later step ran: the launch ends with the step's own work.
    EXPECT_EQ(s.deni.back(), p.posledni);
  }
}

// ---- the shutdown -------------------------------------------------------------------------------------------

struct VlastnikKridla : sys::VlastnikVlaken {
  std::string nazev;
  // The owners share these lists through pointers, so the order of calls between different owners
  // can be seen in one place.
  std::vector<std::string>* deni = nullptr;
  std::vector<Hodiny::time_point>* terminy = nullptr;
  // The answer pockej() gives. False plays an owner that did not end by the deadline, without the
  // test having to wait for real.
  bool zastavi = true;
  std::string nazevVlastnika() const override { return nazev; }
  void zastavPrijem() override { deni->push_back("prijem " + nazev); }
  void pozadejZastaveni() override { deni->push_back("zastav " + nazev); }
  // Returns at once and only records the deadline it was handed, so a test can compare what the
  // owners were given.
  bool pockej(Hodiny::time_point termin) override {
    deni->push_back("pockej " + nazev);
    terminy->push_back(termin);
    return zastavi;
  }
};

struct KonecKridel {
  // Order of declaration matters: the owners point to deni and terminy, and konec works with the
  // owners, so konec comes last and is destroyed first.
  std::vector<std::string> deni;
  std::vector<sys::VlastnikVlaken::Hodiny::time_point> terminy;
  // Sized once and not grown later. The tests change zastavi after pridej() and expect the
  // shutdown to notice, so konec has to work with these very elements, and a reallocation would
  // move them away.
  std::vector<VlastnikKridla> vlastnici = std::vector<VlastnikKridla>(3);
  // Both stay empty until their callback is called, so a test can tell a status of 0 from no call
  // at all. The tests expect one of them to be set, not both.
  std::optional<int> smycka, proces;
  // The callbacks capture this, so the structure must stay where it was built; a copy would still
  // write into the original.
  ZastaveniPrace konec{{
      .lhuta = 5000ms,
      .nazevUloh = "úlohy aplikace",
      .beziciUlohy = [] { return std::vector<std::string>{"odhlášení", "dohánění videí"}; },
      .ukonciSmycku = [this](int stav) { smycka = stav; },
      .ukonciProces = [this](int stav) { proces = stav; },
  }};
  // The owners are added as jobs, cleaning, waves. The tests expect the stop in the opposite
  // order, so changing this order changes their expected lists.
  KonecKridel() {
    const char* nazvy[] = {"úlohy aplikace", "čištění zvuku", "vlny"};
    for (int i = 0; i < 3; ++i) {
      vlastnici[i].nazev = nazvy[i];
      vlastnici[i].deni = &deni;
      vlastnici[i].terminy = &terminy;
      konec.pridej(vlastnici[i]);
    }
  }
};

TEST(ZastaveniPraceTest, VlastniciKonciVOpacnemPoradiPodJednouLhutouAPakSmycka) {
  ZachytLoguKridel log;
  KonecKridel k;
  k.konec.ukonci(3);
  // There are three rounds, not three owners stopped one by one: first nobody takes new work, then
  // all are asked to stop, and only then does the waiting begin. Thus the owners wind down side by
  // side within the one deadline.
  const std::vector<std::string> ocekavane{
      "prijem vlny", "prijem čištění zvuku", "prijem úlohy aplikace",
      "zastav vlny", "zastav čištění zvuku", "zastav úlohy aplikace",
      "pockej vlny", "pockej čištění zvuku", "pockej úlohy aplikace"};
  EXPECT_EQ(k.deni, ocekavane);
  // Guards terminy[0] below, which must exist before the deadlines are compared with it.
  ASSERT_EQ(k.terminy.size(), 3u);
  EXPECT_TRUE(std::all_of(k.terminy.begin(), k.terminy.end(), [&](auto t) { return t == k.terminy[0]; }))
      << "one deadline for all";
  EXPECT_EQ(k.smycka, 3);
  // A shutdown that finishes in time ends only the event loop; the callback that ends the process
  // must stay untouched.
  EXPECT_FALSE(k.proces);
  EXPECT_TRUE(log.obsahuje("ukončení: hotovo"));
}

TEST(ZastaveniPraceTest, CoSeNezastaviJeJmenovanoVLoguAProcesKonciHned) {
  struct Pripad {
    std::vector<bool> zastavi;  // úlohy, čištění, vlny
    std::string radek;
  };
  // The jobs owner is reported through the names of its running jobs instead of its own name. In
  // the first case the jobs ended, so "odhlášení" is not mentioned although beziciUlohy still
  // returns it; in the second they did not, and both jobs follow "čištění zvuku" in quotes.
  for (const auto& p : {
           Pripad{{true, false, true}, "ukončení: práce se nezastavila do 5000 ms ( čištění zvuku), program končí bez ní"},
           Pripad{{false, false, true},
                  "ukončení: práce se nezastavila do 5000 ms ( čištění zvuku „odhlášení“ „dohánění videí“), program končí bez ní"},
           Pripad{{true, true, false}, "ukončení: práce se nezastavila do 5000 ms ( vlny), program končí bez ní"},
       }) {
    SCOPED_TRACE(p.radek);
    ZachytLoguKridel log;
    KonecKridel k;
    // The answers are set after the owners were handed to konec but before ukonci(), which reads
    // them through pockej().
    for (int i = 0; i < 3; ++i) k.vlastnici[i].zastavi = p.zastavi[i];
    k.konec.ukonci(7);
    EXPECT_EQ(k.proces, 7);
    EXPECT_FALSE(k.smycka) << "the event loop does not end: the process does, without destroying the services";
    EXPECT_TRUE(log.obsahuje(p.radek));
    EXPECT_FALSE(log.obsahuje("ukončení: hotovo"));
    // Every owner was still waited for: one that hangs does not keep the others from their stop.
    EXPECT_EQ(std::count_if(k.deni.begin(), k.deni.end(), [](const auto& d) { return d.rfind("pockej", 0) == 0; }), 3);
  }
}

// The account wing's settings writer: the bar's frame it still holds when the shutdown starts is written within
// the shutdown (before the wing goes, the loop ends normally); a frame handed over after the start is refused,
// not written later when the wing goes.
TEST(KridloUctuTest, RamecListyDrzenyPriUkonceniJeZapsanVeLhuteAPozdejsiUzNe) {
  // The temporary home is declared first so that it is destroyed last, after the wing and its
  // jobs, which may still work with settings.
  test::DocasnyDomov domov;
  // The shared store is swapped out once the temporary home stands and again at the end, so that a
  // store used under one home does not carry over to the next test.
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
  ZachytLoguKridel log;
  // The wing keeps a plain pointer to these jobs, so they are declared before it and outlive it.
  sys::Vlakna ulohy("úlohy účtu");
  // Held by pointer so that the test can destroy the wing in the middle and look at the settings
  // afterwards.
  auto ucet = std::make_unique<KridloUctu>(KridloUctu::Zavislosti{.ulohy = &ulohy});
  std::optional<int> smycka, proces;
  ZastaveniPrace konec({
      .lhuta = 60000ms,
      .ukonciSmycku = [&](int stav) { smycka = stav; },
      .ukonciProces = [&](int stav) { proces = stav; },
  });
  ucet->pridejVlastniky(konec);
  // Two frames come right after one another and the later one has to win, whether or not the first
  // has been written by the time the shutdown begins.
  for (const char* r : {"{{1, 2}, {3, 4}}", "{{5, 6}, {7, 8}}"}) ucet->ulozRamecListy(r);
  konec.ukonci(0);
  EXPECT_EQ(smycka, 0);
  EXPECT_FALSE(proces);
  // Read while the wing still exists, so a write done only by its destructor would not pass.
  EXPECT_EQ(ramecOkna(), "{{5, 6}, {7, 8}}") << "the frame held at the shutdown's start was not written in it";
  ucet->ulozRamecListy("{{9, 9}, {9, 9}}");
  // Destroying the wing is the last chance for the refused frame to be written. The value read
  // afterwards must still be the one from the shutdown.
  ucet.reset();
  EXPECT_EQ(ramecOkna(), "{{5, 6}, {7, 8}}");
  EXPECT_TRUE(log.obsahuje("nastavení: rámec lišty po začátku ukončení nezapsán"));
  sys::UlozisteNastaveni::nahradSdilene(nullptr);
}

// ---- the stop road of a meeting -------------------------------------------------------------------------

// The recorder as the control drives it; its stop raises the events the real recorder raises on the main
// thread: the meeting movie is finished, and the folder is asked to be cleaned.
struct NahravacKridla : NahravacRizeni {
  // Empty means idle. The folder follows it: slozka() gives kam only while a mode is set.
  std::optional<Rezim> rezim_;
  // The last part of this path is what the uploader and cleaning entries in deni end with, so the
  // expected texts in the test must change together with it.
  Cesta kam = "/nahravky/schuzky/2026-01-01_10-00-00";
  std::vector<std::string>* deni = nullptr;
  // Called from within zastav(). It may be left empty, in which case a stop raises no events.
  std::function<void()> udalostiPriZastaveni;
  std::optional<Rezim> rezim() const override { return rezim_; }
  bool pozastaveno() const override { return false; }
  bool maPauzuOd() const override { return false; }
  int delka() const override { return 600; }
  float spicka() const override { return 0.6f; }
  std::optional<Cesta> slozka() const override { return rezim_ ? std::optional<Cesta>(kam) : std::nullopt; }
  std::optional<Cesta> movSchuzky() const override { return std::nullopt; }
  std::vector<Cesta> samostatneCasti() const override { return {}; }
  uint32_t jenOkno() const override { return 0; }
  uint64_t nahravka() const override { return 1; }
  bool uklada() const override { return false; }
  void nastavJenOkno(uint32_t) override {}
  void spust(Rezim r) override { rezim_ = r; }
  // The mode is cleared before the events are raised, so whoever handles them already sees an idle
  // recorder, and slozka() is empty by then. The folder is therefore returned from kam directly.
  std::optional<Cesta> zastav() override {
    deni->push_back("nahravac zastav");
    rezim_.reset();
    if (udalostiPriZastaveni) udalostiPriZastaveni();
    return kam;
  }
  void pozastav() override {}
  void pokracuj() override {}
};

TEST(KridloNahravaniTest, ZastaveniSchuzkyDojdeOdRizeniPresNahravacKOdesilaciACisteni) {
  std::vector<std::string> deni;
  // Background work is kept here instead of being run: the work itself and what follows it, which
  // receives the work's exception or null. The test decides when they run, so no thread is needed.
  std::vector<std::pair<std::function<void()>, std::function<void(std::exception_ptr)>>> naPozadi;
  NahravacKridla n;
  n.deni = &deni;
  // The neighbours note their calls in deni, and those that do not matter on this road do nothing.
  // Since zaradCisteni only records, no cleaning takes place and the test reports its end by hand
  // through poVycisteni().
  OkoliNahravani okoli({
      .naPozadi = [&](std::function<void()> prace,
                      std::function<void(std::exception_ptr)> potom) { naPozadi.emplace_back(std::move(prace), std::move(potom)); },
      .zobrazeni = [] { return nullptr; },
      .delka = [] { return 600; },
      .diktat = [] { return false; },
      .poPauze = [] {},
      .upozorneni = [&](const std::string& z, const std::string&) { deni.push_back("upozorneni " + z); },
      .ukazVKnihovne = [](const OkoliRizeni::Cesta&) {},
      .spustZive = [](const OkoliRizeni::Cesta&, const std::optional<std::string>&, const std::string&) { return false; },
      .zastavZive = [&] { deni.push_back("zive stop"); },
      .pripravZvukVidea = [](const OkoliRizeni::Cesta&) {},
      .odesliMov =
          [&](const ZaznamNahravky& m) { deni.push_back("odesilac mov " + m.cesta.filename().string()); },
      .dohonOdesilani = [&] { deni.push_back("odesilac dohon"); },
      .zaradCisteni =
          [&](const ZaznamNahravky& n, bool) { deni.push_back("cisteni zarad " + n.cesta.filename().string()); },
      .sdilej = {},
      .nahrajCast = {},
      .odesliNahravku = [&](const ZaznamNahravky& n) { deni.push_back("odesilac " + n.cesta.filename().string()); },
  });
  test::FalesneCasovace hodiny;
  PanelZprav panel;
  // The control works with the four objects passed in, so all of them are declared before it.
  RizeniNahravani rizeni(n, okoli, hodiny, panel);
  // The recording wing hands the recorder's events to the movie's upload and, through the control, to the
  // cleaning queue.
  n.udalostiPriZastaveni = [&] {
    // The movie goes straight to the surroundings, the cleaning request through the control. The
    // two paths meet in deni, where their order is checked.
    okoli.movHotov(ZaznamNahravky{.cesta = n.kam, .druh = DruhNahravky::schuzka, .id = {}, .org = std::nullopt});
    rizeni.cisteniOdNahravace(ZaznamNahravky{.cesta = n.kam, .druh = DruhNahravky::schuzka, .id = {}, .org = std::nullopt},
                              false);
  };
  // The mode is set on the recorder directly, as if a meeting were already running. Choosing the
  // same mode in prepni() then means stop, not start.
  n.rezim_ = Rezim::schuzka;

  rizeni.prepni(Rezim::schuzka, 0);
  // The stop runs on the start/stop queue, not in the click.
  EXPECT_TRUE(std::find(deni.begin(), deni.end(), "nahravac zastav") == deni.end());
  // Exactly one job must be waiting; front() on an empty vector would be undefined.
  ASSERT_EQ(naPozadi.size(), 1u);
  // The pair is moved out of the vector before it runs. If the work queued another job, the vector
  // could reallocate, and a function still stored in it would be destroyed while running.
  auto [prace, potom] = std::move(naPozadi.front());
  prace();
  // Null stands for work that ended without an exception.
  potom(nullptr);

  // The live part stops before the recorder does. The movie and the cleaning come from the
  // recorder's events, and the whole recording is handed to the uploader after them.
  const std::vector<std::string> cesta{"zive stop", "nahravac zastav", "odesilac mov 2026-01-01_10-00-00",
                                       "cisteni zarad 2026-01-01_10-00-00", "odesilac 2026-01-01_10-00-00"};
  auto it = deni.begin();
  for (const auto& krok : cesta) {
    // The search goes on from the previous hit, so other entries may lie between the steps but
    // none of the steps may come earlier. As the five texts differ, it does not matter that the
    // hit itself is searched again.
    it = std::find(it, deni.end(), krok);
    ASSERT_NE(it, deni.end()) << "missing or out of order: " << krok;
  }
  // The queue's hand-off after a cleaned item hands that recording to the uploader again; nothing on this
  // road starts the catch-up over the recordings root.
  const auto odeslani = std::count(deni.begin(), deni.end(), "odesilac 2026-01-01_10-00-00");
  // Compared with the count taken before the call, so the check does not depend on how many times
  // the recording was handed over during the stop.
  okoli.poVycisteni(ZaznamNahravky{.cesta = n.kam, .druh = DruhNahravky::schuzka, .id = {}, .org = std::nullopt});
  EXPECT_EQ(std::count(deni.begin(), deni.end(), "odesilac 2026-01-01_10-00-00"), odeslani + 1);
  EXPECT_EQ(std::count(deni.begin(), deni.end(), "odesilac dohon"), 0);
  // The switch is over once the continuation has run, so the control can take another start or
  // stop.
  EXPECT_FALSE(rizeni.prepina());
}

// The recording wing itself over fake neighbours (fake clock, no screen, no dictation): idle, a quit refuses a
// new start, the save-first road runs its continuation at once with nothing recorded, and its owners of threads
// all stop under the deadline after the core's jobs.
TEST(KridloNahravaniTest, KridloBezNahravkyOdmitneStartPriKonciAJehoVlastniciSkonci) {
  test::DocasnyDomov domov;
  // The jobs, the clock and konci stand outside the inner block because the wing refers to them;
  // the block ends the wing while they still exist.
  sys::Vlakna ulohy{"test kridla"};
  test::FalesneCasovace hodiny;
  bool konci = false;
  {
    // The transcriber and the display are null and the dictation callbacks answer idle. The konci
    // callback reads the variable at the time of the call, so setting it to true below reaches the
    // wing that already exists.
    KridloNahravani k({
        .ulohy = &ulohy,
        .casovace = &hodiny,
        .zobrazeni = [] { return static_cast<Zobrazeni*>(nullptr); },
        .prepisovac = nullptr,
        .diktatBezi = std::make_shared<std::atomic<bool>>(false),
        .diktuje = [] { return false; },
        .prepisuje = [] { return false; },
        .urovenDiktatu = [] { return 0.0f; },
        .cisteni = {},
        .ukazVKnihovne = [](const KridloNahravani::Cesta&) {},
        .uklidBezi = [](bool) {},
        .uklidHlaska = [](const std::string&) {},
        .konci = [&] { return konci; },
    });
    EXPECT_FALSE(k.stavListy().nahrava);
    EXPECT_FALSE(k.zaneprazdneno());

    konci = true;
    k.prepni(Rezim::schuzka, 0);
    // Looked at right after the call, without moving the fake clock: the start is refused at once,
    // not begun and then cancelled.
    EXPECT_FALSE(k.rizeni().prepina()) << "no start once the program quits";
    EXPECT_FALSE(k.nahravac().rezim());

    bool ulozeno = false;
    // The continuation has to run inside this call. The fake clock is not moved, so a continuation
    // put off until the 120 s limit would leave ulozeno false.
    k.ulozPredKoncem(120s, [&] { ulozeno = true; });
    EXPECT_TRUE(ulozeno) << "nothing to save: the shutdown goes on at once";

    std::optional<int> smycka, proces;
    ZastaveniPrace konec({
        .lhuta = 5000ms,
        .nazevUloh = "úlohy aplikace",
        .beziciUlohy = [&] { return ulohy.bezici(); },
        .ukonciSmycku = [&](int stav) { smycka = stav; },
        .ukonciProces = [&](int stav) { proces = stav; },
    });
    // Wraps the jobs as an owner with the name given in nazevUloh. It is added before the wing's
    // own owners, and as ZastaveniPrace goes through its owners backwards, the jobs are asked to
    // stop after them and can still serve them until then.
    konec.pridej(std::make_shared<sys::VlastnikZFunkci>(sys::VlastnikZFunkci::Kroky{
        .nazev = "úlohy aplikace",
        .zastavPrijem = [&] { ulohy.zastavPrijem(); },
        .pozadejZastaveni = [&] { ulohy.pozadejZastaveni(); },
        .pockej = [&](sys::VlastnikVlaken::Hodiny::time_point t) { return ulohy.pockej(t); },
    }));
    k.pridejVlastniky(konec);
    // Runs inside the block, so the owners the wing has added are still alive while they are being
    // stopped.
    konec.ukonci(0);
    EXPECT_EQ(smycka, 0);
    EXPECT_FALSE(proces);
  }
}

// ---- the library wing --------------------------------------------------------------------------------------

TEST(KridloKnihovnyTest, SkenKnihovnyKonciSPraciProgramu) {
  ZachytLoguKridel log;
  test::DocasnyDomov domov;
  sys::Vlakna ulohy{"test kridla"};
  // Declared before the wing, which gets a pointer to it, so the queue outlives the wing.
  CisteniFronta cisteni;
  KridloKnihovny k({
      .ulohy = &ulohy,
      .zobrazeni = [] { return static_cast<Zobrazeni*>(nullptr); },
      .cisteni = &cisteni,
  });
  std::optional<int> smycka, proces;
  // A real scan thread takes part here, so the deadline is real time, and 30 s leaves room for a
  // slow machine. If it ran out, proces would be set instead of smycka.
  ZastaveniPrace konec({
      .lhuta = 30000ms,
      .ukonciSmycku = [&](int stav) { smycka = stav; },
      .ukonciProces = [&](int stav) { proces = stav; },
  });
  k.pridejVlastniky(konec);
  KnihovnaData& data = k.hlavniStav().knihovnaJako<KnihovnaData>();
  // True means that a scan was started. Without it the shutdown would have no scan to stop and the
  // last check would prove little, so the test ends here if it fails.
  ASSERT_TRUE(data.nactiNaPozadi()) << "the scan thread runs";
  konec.ukonci(0);
  EXPECT_EQ(smycka, 0) << "every owner ended";
  EXPECT_FALSE(proces);
  EXPECT_FALSE(data.nactiNaPozadi()) << "the shutdown reached the library's scan: no scan starts after it";
}

// ---- the update wing ----------------------------------------------------------------------------------------

TEST(KridloAktualizaceTest, BezSluzbyJdouVstupyNaZaznamenaneSousedy) {
  ZachytLoguKridel log;
  std::vector<std::string> volani;
  test::FalesneCasovace hodiny;
  // With zapnuto false the neighbours are the default ones that pass the name of the called entry
  // to the given function. The texts compared below are those names.
  KridloAktualizace a({
      .casovace = &hodiny,
      .argumenty = {"tyrka"},
      .muzeTed = [] { return true; },
      .ukonci = [] {},
      .zapnuto = false,
      .sousede = Sousede::vychozi([&](std::string_view v) { volani.emplace_back(v); }),
  });
  // With recorded neighbours the rename is tried, which leaves its entry in volani, and the answer
  // is false.
  EXPECT_FALSE(a.prejmenuj());
  a.spust();
  a.poZobrazeniListy();
  a.nainstalujHlidace();
  std::optional<std::string> odpoved;
  a.zkontrolujTed([&](const std::string& veta) { odpoved = veta; });
  // Five calls leave four entries: poZobrazeniListy() reaches no recorded neighbour in this setup.
  // The order is that of the calls above.
  const std::vector<std::string> ocekavane{"Prejmenovani.zkus", "Aktualizace.spust", "HlidacAktualizaci.nainstaluj",
                                           "Aktualizace.zkontrolujTed"};
  EXPECT_EQ(volani, ocekavane);
}

}  // namespace
}  // namespace tyrka
