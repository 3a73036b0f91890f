// A meeting's road from the stop to its movie on the service, with made-up capture and microphone and the
// piece upload against the fake service: the recorder hands the stopped recording to the uploader by value,
// and the uploader brings that one movie up without listing the recordings root. The lister of meeting
// folders is the uploader's one seam for listing it; the test counts its calls. Also: the value carries the
// organisation that was active when the recording started, not the one active at the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "FalesnaZarizeni.h"
#include "base/Sluzba.h"
#include "FalesniSousede.h"
#include "base/Cas.h"
#include "base/OrgNahravky.h"
#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "recorder/Nahravac.h"
#include "recorder/Spektrum.h"
#include "recorder/ZesileniMikrofonu.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/FalesneZachytavani.h"
#include "support/SluzbaKusu.h"
#include "upload/Odesilac.h"
#include "video-upload/KusyVidea.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using audio::DruhVstupu;

std::string obsah(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Dates and host times that the test moves forward together: a meeting 3 s long without waiting for it.
struct RucniHodiny {
  const std::chrono::system_clock::time_point datum0 = std::chrono::system_clock::now();
  const std::chrono::steady_clock::time_point host0 = std::chrono::steady_clock::now();
  std::atomic<int64_t> ns{0};
  void posun(std::chrono::nanoseconds d) { ns += d.count(); }
  std::chrono::system_clock::time_point datum() const {
    return datum0 + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns));
  }
  std::chrono::steady_clock::time_point host() const { return host0 + std::chrono::nanoseconds(ns); }
};

class OdeslaniPoZastaveni : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    sys::UlozisteNastaveni::sdilene().nastav("novaCestaSchuzek", true);  // the meeting movie is written
    domov_.ulozToken("token-testu");
  }
  void TearDown() override {
    nahravac_.reset();
    odesilac_.reset();
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }

  fs::path koren() const { return domov_ / "Movies/zrm-nahravky"; }

  Nahravac::Zavislosti zavislostiNahravace() {
    Nahravac::Zavislosti z;
    z.zarizeni = &zarizeni_;
    MicNahravac::Volby mic;
    mic.spektrum = &spektrum_;
    mic.zesileni = &zesileni_;
    z.mic = mic;
    z.zdroje = &zdroje_;
    z.stream.spanek = [](std::chrono::nanoseconds) {};
    z.stream.mikrofonMistoTelefonu = [] { return std::optional<std::string>(); };
    z.koren = koren();
    z.hodiny.datum = [this] { return hodiny_.datum(); };
    return sousede_.zapoj(std::move(z));
  }

  // The uploader as the application wires its movie upload; every listing of meeting folders is counted.
  Odesilac& odesilac() {
    Odesilac::Zavislosti z;
    z.sluzba = SluzbaTyrky::zeSouboru();
    z.dorovnej = [](const fs::path& soubor, const std::string& id, const std::string& zaklad,
                    const KusyVidea::Dotaz& dotaz, const std::string& token) {
      return KusyVidea::dorovnej(soubor, id, zaklad, dotaz, serverTyrky(), token, [](double) {});
    };
    z.cisteni.maOdesilaniCekat = [](const fs::path&, const nlohmann::json&) { return false; };
    z.vypisSchuzky = [this](const fs::path& koren) {
      ++vypisu_;
      return Odesilac::slozkySchuzek(koren);
    };
    odesilac_ = std::make_unique<Odesilac>(std::move(z));
    return *odesilac_;
  }

  // A meeting of 3 s with sound loud enough for its movie to count, stopped; the recording the recorder
  // reported as finished.
  ZaznamNahravky nahrajSchuzku(Nahravac::Zavislosti z, const std::function<void()>& behem = {}) {
    std::mutex m;
    std::optional<ZaznamNahravky> hotova;
    auto dal = z.movHotov;
    z.movHotov = [&, dal](const ZaznamNahravky& n) {
      {
        std::lock_guard l(m);
        hotova = n;
      }
      if (dal) dal(n);
    };
    nahravac_ = std::make_unique<Nahravac>(std::move(z));
    nahravac_->spust(Nahravac::Rezim::schuzka);
    const int64_t cil = zdroje_.dodanoZvuku_ms() + 300;
    EXPECT_TRUE(test::pockejNa([&] { return zdroje_.dodanoZvuku_ms() >= cil; }, 60s)) << "no sound came";
    if (behem) behem();
    hodiny_.posun(3s);
    nahravac_->zvysSpicku(0.3f);
    const auto slozka = nahravac_->zastav();
    EXPECT_TRUE(slozka);
    EXPECT_TRUE(test::pockejNa([&] {
      std::lock_guard l(m);
      return hotova.has_value();
    }, 60s));
    std::lock_guard l(m);
    return hotova.value_or(ZaznamNahravky{});
  }

  test::FakeService sluzba_;
  test::SluzbaKusu kusy_{sluzba_};
  test::DocasnyDomov domov_{sluzba_};
  RucniHodiny hodiny_;
  test::FalesnaZarizeni zarizeni_{{test::vstup("usb-mikrofon", DruhVstupu::usb)}, "usb-mikrofon"};
  test::FalesneZdroje zdroje_;
  Spektrum spektrum_;
  ZesileniMikrofonu zesileni_{zarizeni_};
  test::FalesniSousede sousede_;
  std::atomic<int> vypisu_{0};
  std::unique_ptr<Odesilac> odesilac_;
  std::unique_ptr<Nahravac> nahravac_;  // goes first: its events use the uploader
};

TEST_F(OdeslaniPoZastaveni, FilmSchuzkyNaSluzbeBezVypisuKorene) {
  auto& o = odesilac();
  // An older meeting whose movie also waits: the road of one recording leaves it to the catch-up.
  const fs::path cizi = koren() / "schuzky" / casovaZnacka(std::chrono::system_clock::now() - 1h);
  fs::create_directories(cizi);
  std::ofstream(cizi / "mov.json") << R"({"stav": "ok", "delka": 5})";
  std::ofstream(cizi / "schuzka.mov") << "jiný film";

  auto z = zavislostiNahravace();
  z.movHotov = [&o](const ZaznamNahravky& n) { o.movHned(n); };
  const ZaznamNahravky n = nahrajSchuzku(std::move(z));
  ASSERT_EQ(n.druh, DruhNahravky::schuzka);
  ASSERT_EQ(n.id, n.cesta.filename().string());

  ASSERT_TRUE(test::pockejNa([&] { return kusy_.dokonceno("/api/n", n.id) == 1; }, 120s));
  ASSERT_TRUE(test::pockejNa([&] { return !o.movBezi() && !o.zvukHnedBezi(); }, 120s));
  EXPECT_EQ(kusy_.soubor("/api/n", n.id), obsah(n.cesta / "schuzka.mov"));
  EXPECT_EQ(nlohmann::json::parse(obsah(n.cesta / "mov.json")).value("server", ""), "hotovo");
  EXPECT_EQ(vypisu_.load(), 0);
  EXPECT_EQ(kusy_.dokonceno("/api/n", cizi.filename().string()), 0);

  // The rescan of the root, kept for what a crash left, lists it (the movie loop, then the audio-now loop)
  // and finds the older meeting.
  o.movHned(koren());
  ASSERT_TRUE(test::pockejNa([&] { return kusy_.dokonceno("/api/n", cizi.filename().string()) == 1; }, 120s));
  ASSERT_TRUE(test::pockejNa([&] { return !o.movBezi() && !o.zvukHnedBezi(); }, 120s));
  EXPECT_EQ(vypisu_.load(), 2);
  EXPECT_EQ(kusy_.dokonceno("/api/n", n.id), 1);  // settled: not sent again
}

TEST_F(OdeslaniPoZastaveni, NahravkaNeseOrganizaciZeZacatku) {
  sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", std::string("org-pri-startu"));
  const ZaznamNahravky n = nahrajSchuzku(zavislostiNahravace(), [] {
    sys::UlozisteNastaveni::sdilene().nastav("aktivniOrg", std::string("org-pozdejsi"));
  });
  EXPECT_EQ(n.org, std::optional<std::string>("org-pri-startu"));
  EXPECT_EQ(OrgNahravky::org(n.cesta), n.org);
  ASSERT_TRUE(nahravac_->aktualni());
  EXPECT_EQ(*nahravac_->aktualni(), n);
}

}  // namespace
}  // namespace tyrka
