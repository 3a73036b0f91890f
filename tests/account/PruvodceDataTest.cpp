// The onboarding wizard's model on fake permission probes and a moved clock: where it starts, the advance after
// a grant, the dictation capture, resumption from a stored step and the restart.

#include "account/PruvodceData.h"

#include "base/AktivniOrg.h"
#include "base/Nastaveni.h"
#include "platform/sys/Proces.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <gtest/gtest.h>

#include <map>

#include "support/DocasnyDomov.h"
#include "support/QtJadroTestu.h"

namespace tyrka {
namespace {

using namespace std::chrono_literals;
using K = PruvodceKrok;
using ms = std::chrono::milliseconds;

// Probes that answer at once with what the test granted.
class FalesnaOpravneni final : public Opravneni {
 public:
  void zjisti(std::function<void(StavOpravneni)> hotovo) override {
    ++dotazu;
    hotovo(stav);
  }
  void pozadejMikrofon() override { ++zadostiMikrofon; }
  void pozadejZpristupneni(std::function<void(bool)> hotovo) override {
    ++zadostiZpristupneni;
    hotovoZpristupneni = std::move(hotovo);
  }
  StavOpravneni stav;
  std::function<void(bool)> hotovoZpristupneni;
  int dotazu = 0;
  int zadostiMikrofon = 0;
  int zadostiZpristupneni = 0;
};

// Timers on a clock the test moves.
class Hodiny {
 public:
  void pozdeji(ms za, std::function<void()> prace) { ukoly_.insert({ted_ + za, {0, std::move(prace)}}); }
  std::function<void()> opakuj(ms kazdych, std::function<void()> prace) {
    const int id = ++dalsi_;
    opakovane_[id] = {kazdych, ted_ + kazdych, std::move(prace)};
    return [this, id] { opakovane_.erase(id); };
  }
  // Moves the clock, running what falls due in order.
  void posun(ms o) {
    const ms cil = ted_ + o;
    for (;;) {
      ms nejdriv = cil + 1ms;
      int opak = 0;
      if (!ukoly_.empty()) nejdriv = ukoly_.begin()->first;
      for (auto& [id, o2] : opakovane_)
        if (o2.dalsi < nejdriv) {
          nejdriv = o2.dalsi;
          opak = id;
        }
      if (nejdriv > cil) break;
      ted_ = nejdriv;
      if (opak) {
        auto prace = opakovane_[opak].prace;
        opakovane_[opak].dalsi += opakovane_[opak].kazdych;
        prace();
      } else {
        auto prace = std::move(ukoly_.begin()->second.second);
        ukoly_.erase(ukoly_.begin());
        prace();
      }
    }
    ted_ = cil;
  }
  std::size_t opakovanych() const { return opakovane_.size(); }

 private:
  struct Opak {
    ms kazdych;
    ms dalsi;
    std::function<void()> prace;
  };
  ms ted_{0};
  int dalsi_ = 0;
  std::multimap<ms, std::pair<int, std::function<void()>>> ukoly_;
  std::map<int, Opak> opakovane_;
};

class PruvodceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }
  void TearDown() override {
    data.reset();
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }
  void vytvor() {
    PruvodceData::Zavislosti z;
    z.opravneni = &opravneni;
    z.pozdeji = [this](ms za, std::function<void()> p) { hodiny.pozdeji(za, std::move(p)); };
    z.opakuj = [this](ms k, std::function<void()> p) { return hodiny.opakuj(k, std::move(p)); };
    z.sbernice = &sbernice;
    z.nactiOrganizace = [this] { ++nacteniOrg; };
    z.nahled = nahled;
    z.restartuj = [this] {
      ++restartu;
      // The step is stored before the launcher runs.
      ulozenyKrok = pruvodcePokracovat();
      return restartOk;
    };
    z.zavri = [this] { ++zavreno; };
    data = std::make_unique<PruvodceData>(std::move(z));
  }

  test::DocasnyDomov domov;
  FalesnaOpravneni opravneni;
  Hodiny hodiny;
  std::optional<std::map<K, bool>> nahled;
  sys::Sbernice sbernice;
  std::unique_ptr<PruvodceData> data;
  int nacteniOrg = 0;
  int restartu = 0;
  int zavreno = 0;
  bool restartOk = true;
  std::optional<std::int64_t> ulozenyKrok;
};

TEST_F(PruvodceDataTest, ZacinaPrvnimChybejicimOpravnenim) {
  struct Pripad {
    StavOpravneni stav;
    K zacatek;
  };
  for (const Pripad& p : {Pripad{{false, false, false}, K::mikrofon}, Pripad{{true, false, false}, K::zpristupneni},
                          Pripad{{true, true, false}, K::obrazovka}, Pripad{{true, true, true}, K::klavesa}}) {
    opravneni.stav = p.stav;
    vytvor();
    data->spust(std::nullopt);
    EXPECT_EQ(data->krok(), p.zacatek);
    EXPECT_EQ(data->zachytavaDiktat(), p.zacatek == K::klavesa);
  }
  EXPECT_TRUE(pruvodceUkazan());
  EXPECT_GT(nacteniOrg, 0);
  // A step given is used as it is, even a granted permission's.
  data->spust(K::mikrofon);
  EXPECT_EQ(data->krok(), K::mikrofon);
  EXPECT_TRUE(data->splneno(K::mikrofon));
  EXPECT_FALSE(data->splneno(K::klavesa));
}

TEST_F(PruvodceDataTest, ObnoveniZUlozenehoKroku) {
  opravneni.stav = {true, false, false};
  vytvor();
  for (auto [ulozeno, krok] : {std::pair<std::int64_t, K>{3, K::klavesa}, {0, K::mikrofon}, {6, K::hotovo},
                               {9, K::zpristupneni}, {-1, K::zpristupneni}}) {
    data->spustOd(ulozeno);
    EXPECT_EQ(data->krok(), krok) << ulozeno;
  }
}

TEST_F(PruvodceDataTest, PovoleniBehemKrokuPosuneJednouPo07s) {
  vytvor();
  data->spust(std::nullopt);
  ASSERT_EQ(data->krok(), K::mikrofon);
  hodiny.posun(3s);
  EXPECT_EQ(data->krok(), K::mikrofon);
  opravneni.stav.mikrofon = true;
  hodiny.posun(1000ms);  // the poll notices
  EXPECT_EQ(data->krok(), K::mikrofon);
  EXPECT_TRUE(data->mikrofon());
  hodiny.posun(699ms);
  EXPECT_EQ(data->krok(), K::mikrofon);
  hodiny.posun(1ms);
  EXPECT_EQ(data->krok(), K::zpristupneni);
  // Exactly once: later polls see the grant as old.
  hodiny.posun(10s);
  EXPECT_EQ(data->krok(), K::zpristupneni);
}

TEST_F(PruvodceDataTest, DalsiBehemCekaniNicNepreskoci) {
  vytvor();
  data->spust(std::nullopt);
  opravneni.stav.mikrofon = true;
  hodiny.posun(1000ms);
  hodiny.posun(300ms);
  data->dalsi();  // the user is quicker than the delayed advance
  EXPECT_EQ(data->krok(), K::zpristupneni);
  hodiny.posun(2s);
  EXPECT_EQ(data->krok(), K::zpristupneni);
}

TEST_F(PruvodceDataTest, PovoleneUzPredtimNikdyNeposune) {
  opravneni.stav = {true, false, false};
  vytvor();
  data->spust(K::mikrofon);
  hodiny.posun(10s);
  EXPECT_EQ(data->krok(), K::mikrofon);
  // Steps after the screen never move by themselves either.
  data->spust(K::klavesa);
  opravneni.stav = {true, true, true};
  hodiny.posun(10s);
  EXPECT_EQ(data->krok(), K::klavesa);
}

TEST_F(PruvodceDataTest, ZachytavaniDiktatuJenNaKlavese) {
  opravneni.stav = {true, true, true};
  vytvor();
  data->spust(std::nullopt);
  ASSERT_EQ(data->krok(), K::klavesa);
  EXPECT_TRUE(data->zachytavaDiktat());
  // The flag is the wizard's own: another one, not started, captures nothing.
  EXPECT_FALSE(PruvodceData().zachytavaDiktat());
  sbernice.posli(std::string(PruvodceData::diktatHotov), "Ahoj světe");
  ASSERT_TRUE(test::zpracujDokud([&] { return data->diktat().has_value(); }));
  EXPECT_EQ(*data->diktat(), "Ahoj světe");
  data->dalsi();
  EXPECT_FALSE(data->zachytavaDiktat());
  EXPECT_FALSE(data->diktat());
  data->zpet();
  EXPECT_TRUE(data->zachytavaDiktat());
  sbernice.posli(std::string(PruvodceData::diktatHotov), 42);
  sbernice.posli(std::string(PruvodceData::diktatHotov), "x");
  ASSERT_TRUE(test::zpracujDokud([&] { return data->diktat() == std::optional<std::string>("x"); }));
  data->zastav();
  EXPECT_FALSE(data->zachytavaDiktat());
  EXPECT_EQ(hodiny.opakovanych(), 0u);
}

TEST_F(PruvodceDataTest, DruheSpusteniNepridaPozorovateleANahradiPoll) {
  opravneni.stav = {true, true, true};
  vytvor();
  data->spust(std::nullopt);
  data->spust(std::nullopt);
  EXPECT_EQ(hodiny.opakovanych(), 1u);
  int zmen = 0;
  QObject::connect(data.get(), &PruvodceData::zmeneno, [&] { ++zmen; });
  sbernice.posli(std::string(PruvodceData::diktatHotov), "jednou");
  ASSERT_TRUE(test::zpracujDokud([&] { return data->diktat().has_value(); }));
  test::zpracujPo(50ms);
  EXPECT_EQ(zmen, 1);
}

TEST_F(PruvodceDataTest, NahledBezPollu) {
  nahled = std::map<K, bool>{{K::mikrofon, true}, {K::obrazovka, true}};
  vytvor();
  data->spust(std::nullopt);
  EXPECT_EQ(data->krok(), K::zpristupneni);
  EXPECT_TRUE(data->obrazovka());
  EXPECT_EQ(hodiny.opakovanych(), 0u);
  EXPECT_EQ(opravneni.dotazu, 0);
}

TEST_F(PruvodceDataTest, KrajeZpetDalsiAPozadavky) {
  vytvor();
  data->spust(K::mikrofon);
  data->zpet();
  EXPECT_EQ(data->krok(), K::mikrofon);
  data->povolMikrofon();
  EXPECT_EQ(opravneni.zadostiMikrofon, 1);
  data->povolZpristupneni();
  EXPECT_EQ(opravneni.zadostiZpristupneni, 1);
  // The screen: after 2 s the restart is offered while it still cannot be read.
  data->spust(K::obrazovka);
  data->povolObrazovku();
  hodiny.posun(1999ms);
  EXPECT_FALSE(data->obrazovkaRestart());
  hodiny.posun(1ms);
  EXPECT_TRUE(data->obrazovkaRestart());
  data->spust(K::hotovo);
  data->dalsi();
  EXPECT_EQ(zavreno, 1);
  EXPECT_EQ(data->krok(), K::hotovo);
}

// Another organisation chosen while the wizard runs reloads the chooser, so the connector step shows the chosen
// organisation's address; once the wizard stopped, a choice elsewhere is none of its business.
TEST_F(PruvodceDataTest, VolbaOrganizaceNactePrave) {
  vytvor();
  data->spust(K::organizace);
  const int poSpusteni = nacteniOrg;
  sbernice.posli(std::string(AktivniOrg::zmena));
  ASSERT_TRUE(test::zpracujDokud([&] { return nacteniOrg == poSpusteni + 1; }));
  data->zastav();
  sbernice.posli(std::string(AktivniOrg::zmena));
  sbernice.posli(std::string(PruvodceData::diktatHotov), "konec");  // delivered after the choice
  ASSERT_TRUE(test::zpracujDokud([&] { return data->diktat().has_value() || nacteniOrg > poSpusteni + 1; }, 2s));
  EXPECT_EQ(nacteniOrg, poSpusteni + 1);
}

// The desktop refusing the accessibility request is said on the page, not only in the log; a granted request,
// an answer that comes after the user moved on, or the next step leave the page without it.
TEST_F(PruvodceDataTest, OdmitnuteZpristupneniRekneProc) {
  vytvor();
  data->spust(K::zpristupneni);
  data->povolZpristupneni();
  opravneni.hotovoZpristupneni(true);
  EXPECT_FALSE(data->hlaska());

  data->povolZpristupneni();
  opravneni.hotovoZpristupneni(false);
  ASSERT_TRUE(data->hlaska());
  EXPECT_NE(data->hlaska()->find("at-spi2-core"), std::string::npos) << *data->hlaska();
  // Asked again: the old reason goes while the new request runs.
  data->povolZpristupneni();
  EXPECT_FALSE(data->hlaska());
  opravneni.hotovoZpristupneni(false);
  EXPECT_TRUE(data->hlaska());
  data->dalsi();
  EXPECT_FALSE(data->hlaska());

  data->spust(K::zpristupneni);
  data->povolZpristupneni();
  data->dalsi();
  opravneni.hotovoZpristupneni(false);
  EXPECT_FALSE(data->hlaska()) << "an answer for a page no longer shown";
}

// What the connector page says when the browser helper did not take the address.
TEST(PruvodceDataProhlizec, ProcSeNeotevrelo) {
  struct Pripad {
    sys::VysledekProcesu v;
    std::optional<std::string> obsahuje;  // nothing: no message
  };
  const auto vysledek = [](int kod, int signal = 0, bool vyprselo = false, bool zruseno = false) {
    sys::VysledekProcesu v;
    v.kod = kod;
    v.signal = signal;
    v.vyprselo = vyprselo;
    v.zruseno = zruseno;
    return v;
  };
  for (const Pripad& p : {Pripad{vysledek(0), std::nullopt}, Pripad{vysledek(-1, 15, false, true), std::nullopt},
                          Pripad{vysledek(-1, 9, true), "neodpověděl"}, Pripad{vysledek(-1), "xdg-utils"},
                          Pripad{vysledek(3), "prohlížeč"}, Pripad{vysledek(4), "spustit"},
                          Pripad{vysledek(-1, 11), "signál 11"}, Pripad{vysledek(7), "kódem 7"}}) {
    const auto text = PruvodceData::procSeNeotevrelo(p.v);
    ASSERT_EQ(text.has_value(), p.obsahuje.has_value()) << p.v.kod << " " << text.value_or("");
    if (text) {
      EXPECT_NE(text->find(*p.obsahuje), std::string::npos) << *text;
    }
  }
}

TEST_F(PruvodceDataTest, RestartUloziKrokAZavolaSpoustec) {
  vytvor();
  data->spust(K::obrazovka);
  data->restartuj();
  EXPECT_EQ(restartu, 1);
  EXPECT_EQ(ulozenyKrok, 2);
  EXPECT_EQ(pruvodcePokracovat(), 2);
  // A refused restart leaves nothing to resume.
  nastavPruvodcePokracovat(std::nullopt);
  restartOk = false;
  data->restartuj();
  EXPECT_EQ(restartu, 2);
  EXPECT_EQ(ulozenyKrok, 2);
  EXPECT_FALSE(pruvodcePokracovat());
}

}  // namespace
}  // namespace tyrka
