// A meeting's road from the stop through the cleaning to the service, with the pieces the recording wing joins:
// the control over a made-up recorder, the wing's neighbours (OkoliNahravani), the real cleaning queue with a
// stand-in cleaning, and the real uploader against the fake service. The recording travels as one value: the
// control hands the kept meeting to the queue and the uploader by value, the queue hands the cleaned one on,
// and the uploader sends that one meeting without listing the recordings root (its one seam for listing is
// counted).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "FalesneCasovace.h"
#include "app/KridloNahravani.h"
#include "app/RizeniNahravani.h"
#include "base/Cas.h"
#include "base/OrgNahravky.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/Hlidac.h"
#include "platform/media/InfoMedia.h"
#include "platform/sys/Vlakna.h"
#include "support/Cekani.h"
#include "support/DomovSeSluzbou.h"
#include "support/MediaFixtury.h"
#include "support/SluzbaNahravek.h"
#include "upload/Odesilac.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;
using Rezim = RezimNahravani;

std::string obsah(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The recorder as the control drives it: its stop asks for the meeting's cleaning with the value it made at the
// start, as the real recorder's zaradCisteni does through the wing.
struct NahravacSchuzky : NahravacRizeni {
  std::optional<Rezim> rezim_;
  ZaznamNahravky hodnota;
  std::function<void()> priZastaveni;
  std::optional<Rezim> rezim() const override { return rezim_; }
  bool pozastaveno() const override { return false; }
  bool maPauzuOd() const override { return false; }
  int delka() const override { return 600; }
  float spicka() const override { return 0.6f; }
  std::optional<Cesta> slozka() const override { return rezim_ ? std::optional<Cesta>(hodnota.cesta) : std::nullopt; }
  std::optional<Cesta> movSchuzky() const override { return std::nullopt; }
  std::vector<Cesta> samostatneCasti() const override { return {}; }
  uint32_t jenOkno() const override { return 0; }
  uint64_t nahravka() const override { return 1; }
  bool uklada() const override { return false; }
  void nastavJenOkno(uint32_t) override {}
  void spust(Rezim r) override { rezim_ = r; }
  std::optional<Cesta> zastav() override {
    rezim_.reset();
    if (priZastaveni) priZastaveni();
    return hodnota.cesta;
  }
  void pozastav() override {}
  void pokracuj() override {}
  std::optional<ZaznamNahravky> aktualni() const override { return hodnota; }
};

class PoVycisteni : public test::DomovSeSluzbou {
 protected:
  fs::path koren() const { return domov / "Movies/zrm-nahravky"; }

  // A finished meeting of 42 s whose 2 s mix still waits for its cleaning, filed for "org-startu".
  ZaznamNahravky schuzka() {
    const auto ted = std::chrono::system_clock::now();
    const fs::path slozka = koren() / "schuzky" / casovaZnacka(ted - 1min);
    fs::create_directories(slozka);
    std::ofstream(slozka / "metadata.json")
        << json{{"status", "completed"}, {"created_at", casIso(ted - 1min)}, {"duration_seconds", 42}}.dump();
    test::udelejTon(slozka, "smichano.m4a", {.delka_s = 2});
    OrgNahravky::zapamatuj(slozka, "org-startu");
    return ZaznamNahravky{slozka, DruhNahravky::schuzka, slozka.filename().string(), std::string("org-startu")};
  }

  // The main thread's queue: what the cleaning queue hands back runs when the test pumps it.
  void naHlavnim(std::function<void()> f) {
    std::lock_guard l(hlavniZamek_);
    hlavni_.push_back(std::move(f));
  }
  void pumpuj() {
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard l(hlavniZamek_);
        if (hlavni_.empty()) return;
        f = std::move(hlavni_.front());
        hlavni_.pop_front();
      }
      f();
    }
  }

  // The uploader as the wing makes it, with a transcription that tells which mix it heard (its length in whole
  // seconds) and an upload that waits until the meeting is cleaned; every listing of the root is counted.
  std::unique_ptr<Odesilac> odesilac() {
    Odesilac::Zavislosti z;
    z.sluzba = SluzbaTyrky::zeSouboru();
    z.prepisSoubor = [](const fs::path& zvuk) {
      const auto delka = media::delkaSouboru(zvuk);
      return "mix " + std::to_string(delka ? std::lround(*delka) : -1) + " s";
    };
    z.cisteni.maOdesilaniCekat = [](const fs::path&, const json& m) { return !m.contains("cisteni"); };
    z.vypisSchuzky = [this](const fs::path& k) {
      ++vypisu_;
      return Odesilac::slozkySchuzek(k);
    };
    return std::make_unique<Odesilac>(std::move(z));
  }

  // The cleaning queue with the setting on, the tool present, and a cleaning that writes a 3 s mix and the
  // cleaning's key, as the real job does with the real pipeline.
  std::unique_ptr<CisteniFronta> fronta(std::function<void(const CisteniFronta::Polozka&)> poDokonceni) {
    CisteniFronta::Zavislosti z;
    z.smiTed = [] { return true; };
    z.zapnuto = [] { return true; };
    z.maNastroj = [] { return true; };
    z.spi = [](std::chrono::seconds) {};
    z.koren = [this] { return koren(); };
    z.naHlavnim = [this](std::function<void()> f) { naHlavnim(std::move(f)); };
    z.uloha = [this](const CisteniFronta::Polozka& p, CisteniZvuku::Hlidac&) {
      test::udelejTon(p.soubor, "smichano.m4a", {.frekvence_hz = 330.0, .delka_s = 3});
      CisteniFronta::doplnMeta(p.soubor, {{"cisteni", "deepfilter"}, {"cisteni_cas", casIso(std::chrono::system_clock::now())}});
      ++vycisteno_;
    };
    z.poDokonceni = std::move(poDokonceni);
    return std::make_unique<CisteniFronta>(std::move(z));
  }

  std::mutex hlavniZamek_;
  std::deque<std::function<void()>> hlavni_;
  std::atomic<int> vypisu_{0};
  std::atomic<int> vycisteno_{0};
  test::SluzbaNahravek nahravky_{sluzba};
};

TEST_F(PoVycisteni, ZastavenaSchuzkaDojdeNaSluzbuVycistenaBezVypisuKorene) {
  const ZaznamNahravky n = schuzka();
  // A second meeting that also waits: the road of one recording leaves it to the catch-up over the root.
  const fs::path cizi = koren() / "schuzky" / casovaZnacka(std::chrono::system_clock::now() - 2h);
  fs::create_directories(cizi);
  std::ofstream(cizi / "metadata.json")
      << json{{"status", "completed"}, {"created_at", casIso(std::chrono::system_clock::now() - 2h)},
              {"cisteni", "deepfilter"}, {"prepis_lokalni", "jiná"}}.dump();
  test::udelejTon(cizi, "smichano.m4a", {.delka_s = 1});

  auto o = odesilac();
  std::vector<ZaznamNahravky> dohonu;  // catch-ups over the root the road asked for (none expected)
  std::vector<ZaznamNahravky> vycistene;
  std::unique_ptr<OkoliNahravani> okoli;
  auto q = fronta([&](const CisteniFronta::Polozka& p) {
    vycistene.push_back(p.nahravka);
    okoli->poVycisteni(p.nahravka);
  });
  okoli = std::make_unique<OkoliNahravani>(OkoliNahravani::Zavislosti{
      .naPozadi = [](std::function<void()> prace, std::function<void(std::exception_ptr)> potom) {
        prace();
        potom(nullptr);
      },
      .zobrazeni = [] { return static_cast<Zobrazeni*>(nullptr); },
      .delka = [] { return 600; },
      .diktat = [] { return false; },
      .poPauze = [] {},
      .upozorneni = [](const std::string&, const std::string&) {},
      .ukazVKnihovne = [](const OkoliRizeni::Cesta&) {},
      .spustZive = [](const OkoliRizeni::Cesta&, const std::optional<std::string>&, const std::string&) { return false; },
      .zastavZive = [] {},
      .pripravZvukVidea = [](const OkoliRizeni::Cesta&) {},
      .odesliMov = [&](const ZaznamNahravky& m) { o->movHned(m); },
      .dohonOdesilani = [&] { dohonu.push_back({}); },
      .zaradCisteni = [&](const ZaznamNahravky& m, bool prednost) { q->zarad(CisteniFronta::Polozka::z(m), prednost); },
      .sdilej = {},
      .nahrajCast = {},
      .odesliNahravku = [&](const ZaznamNahravky& m) { o->dohon(m); },
  });
  test::FalesneCasovace hodiny;
  PanelZprav panel;
  NahravacSchuzky nahravac;
  nahravac.hodnota = n;
  RizeniNahravani rizeni(nahravac, *okoli, hodiny, panel);
  nahravac.priZastaveni = [&] { rizeni.cisteniOdNahravace(n, true); };
  nahravac.rezim_ = Rezim::schuzka;

  rizeni.prepni(Rezim::schuzka, 0);
  ASSERT_TRUE(test::pockejNa(
      [&] {
        pumpuj();
        return nahravky_.prepis(n.id).has_value() && !o->bezi() && !o->movBezi() && !o->zvukHnedBezi();
      },
      120s));

  EXPECT_EQ(vycisteno_.load(), 1);
  ASSERT_EQ(vycistene.size(), 1u);
  EXPECT_EQ(vycistene[0], n) << "the queue hands on the value the recorder made, organisation included";
  // What reached the service is the cleaned meeting: its audio copy made from the 3 s mix, its transcript
  // heard from it, marked as cleaned.
  const auto prepis = *nahravky_.prepis(n.id);
  EXPECT_EQ(prepis.value("prepis", ""), "mix 3 s");
  EXPECT_EQ(prepis.value("vycisteno", false), true);
  ASSERT_TRUE(nahravky_.zvuk(n.id));
  EXPECT_EQ(*nahravky_.zvuk(n.id), obsah(n.cesta / "server.m4a"));
  EXPECT_NEAR(test::ffprobe(n.cesta / "server.m4a").delka_s, 3.0, 0.5);
  EXPECT_EQ(sluzba.posledni("/api/nahravka/" + n.id + "/prepis")->hlavicka("x-uxo-org"), "org-startu");
  EXPECT_EQ(CisteniFronta::meta(n.cesta)->value("server", ""), "odeslano");

  EXPECT_EQ(vypisu_.load(), 0) << "nothing on the road listed the recordings root";
  EXPECT_TRUE(dohonu.empty());
  EXPECT_FALSE(nahravky_.prepis(cizi.filename().string())) << "another meeting waits for the catch-up";

  // The catch-up over the root, kept for what a crash left, finds the other meeting.
  o->dohon(koren());
  ASSERT_TRUE(test::pockejNa([&] { return nahravky_.prepis(cizi.filename().string()).has_value() && !o->bezi(); }, 120s));
  EXPECT_GT(vypisu_.load(), 0);
  q->ukonci(10s);
}

// The recording wing's own wiring: the recorder's request to clean a stopped meeting (as it reaches the control
// on the main thread) goes through the wing's queue, and the wing hands the cleaned meeting to its uploader,
// which sends it without listing the root.
TEST_F(PoVycisteni, KridloPosleVycistenouSchuzkuBezVypisuKorene) {
  ZaznamNahravky n = schuzka();
  CisteniFronta::doplnMeta(n.cesta, {{"prepis_lokalni", "Dobrý den."}});
  sys::Vlakna ulohy{"test kridla"};
  test::FalesneCasovace hodiny;
  {
    CisteniFronta::Zavislosti cisteni;
    cisteni.smiTed = [] { return true; };
    cisteni.zapnuto = [] { return true; };
    cisteni.maNastroj = [] { return true; };
    cisteni.spi = [](std::chrono::seconds) {};
    cisteni.koren = [this] { return koren(); };
    cisteni.naHlavnim = [this](std::function<void()> f) { naHlavnim(std::move(f)); };
    cisteni.uloha = [this](const CisteniFronta::Polozka& p, CisteniZvuku::Hlidac&) {
      test::udelejTon(p.soubor, "smichano.m4a", {.frekvence_hz = 330.0, .delka_s = 3});
      CisteniFronta::doplnMeta(p.soubor, {{"cisteni", "deepfilter"}, {"cisteni_cas", casIso(std::chrono::system_clock::now())}});
      ++vycisteno_;
    };
    KridloNahravani k({
        .ulohy = &ulohy,
        .casovace = &hodiny,
        .zobrazeni = [] { return static_cast<Zobrazeni*>(nullptr); },
        .prepisovac = nullptr,
        .diktatBezi = std::make_shared<std::atomic<bool>>(false),
        .diktuje = [] { return false; },
        .prepisuje = [] { return false; },
        .urovenDiktatu = [] { return 0.0f; },
        .cisteni = cisteni,
        .ukazVKnihovne = [](const KridloNahravani::Cesta&) {},
        .uklidBezi = [](bool) {},
        .uklidHlaska = [](const std::string&) {},
        .konci = [] { return false; },
        .vypisSchuzek =
            [this](const fs::path& k) {
              ++vypisu_;
              return Odesilac::slozkySchuzek(k);
            },
        .sluzba = SluzbaTyrky::zeSouboru(),
    });
    k.rizeni().cisteniOdNahravace(n, true);
    ASSERT_TRUE(test::pockejNa(
        [&] {
          pumpuj();
          return nahravky_.prepis(n.id).has_value() && !k.odesilac().bezi();
        },
        120s));
    EXPECT_EQ(vycisteno_.load(), 1);
    EXPECT_EQ(nahravky_.prepis(n.id)->value("vycisteno", false), true);
    EXPECT_NEAR(test::ffprobe(n.cesta / "server.m4a").delka_s, 3.0, 0.5);
    EXPECT_EQ(vypisu_.load(), 0) << "the wing's road after the cleaning listed the recordings root";
    k.cisteni().ukonci(10s);
  }
  ulohy.zastavPrijem();
  ulohy.pozadejZastaveni();
  ulohy.pockej(std::chrono::steady_clock::now() + 30s);
}

}  // namespace
}  // namespace tyrka
