// The updater's schedule and sentences on a fake clock, with the service, the download and the swap helper
// replaced by stand-ins: what is checked when, what the user is told, when the program quits to install.

#include "update/Aktualizace.h"

#include <gtest/gtest.h>

#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/LogZachyt.h"

#include <deque>
#include <map>
#include <mutex>

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// Timers, the main-thread hop and the worker's results, all run by the test.
class Okoli {
 public:
  Okoli() {
    z.jednou = [this](ms za, Aktualizace::Prace p) { casovace.push_back({ted + za, ms(0), std::move(p)}); };
    z.opakovane = [this](ms k, Aktualizace::Prace p) { casovace.push_back({ted + k, k, std::move(p)}); };
    z.priProbuzeni = [this](Aktualizace::Prace p) { probuzeni = std::move(p); };
    z.naHlavnim = [this](Aktualizace::Prace p) {
      std::lock_guard l(m);
      fronta.push_back(std::move(p));
    };
    z.token = [this] { return token; };
    z.ted = [this] { return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(ted)); };
    z.vlastniVerze = 5;
    z.verzeNaSluzbe = [this](const std::string&, std::stop_token) {
      std::lock_guard l(m);
      ++dotazu;
      return verzeSluzby;
    };
    z.stahni = [this](const std::string& t, std::stop_token) {
      std::lock_guard l(m);
      ++stazeni;
      EXPECT_EQ(t, "tajny");
      return vysledek;
    };
    z.spustVymenu = [this](const std::filesystem::path& nova) -> std::function<void()> {
      std::lock_guard l(m);
      vymeny.push_back(nova);
      if (!pomocnikSeSpusti) return {};
      return [this] { ++zruseni; };
    };
    z.ukonci = [this] { ++ukonceni; };
  }

  // Waits for the worker's result and runs it, as the main thread would.
  void dokonci() {
    ASSERT_TRUE(test::pockejNa([this] {
      std::lock_guard l(m);
      return !fronta.empty();
    }));
    Aktualizace::Prace p;
    {
      std::lock_guard l(m);
      p = std::move(fronta.front());
      fronta.pop_front();
    }
    p();
  }
  // Moves the clock, running the timers that fall due (each result handed over before the next timer).
  void posun(Aktualizace& a, ms o) {
    const ms cil = ted + o;
    for (;;) {
      auto dalsi = casovace.end();
      for (auto it = casovace.begin(); it != casovace.end(); ++it)
        if (it->kdy <= cil && (dalsi == casovace.end() || it->kdy < dalsi->kdy)) dalsi = it;
      if (dalsi == casovace.end()) break;
      ted = dalsi->kdy;
      auto prace = dalsi->prace;
      if (dalsi->interval.count() > 0) dalsi->kdy += dalsi->interval;
      else casovace.erase(dalsi);
      prace();
      while (a.zaneprazdnena()) dokonci();
    }
    ted = cil;
  }
  int pocetStazeni() {
    std::lock_guard l(m);
    return stazeni;
  }
  int pocetDotazu() {
    std::lock_guard l(m);
    return dotazu;
  }
  int pocetVymen() {
    std::lock_guard l(m);
    return static_cast<int>(vymeny.size());
  }

  struct Casovac {
    ms kdy;
    ms interval;
    Aktualizace::Prace prace;
  };
  Aktualizace::Zavislosti z;
  ms ted{0};
  std::vector<Casovac> casovace;
  Aktualizace::Prace probuzeni;
  std::mutex m;
  std::deque<Aktualizace::Prace> fronta;
  std::optional<std::string> token = "tajny";
  std::optional<std::int64_t> verzeSluzby = 5;
  VysledekStazeni vysledek;
  bool pomocnikSeSpusti = true;
  int dotazu = 0, stazeni = 0, zruseni = 0, ukonceni = 0;
  std::vector<std::filesystem::path> vymeny;
};

TEST(Aktualizace, RozvrhKontrolPo120sKazdych1800sAPoProbuzeni) {
  Okoli o;
  Aktualizace a(o.z);
  a.spust();
  o.posun(a, 119s);
  EXPECT_EQ(o.pocetStazeni(), 0);
  o.posun(a, 1s);
  EXPECT_EQ(o.pocetStazeni(), 1);
  o.posun(a, 1679s);  // the 1800-s timer counts from spust()
  EXPECT_EQ(o.pocetStazeni(), 1);
  o.posun(a, 1s);
  EXPECT_EQ(o.pocetStazeni(), 2);
  o.posun(a, 1799s);
  EXPECT_EQ(o.pocetStazeni(), 2);
  o.posun(a, 1s);
  EXPECT_EQ(o.pocetStazeni(), 3);
  ASSERT_TRUE(o.probuzeni);
  o.probuzeni();
  o.posun(a, 59s);
  EXPECT_EQ(o.pocetStazeni(), 3);
  o.posun(a, 1s);
  EXPECT_EQ(o.pocetStazeni(), 4);
  EXPECT_FALSE(a.bezi());
}

TEST(Aktualizace, PodMinimemKontrolaKazdych300sAzDoPripravenehoBalicku) {
  Okoli o;
  o.vysledek.verzeSluzby = 7;
  o.vysledek.minimalni = 6;  // above our 5
  Aktualizace a(o.z);
  a.muzeTed = [] { return false; };  // recording: nothing installs yet
  a.spust();
  o.posun(a, 120s);
  EXPECT_EQ(a.minimalni(), 6);
  EXPECT_EQ(o.pocetStazeni(), 1);
  o.posun(a, 300s);  // ticks 1..14 after the start; the 10th (300 s) checks
  EXPECT_EQ(o.pocetStazeni(), 2);
  o.posun(a, 300s);
  EXPECT_EQ(o.pocetStazeni(), 3);
  // Ready now: the extra checks end, the ticks only try to install, which the gate refuses.
  o.vysledek.balicek = "/x/obsah/Uxo Týrka.app";
  o.posun(a, 300s);
  EXPECT_EQ(o.pocetStazeni(), 4);
  EXPECT_TRUE(a.pripravena());
  o.posun(a, 2400s);
  EXPECT_EQ(o.pocetStazeni(), 4);
  EXPECT_EQ(o.pocetVymen(), 0);
  // The first tick after the gate opens starts the swap and quits.
  a.muzeTed = [] { return true; };
  o.posun(a, 30s);
  EXPECT_EQ(o.pocetVymen(), 1);
  EXPECT_EQ(o.ukonceni, 1);
  EXPECT_EQ(o.vymeny.front(), "/x/obsah/Uxo Týrka.app");
}

TEST(Aktualizace, BezTokenuNicNeodejde) {
  Okoli o;
  o.token.reset();
  Aktualizace a(o.z);
  a.spust();
  o.posun(a, 4000s);
  EXPECT_EQ(o.pocetStazeni(), 0);
  std::vector<std::string> vety;
  a.zkontrolujTed([&](const std::string& v) { vety.push_back(v); });
  EXPECT_EQ(vety, std::vector<std::string>{"Nejsi přihlášený."});
  EXPECT_EQ(o.pocetDotazu(), 0);
}

TEST(Aktualizace, VetyKontrolyNaPozadani) {
  struct Pripad {
    const char* nazev;
    std::optional<std::int64_t> verzeSluzby;
    bool stazeno;
    bool muze;
    std::string veta;
    int stazeni, vymen, ukonceni;
    bool klic = true;
  };
  const std::string bezKlice =
      "Na serveru je verze 6, ale toto sestavení nemá klíč aktualizací, a tak ji nenainstaluje. Novou verzi ti dá správce.";
  const std::vector<Pripad> pripady = {
      {"bez odpovědi", std::nullopt, false, true, "Server neodpověděl, zkus to za chvíli.", 0, 0, 0},
      {"stejná verze", 5, false, true, "Máš nejnovější verzi (5).", 0, 0, 0},
      {"starší na službě", 4, false, true, "Máš nejnovější verzi (5).", 0, 0, 0},
      {"stažení selhalo", 6, false, true, "Novou verzi se nepovedlo stáhnout, zkus to za chvíli.", 1, 0, 0},
      {"staženo, klid", 6, true, true, "Instaluji novou verzi 6, týrka se za chvíli znovu spustí.", 1, 1, 1},
      {"staženo, nahrává se", 6, true, false, "Verze 6 je stažená, nainstaluje se po nahrávání.", 1, 0, 0},
      // A build without the update key: said as what it is, every time, and nothing is downloaded.
      {"bez klíče, novější", 6, false, true, bezKlice, 0, 0, 0, false},
      {"bez klíče, stejná", 5, false, true, "Máš nejnovější verzi (5).", 0, 0, 0, false},
      {"bez klíče, bez odpovědi", std::nullopt, false, true, "Server neodpověděl, zkus to za chvíli.", 0, 0, 0, false},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    Okoli o;
    o.verzeSluzby = p.verzeSluzby;
    if (p.stazeno) o.vysledek.balicek = "/x/obsah/Uxo Týrka.app";
    o.z.maKlic = [&] { return p.klic; };
    Aktualizace a(o.z);
    a.muzeTed = [&] { return p.muze; };
    std::vector<std::string> vety;
    for (int pokus = 0; pokus < (p.klic ? 1 : 2); ++pokus) {
      a.zkontrolujTed([&](const std::string& v) { vety.push_back(v); });
      EXPECT_TRUE(a.bezi());
      o.dokonci();
      if (p.vymen) o.dokonci();  // the swap helper's start
    }
    EXPECT_EQ(vety, std::vector<std::string>(p.klic ? 1 : 2, p.veta));
    EXPECT_FALSE(a.bezi());
    EXPECT_EQ(o.pocetStazeni(), p.stazeni);
    EXPECT_EQ(o.pocetVymen(), p.vymen);
    EXPECT_EQ(o.ukonceni, p.ukonceni);
  }
}

TEST(Aktualizace, BehemKontrolyAPoStazeniOdpovidaBezDalsihoDotazu) {
  Okoli o;
  o.vysledek.balicek = "/x/obsah/Uxo Týrka.app";
  Aktualizace a(o.z);
  bool nahrava = true;
  a.muzeTed = [&] { return !nahrava; };
  a.zkontroluj();
  std::vector<std::string> vety;
  a.zkontrolujTed([&](const std::string& v) { vety.push_back(v); });
  o.dokonci();
  EXPECT_TRUE(a.pripravena());
  a.zkontrolujTed([&](const std::string& v) { vety.push_back(v); });
  EXPECT_EQ(vety, (std::vector<std::string>{"Nová verze se už stahuje.", "Nová verze se nainstaluje, až dokončíš nahrávání."}));
  a.zkontroluj();
  EXPECT_EQ(o.pocetStazeni(), 1);
  EXPECT_EQ(o.pocetVymen(), 0);
}

TEST(Aktualizace, KdyzSeMezitimZacneNahravatPomocnikSeZrusi) {
  Okoli o;
  o.vysledek.balicek = "/x/obsah/Uxo Týrka.app";
  Aktualizace a(o.z);
  bool nahrava = false;
  a.muzeTed = [&] { return !nahrava; };
  a.zkontroluj();
  // The result makes it ready and starts the helper; a recording starts before the helper answers.
  o.dokonci();
  nahrava = true;
  o.dokonci();
  EXPECT_EQ(o.zruseni, 1);
  EXPECT_EQ(o.ukonceni, 0);
  nahrava = false;
  a.zkusVymenit();
  o.dokonci();
  EXPECT_EQ(o.ukonceni, 1);
  EXPECT_EQ(o.pocetVymen(), 2);
}

TEST(Aktualizace, PomocnikKterySeNespustiCekaDen) {
  test::DocasnyDomov domov;
  test::LogZachyt log;
  Okoli o;
  o.pomocnikSeSpusti = false;
  o.vysledek.balicek = domov / "obsah/Uxo Týrka.app";
  Aktualizace a(o.z);
  a.spust();
  o.posun(a, 120s);
  EXPECT_EQ(o.pocetVymen(), 1);
  EXPECT_EQ(o.ukonceni, 0);
  o.posun(a, std::chrono::hours(23));
  EXPECT_EQ(o.pocetVymen(), 1);
  const auto radky = log.radky();
  EXPECT_EQ(std::count(radky.begin(), radky.end(), "aktualizace odmítnuta: výměna se nepovedla"), 1);
  o.posun(a, std::chrono::hours(1) + 30s);
  EXPECT_EQ(o.pocetVymen(), 2);
}

}  // namespace
}  // namespace tyrka
