// The live upload of a growing file: which pieces count as final, the passes, retries and their log lines,
// stopping and restarting; the waits between passes are released by the test one pass at a time.
#include "video-upload/ZiveNahravani.h"

#include "base/Sluzba.h"
#include "support/Cekani.h"
#include "support/ZkouskaVlastnika.h"
#include "NahravaniPomoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>

namespace tyrka::test {
namespace {

constexpr std::uint64_t MiB = 1'048'576;

TEST(ZiveNahravaniKusy, KusJeHotovySOkrajem) {
  struct Pripad {
    std::uint64_t velikost;
    std::int64_t kus;
    bool hotovy;
  };
  const Pripad pripady[] = {
      {6 * MiB - 1, 0, false}, {6 * MiB, 0, true},   {14 * MiB, 2, true},
      {14 * MiB, 3, false},    {18 * MiB - 1, 3, false}, {18 * MiB, 3, true}, {0, 0, false},
  };
  for (const auto& p : pripady)
    EXPECT_EQ(ZiveNahravani::kusHotovy(p.velikost, p.kus), p.hotovy) << p.velikost << " " << p.kus;
}

// Passes run only when the test releases them; the test can wait until a pass has ended. Only a loop that
// has not been told to stop counts as waiting: a restart stops the old loop without joining it, and that loop
// can still sit in its wait when the test releases the new loop's first pass.
class Pruchody {
 public:
  ZiveNahravani::Pauza pauza() {
    return [this](double s, std::stop_token stop) {
      std::unique_lock l(m_);
      pauzy_.push_back(s);
      const int ja = ++posledni_;
      cekajici_.emplace(ja, stop);
      cv_.notify_all();
      cv_.wait(l, stop, [this] { return povoleno_ > 0; });
      cekajici_.erase(ja);
      cv_.notify_all();
      if (stop.stop_requested()) return false;
      --povoleno_;
      return true;
    };
  }
  // Releases one pass and waits until it has ended (the loop is back in its wait).
  void jeden() {
    std::unique_lock l(m_);
    ASSERT_TRUE(cv_.wait_for(l, std::chrono::seconds(20), [this] { return zivych() == 1; }));
    const auto pred = pauzy_.size();
    ++povoleno_;
    cv_.notify_all();
    ASSERT_TRUE(cv_.wait_for(l, std::chrono::seconds(60), [&] { return pauzy_.size() > pred && zivych() == 1; }));
  }
  std::vector<double> pauzy() {
    std::lock_guard l(m_);
    return pauzy_;
  }

 private:
  // Waiting loops whose stop has not been requested (a stop is requested before the test's next step).
  std::size_t zivych() const {
    return static_cast<std::size_t>(
        std::count_if(cekajici_.begin(), cekajici_.end(), [](const auto& c) { return !c.second.stop_requested(); }));
  }

  std::mutex m_;
  std::condition_variable_any cv_;
  int povoleno_ = 0;
  int posledni_ = 0;
  std::map<int, std::stop_token> cekajici_;
  std::vector<double> pauzy_;
};

class ZiveTest : public NahravaniTest {
 protected:
  void SetUp() override {
    NahravaniTest::SetUp();
    ASSERT_TRUE(ulozTokenTyrky("tok"));
  }
  void zapis(const std::filesystem::path& soubor, const std::string& data) {
    std::ofstream(soubor, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  std::vector<std::int64_t> prijate(const std::string& id, const std::string& zaklad = "/api/video") {
    return kusy.prijate(zaklad, id);
  }

  Pruchody pruchody;
};

TEST_F(ZiveTest, PosilaJenHotoveKusyPoPoradi) {
  const auto data = bajtyFilmu(20 * MiB);
  const auto video = film("2026-01-02_10-00-00.mov", data.substr(0, 6 * MiB - 1));
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza());
  zive.spust(video, std::nullopt, "/api/video");
  EXPECT_EQ(zive.video(), video);
  EXPECT_TRUE(std::filesystem::exists(KusyVidea::souborZnacky(video)));

  pruchody.jeden();
  EXPECT_TRUE(prijate("2026-01-02_10-00-00").empty());
  zapis(video, data.substr(0, 14 * MiB));
  pruchody.jeden();
  EXPECT_EQ(prijate("2026-01-02_10-00-00"), (std::vector<std::int64_t>{0, 1, 2}));
  zapis(video, data.substr(0, 18 * MiB - 1));
  pruchody.jeden();
  EXPECT_EQ(prijate("2026-01-02_10-00-00").size(), 3u);
  zapis(video, data.substr(0, 18 * MiB));
  pruchody.jeden();
  EXPECT_EQ(prijate("2026-01-02_10-00-00"), (std::vector<std::int64_t>{0, 1, 2, 3}));
  for (const auto& [i, kus] : kusy.kusy("/api/video", "2026-01-02_10-00-00"))
    EXPECT_EQ(kus.data, data.substr(i * 4 * MiB, 4 * MiB)) << i;
  EXPECT_EQ(pruchody.pauzy().front(), 10.0);

  zive.zastav();
  EXPECT_EQ(zive.video(), std::nullopt);
  EXPECT_EQ(kusy.dokonceno("/api/video", "2026-01-02_10-00-00"), 0);  // never finishes the upload
  EXPECT_TRUE(sluzba.pozadavky().size() == 4u);                       // and never asks what is there
}

// The token is the one the given source has when an upload starts, not the token file's; a source that has none
// (a sign-out) starts nothing.
TEST_F(ZiveTest, TokenZPodanehoZdrojePriKazdemSpusteni) {
  std::optional<std::string> token = "prvni";
  ZiveNahravani zive(SluzbaTyrky{sluzba.adresa(), [&token] { return token; }}, pruchody.pauza());
  const auto data = bajtyFilmu(8 * MiB);  // piece 0 is final, piece 1 not yet
  const auto a = film("a.mov", data);
  zive.spust(a, std::nullopt, "/api/video");
  pruchody.jeden();
  zive.zastav();
  token = "druhy";
  const auto b = film("b.mov", data);
  zive.spust(b, std::nullopt, "/api/video");
  pruchody.jeden();
  zive.zastav();
  ASSERT_EQ(prijate("a"), (std::vector<std::int64_t>{0}));
  ASSERT_EQ(prijate("b"), (std::vector<std::int64_t>{0}));
  std::map<std::string, std::string> tokenPodleCesty;
  for (const auto& z : sluzba.pozadavky()) tokenPodleCesty[z.cesta] = z.hlavicka("Authorization").value_or("");
  EXPECT_EQ(tokenPodleCesty.at("/api/video/a/kus"), "Bearer prvni");
  EXPECT_EQ(tokenPodleCesty.at("/api/video/b/kus"), "Bearer druhy");

  token.reset();
  const auto pocet = sluzba.pozadavky().size();
  zive.spust(film("c.mov", data), std::nullopt, "/api/video");
  EXPECT_EQ(zive.video(), std::nullopt);
  EXPECT_EQ(sluzba.pozadavky().size(), pocet);
}

TEST_F(ZiveTest, OpakovaniSOdstupyAZaznamem) {
  const auto video = film("v.mov", bajtyFilmu(14 * MiB));
  kusy.porucha("kus", {.stav = 503, .kolikrat = 6});
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza(), zaznamCekani());
  zive.spust(video, std::nullopt, "/api/video");
  pruchody.jeden();
  EXPECT_TRUE(prijate("v").empty());  // six failures: no more attempts in this pass
  EXPECT_EQ(cekani(), (std::vector<double>{2, 5, 15, 30, 60}));
  const auto radky = radkyLogu("video v: kus 0");
  ASSERT_EQ(radky.size(), 5u);
  EXPECT_EQ(radky.front(), "video v: kus 0 se neposlal (HTTP 503), pokus 2 za 2 s");
  EXPECT_EQ(radky.back(), "video v: kus 0 se neposlal (HTTP 503), pokus 6 za 60 s");
  pruchody.jeden();  // the next pass starts the same piece afresh
  EXPECT_EQ(prijate("v"), (std::vector<std::int64_t>{0, 1, 2}));
}

// The organisation the recording's value carries (the one active at its start) goes with every piece, though
// the active one was switched while the movie grows and no side file names one.
TEST_F(ZiveTest, KusyNesouOrganizaciZeZacatku) {
  uloziste().nastav("aktivniOrg", std::string("org-startu"));
  const auto video = film("v.mov", bajtyFilmu(14 * MiB));
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza());
  zive.spust(video, std::nullopt, "/api/video", std::string("org-startu"));
  uloziste().nastav("aktivniOrg", std::string("org-pozdejsi"));
  pruchody.jeden();
  EXPECT_EQ(prijate("v"), (std::vector<std::int64_t>{0, 1, 2}));
  ASSERT_FALSE(sluzba.pozadavky().empty());
  for (const auto& r : sluzba.pozadavky()) EXPECT_EQ(r.hlavicka("x-uxo-org"), "org-startu") << r.cil;
}

TEST_F(ZiveTest, NeopakovatelnaChybaNechavaPoradi) {
  const auto video = film("v.mov", bajtyFilmu(14 * MiB));
  kusy.porucha("kus", {.stav = 403, .kolikrat = 1}, "/api/n");
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza());
  zive.spust(video, "schuzka-1", "/api/n");
  EXPECT_FALSE(std::filesystem::exists(KusyVidea::souborZnacky(video)));  // a meeting movie gets no marker
  pruchody.jeden();
  EXPECT_TRUE(prijate("schuzka-1", "/api/n").empty());  // piece 0 refused: nothing after it goes out
  EXPECT_TRUE(cekani().empty());
  EXPECT_TRUE(radkyLogu("schůzka").empty());
  pruchody.jeden();
  EXPECT_EQ(prijate("schuzka-1", "/api/n"), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(ZiveTest, BezTokenuNic) {
  ASSERT_TRUE(ulozTokenTyrky(""));
  const auto video = film("v.mov", bajtyFilmu(14 * MiB));
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza());
  zive.spust(video, std::nullopt, "/api/video");
  EXPECT_EQ(zive.video(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(KusyVidea::souborZnacky(video)));
  EXPECT_TRUE(pruchody.pauzy().empty());
}

TEST_F(ZiveTest, ZastaveniBehemCekaniNaPokus) {
  const auto video = film("v.mov", bajtyFilmu(14 * MiB));
  kusy.porucha("kus", {.stav = 503});
  std::mutex m;
  std::condition_variable_any cv;
  bool ceka = false;
  auto zive = std::make_unique<ZiveNahravani>(SluzbaTyrky::zeSouboru(), [](double, std::stop_token) { return true; },
                                              [&](double, std::stop_token stop) {
                                                std::unique_lock l(m);
                                                ceka = true;
                                                cv.notify_all();
                                                cv.wait(l, stop, [] { return false; });
                                                return false;
                                              });
  zive->spust(video, std::nullopt, "/api/video");
  {
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return ceka; }));
  }
  zive->zastav();
  zive.reset();  // joins the loop
  EXPECT_EQ(sluzba.pozadavky().size(), 1u);  // no attempt after the stop
  EXPECT_EQ(radkyLogu("video v: kus").size(), 1u);
}

TEST_F(ZiveTest, NoveSpusteniZacinaOdNuly) {
  const auto a = film("a.mov", bajtyFilmu(14 * MiB, 1));
  const auto b = film("b.mov", bajtyFilmu(10 * MiB, 2));
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza());
  zive.spust(a, std::nullopt, "/api/video");
  pruchody.jeden();
  EXPECT_EQ(prijate("a").size(), 3u);
  zive.spust(b, std::nullopt, "/api/video");
  EXPECT_EQ(zive.video(), b);
  pruchody.jeden();
  EXPECT_EQ(prijate("b"), (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(prijate("a").size(), 3u);
}

// A stopped loop is joined once it ends, while the owner lives on: a restart or a stop does not leave the old
// thread behind until quit. Each stop below ends a loop sitting in its wait.
TEST_F(ZiveTest, ZastavenaSmyckaSeUkonciHned) {
  const auto a = film("a.mov", bajtyFilmu(1 * MiB, 1));
  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), pruchody.pauza());
  EXPECT_TRUE(zive.pockejNaKoncici(std::chrono::milliseconds(0)));  // nothing stopped yet
  for (int i = 0; i < 3; ++i) {
    zive.spust(a, std::nullopt, "/api/video");
    pruchody.jeden();  // the loop runs and is back in its wait
  }
  ASSERT_TRUE(zive.pockejNaKoncici(std::chrono::seconds(60)));  // both replaced loops joined
  zive.zastav();
  ASSERT_TRUE(zive.pockejNaKoncici(std::chrono::seconds(60)));
  EXPECT_FALSE(zive.video());
}

// The live upload as an owner of threads: the work under test runs in a loop's first wait, with the loop's
// stop token; later waits end only with the stop.
class ZiveJakoVlastnik final : public ZkousenyVlastnik {
 public:
  explicit ZiveJakoVlastnik(std::filesystem::path film)
      : film_(std::move(film)), zive_(SluzbaTyrky::zeSouboru(), [this](double, std::stop_token stop) {
          std::function<void(const Zastaveno&)> prace;
          {
            std::lock_guard l(m_);
            prace = std::move(prace_);
            prace_ = nullptr;
          }
          if (prace) {
            prace([stop] { return stop.stop_requested(); });
            return !stop.stop_requested();
          }
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock l(m);
          cv.wait(l, stop, [] { return false; });
          return false;
        }) {}
  sys::VlastnikVlaken& vlastnik() override { return zive_; }
  bool pridej(std::function<void(const Zastaveno&)> prace) override {
    {
      std::lock_guard l(m_);
      prace_ = std::move(prace);
    }
    zive_.spust(film_, std::nullopt, "/api/video");
    return zive_.video().has_value();
  }

 private:
  std::filesystem::path film_;
  std::mutex m_;
  std::function<void(const Zastaveno&)> prace_;
  ZiveNahravani zive_;
};

TEST_F(ZiveTest, VlastnikOdmitaPoZastaveniPrijmu) {
  ZiveJakoVlastnik z(film("a.mov", bajtyFilmu(1 * MiB, 1)));
  overOdmitnutiPoZastaveniPrijmu(z);
}

TEST_F(ZiveTest, VlastnikZastaviBeziciSmycku) {
  ZiveJakoVlastnik z(film("a.mov", bajtyFilmu(1 * MiB, 1)));
  overZeZastaveniDojdeKPraci(z);
}

TEST_F(ZiveTest, VlastnikNecekaPresTermin) {
  ZiveJakoVlastnik z(film("a.mov", bajtyFilmu(1 * MiB, 1)));
  overTerminPraceCoNeposloucha(z);
}

}  // namespace
}  // namespace tyrka::test
