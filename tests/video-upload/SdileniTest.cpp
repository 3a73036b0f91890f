// The share action against the fake service: progress, stored link, clipboard, the 2 s copy mark, refusals
// of addresses that are no web link, and a share that meets the catch-up finishing the same video.
#include "video-upload/Sdileni.h"

#include "base/Cas.h"
#include "base/Sluzba.h"
#include "support/Cekani.h"
#include "support/QtJadroTestu.h"
#include "video-upload/DohanecVidei.h"
#include "NahravaniPomoc.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

TYRKA_QT_JADRO_TESTU("video_upload_sdileni_test");

namespace tyrka::test {
namespace {

class SdileniTest : public NahravaniTest {
 protected:
  void SetUp() override {
    NahravaniTest::SetUp();
    ASSERT_TRUE(ulozTokenTyrky("tok"));
    sdileni.nastavOkoli({.doSchranky = [this](const std::string& t) { schranka.push_back(t); },
                         .pozdeji = [this](std::chrono::milliseconds d, std::function<void()> krok) {
                           pozdeji.emplace_back(d, std::move(krok));
                         },
                         .kusy = kz(),
                         .sluzba = SluzbaTyrky::zeSouboru()});
    pozorovani = sdileni.pozoruj([this] {
      if (auto it = sdileni.stav().find(sledovane); it != sdileni.stav().end()) prubehy.push_back(it->second);
    });
  }

  // Shares and turns the loop until `hotovo` came; returns what it got.
  std::optional<std::string> sdilejAPockej(const std::filesystem::path& video, std::optional<std::int64_t> delka = {}) {
    int volani = 0;
    std::optional<std::string> vysledek;
    sledovane = video;
    sdileni.sdilej(video, "Video", delka, [&](const std::optional<std::string>& chyba) {
      ++volani;
      vysledek = chyba;
    });
    EXPECT_TRUE(zpracujDokud([&] { return volani > 0; }, std::chrono::seconds(20)));
    zpracujDokud([] { return false; }, std::chrono::milliseconds(50));  // nothing more arrives
    EXPECT_EQ(volani, 1);
    return vysledek;
  }

  Sdileni sdileni;
  std::vector<std::string> schranka;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pozdeji;
  std::vector<std::string> prubehy;
  std::filesystem::path sledovane;
  int pozorovani = 0;
};

TEST_F(SdileniTest, OdkazJeUlozenVeSchranceAZnackaPryc) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(3 * KusyVidea::kVelikostKusu + 10));
  EXPECT_EQ(sdilejAPockej(video, 20), std::nullopt);

  const std::string odkaz = "https://tyrka.example/v/" + KusyVidea::idVidea(video);
  EXPECT_EQ(Sdileni::odkaz(video), odkaz);
  EXPECT_FALSE(std::filesystem::exists(KusyVidea::souborZnacky(video)));
  EXPECT_EQ(schranka, std::vector<std::string>{odkaz});
  EXPECT_TRUE(sdileni.stav().empty());
  EXPECT_TRUE(sdileni.chyba().empty());
  ASSERT_GE(prubehy.size(), 3u);
  EXPECT_EQ(prubehy.front(), "Nahrávám…");
  EXPECT_EQ(prubehy.back(), "Nahrávám 100 %");
  EXPECT_EQ(sluzba.posledni("/api/video/" + KusyVidea::idVidea(video) + "/hotovo")->parametr("delka"), "20");

  // The copy mark holds for 2 s and is cleared by its own step.
  EXPECT_EQ(sdileni.zkopirovano(), video);
  ASSERT_EQ(pozdeji.size(), 1u);
  EXPECT_EQ(pozdeji[0].first, std::chrono::milliseconds(2000));
  pozdeji[0].second();
  EXPECT_EQ(sdileni.zkopirovano(), std::nullopt);
  for (const auto& r : logy()) EXPECT_EQ(r.find("tyrka.example"), std::string::npos) << r;
}

TEST_F(SdileniTest, DruheSdileniBehemPrvnihoNicNemeni) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  kusy.porucha("hotovo", {.zpozdeni = std::chrono::milliseconds(800), .kolikrat = 1});
  int prvni = 0, druhe = 0;
  sdileni.sdilej(video, "Video", {}, [&](const auto&) { ++prvni; });
  sdileni.sdilej(video, "Video", {}, [&](const auto&) { ++druhe; });
  EXPECT_EQ(sdileni.stav().count(video), 1u);
  ASSERT_TRUE(zpracujDokud([&] { return prvni == 1; }, std::chrono::seconds(20)));
  zpracujDokud([] { return false; }, std::chrono::milliseconds(100));
  // One upload; the second caller learns its outcome too (its "Připravuji odkaz…" must end).
  EXPECT_EQ(druhe, 1);
  EXPECT_EQ(prvni, 1);
  EXPECT_EQ(kusy.dokonceno("/api/video", KusyVidea::idVidea(video)), 1);
}

// The service gave a link but this computer cannot store it: the user reads that, not that the service
// returned no link, and the marker keeps the video for the catch-up.
TEST_F(SdileniTest, OdkazNejdeUlozitRikaProc) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  std::filesystem::create_directories(Sdileni::souborOdkazu(video) / "obsazeno");
  const auto chyba = sdilejAPockej(video);
  ASSERT_TRUE(chyba);
  EXPECT_TRUE(chyba->starts_with("Odkaz se nepodařilo uložit v počítači (")) << *chyba;
  EXPECT_EQ(chyba->find("Server nevrátil odkaz"), std::string::npos) << *chyba;
  EXPECT_TRUE(std::filesystem::exists(KusyVidea::souborZnacky(video)));
  EXPECT_TRUE(schranka.empty());
}

TEST_F(SdileniTest, BezTokenuJenChyba) {
  ASSERT_TRUE(ulozTokenTyrky(""));
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  EXPECT_EQ(sdilejAPockej(video), "Přihlas se (menu týrky).");
  EXPECT_TRUE(sdileni.stav().empty());
  EXPECT_EQ(sdileni.chyba().at(video), "Přihlas se (menu týrky).");
  EXPECT_FALSE(std::filesystem::exists(KusyVidea::souborZnacky(video)));
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(SdileniTest, ChybaSluzbyNechavaZnackuAChybu) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  kusy.porucha("kus", {.stav = 403, .telo = R"({"chyba":"zakázáno"})"});
  EXPECT_EQ(sdilejAPockej(video), "Server odmítl video (403: zakázáno).");
  EXPECT_EQ(sdileni.chyba().at(video), "Server odmítl video (403: zakázáno).");
  EXPECT_TRUE(std::filesystem::exists(KusyVidea::souborZnacky(video)));
  EXPECT_FALSE(Sdileni::odkaz(video));
  EXPECT_TRUE(schranka.empty());

  // A new share clears the error at its start and may succeed at once.
  sluzba.zrusPoruchy();
  EXPECT_EQ(sdilejAPockej(video), std::nullopt);
  EXPECT_TRUE(sdileni.chyba().empty());
}

// An answer may not put anything but a web link of ours on the clipboard or into the library.
TEST_F(SdileniTest, OdkazJenWebovaAdresa) {
  struct Pripad {
    std::string odkaz;
    bool prijat;
  };
  const std::string mistni = sluzba.adresa() + "/v/1";  // http to this computer while the service is here
  const Pripad pripady[] = {
      {"https://tyrka.example/v/abc", true},
      {mistni, true},
      {"http://tyrka.example/v/abc", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"https://tyrka.example/v/a\tb", false},
      {"https://tyrka.example/v/a\nrm -rf ~", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& p : pripady) EXPECT_EQ(Sdileni::odkazPrijatelny(p.odkaz), p.prijat) << p.odkaz;

  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  kusy.nastavOdpovedHotovo([](const ZaznamPozadavku&, const nlohmann::json&) {
    return OdpovedSluzby::json({{"odkaz", "file:///home/uzivatel/.ssh/id_rsa"}});
  });
  EXPECT_EQ(sdilejAPockej(video), "Server nevrátil odkaz. Zkus to znovu.");
  EXPECT_FALSE(std::filesystem::exists(Sdileni::souborOdkazu(video)));
  EXPECT_TRUE(std::filesystem::exists(KusyVidea::souborZnacky(video)));
  EXPECT_TRUE(schranka.empty());

  // A planted side file is not copied either.
  std::ofstream(Sdileni::souborOdkazu(video)) << "javascript:alert(1)";
  sdileni.kopiruj(video);
  EXPECT_TRUE(schranka.empty());
  EXPECT_EQ(sdileni.zkopirovano(), std::nullopt);
}

TEST_F(SdileniTest, KopieBBehemDvouSekundZustavaNaB) {
  const auto a = film("a.mov", "a");
  const auto b = film("b.mov", "b");
  std::ofstream(Sdileni::souborOdkazu(a)) << "https://tyrka.example/v/a\n";
  std::ofstream(Sdileni::souborOdkazu(b)) << "https://tyrka.example/v/b";
  sdileni.kopiruj(a);
  sdileni.kopiruj(b);
  EXPECT_EQ(schranka, (std::vector<std::string>{"https://tyrka.example/v/a", "https://tyrka.example/v/b"}));
  ASSERT_EQ(pozdeji.size(), 2u);
  pozdeji[0].second();  // A's step
  EXPECT_EQ(sdileni.zkopirovano(), b);
  pozdeji[1].second();
  EXPECT_EQ(sdileni.zkopirovano(), std::nullopt);

  sdileni.kopiruj(film("c.mov", "c"));  // no stored link
  EXPECT_EQ(schranka.size(), 2u);
}

// The catch-up is finishing a video when the user shares it: the video is finished once and the share
// takes the catch-up's link.
TEST_F(SdileniTest, SdileniBehemDohonuNeposilaDvakrat) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(2 * KusyVidea::kVelikostKusu + 7));
  DohanecVidei::oznac(video);
  kusy.porucha("hotovo", {.zpozdeni = std::chrono::milliseconds(1500), .kolikrat = 1});
  int dohnano = -1;
  std::thread dohon([&] { dohnano = DohanecVidei::dohon(koren(), serverTyrky(), "tok", {}); });
  const auto id = KusyVidea::idVidea(video);
  ASSERT_TRUE(pockejNa([&] { return kusy.prijate("/api/video", id).size() == 3; }));  // the catch-up holds it

  EXPECT_EQ(sdilejAPockej(video), std::nullopt);
  dohon.join();
  EXPECT_EQ(dohnano, 1);
  EXPECT_EQ(kusy.dokonceno("/api/video", KusyVidea::idVidea(video)), 1);
  EXPECT_EQ(kusy.prijate("/api/video", id).size(), 3u);  // each piece sent once
  EXPECT_EQ(schranka, std::vector<std::string>{"https://tyrka.example/v/" + KusyVidea::idVidea(video)});
}

// A share that starts first keeps the video: a catch-up run meanwhile leaves it alone.
TEST_F(SdileniTest, DohonBehemSdileniVideoNecha) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  kusy.porucha("hotovo", {.zpozdeni = std::chrono::milliseconds(1000), .kolikrat = 1});
  int volani = 0;
  sdileni.sdilej(video, "Video", {}, [&](const auto&) { ++volani; });
  ASSERT_TRUE(pockejNa([&] { return !kusy.prijate("/api/video", KusyVidea::idVidea(video)).empty(); }));
  EXPECT_EQ(DohanecVidei::dohon(koren(), serverTyrky(), "tok", {}), 0);  // the skip set was empty: the video is held
  ASSERT_TRUE(zpracujDokud([&] { return volani == 1; }, std::chrono::seconds(20)));
  EXPECT_EQ(kusy.dokonceno("/api/video", KusyVidea::idVidea(video)), 1);
}

// A service that answers 500: the upload keeps retrying (its waits held here until the service is well
// again), the share's check tells of the trouble with its cause and that the upload goes on, once; once the
// service answers, the video reaches it, the link is stored and copied.
TEST_F(SdileniTest, Sluzba500_OznameniPriKontroleAVideoDojdeAzOdpovi) {
  const std::string data = bajtyFilmu(2 * KusyVidea::kVelikostKusu + 5);
  const auto video = film(casovaZnacka() + ".mov", data);
  const auto id = KusyVidea::idVidea(video);
  kusy.porucha("kus", {.stav = 500});
  std::mutex m;
  std::condition_variable cv;
  bool pust = false;
  int cekalo = 0;
  sdileni.nastavOkoli({.doSchranky = [this](const std::string& t) { schranka.push_back(t); },
                       .pozdeji = [this](std::chrono::milliseconds d, std::function<void()> krok) {
                         pozdeji.emplace_back(d, std::move(krok));
                       },
                       .kusy = {.cekani = [&](double, std::stop_token stop) {
                         std::unique_lock l(m);
                         ++cekalo;
                         cv.wait(l, [&] { return pust || stop.stop_requested(); });
                         return !stop.stop_requested();
                       }},
                       .sluzba = SluzbaTyrky::zeSouboru()});
  int volani = 0;
  std::optional<std::string> vysledek;
  std::vector<std::string> potize;
  sdileni.sdilej(
      video, "Video", 20,
      [&](const std::optional<std::string>& chyba) {
        ++volani;
        vysledek = chyba;
      },
      [&](const std::string& text) { potize.push_back(text); });
  ASSERT_EQ(pozdeji.size(), 1u);
  EXPECT_EQ(pozdeji[0].first, Sdileni::kKontrolaPotizi);
  EXPECT_LE(Sdileni::kKontrolaPotizi, std::chrono::seconds(30));
  // A piece failed and waits for its next attempt; its failure reaches the main thread.
  ASSERT_TRUE(pockejNa([&] {
    std::lock_guard l(m);
    return cekalo > 0;
  }));
  zpracujPo(std::chrono::milliseconds(100));
  pozdeji[0].second();
  ASSERT_EQ(potize.size(), 1u);
  EXPECT_EQ(potize[0], "Server Uxo hlásí chybu 500. Video nahrávám dál na pozadí, odkaz zkopíruji, až projde.");
  EXPECT_EQ(volani, 0);
  EXPECT_EQ(sdileni.stav().count(video), 1u);

  sluzba.zrusPoruchy();
  {
    std::lock_guard l(m);
    pust = true;
  }
  cv.notify_all();
  ASSERT_TRUE(zpracujDokud([&] { return volani > 0; }, std::chrono::seconds(30)));
  EXPECT_EQ(vysledek, std::nullopt);
  EXPECT_EQ(kusy.soubor("/api/video", id), data);
  EXPECT_EQ(schranka, std::vector<std::string>{"https://tyrka.example/v/" + id});
  EXPECT_EQ(potize.size(), 1u);
}

// A service that does not answer at all: no failure to name, but no progress either; the check after the
// interval says it answers slowly. Progress in between puts the watch off.
TEST_F(SdileniTest, PomalaSluzba_OznameniBezPokroku) {
  const auto video = film(casovaZnacka() + ".mov", bajtyFilmu(5000));
  kusy.porucha("kusy", {.zpozdeni = std::chrono::milliseconds(3000), .kolikrat = 1});
  auto ted = std::chrono::steady_clock::time_point(std::chrono::hours(1));
  sdileni.nastavOkoli({.doSchranky = [this](const std::string& t) { schranka.push_back(t); },
                       .pozdeji = [this](std::chrono::milliseconds d, std::function<void()> krok) {
                         pozdeji.emplace_back(d, std::move(krok));
                       },
                       .ted = [&] { return ted; },
                       .sluzba = SluzbaTyrky::zeSouboru()});
  int volani = 0;
  std::vector<std::string> potize;
  sdileni.sdilej(video, "Video", {}, [&](const auto&) { ++volani; }, [&](const std::string& t) { potize.push_back(t); });
  ASSERT_EQ(pozdeji.size(), 1u);
  ted += std::chrono::seconds(5);
  pozdeji[0].second();  // 5 s without progress: not yet
  EXPECT_TRUE(potize.empty());
  ASSERT_EQ(pozdeji.size(), 2u);
  ted += Sdileni::kKontrolaPotizi;
  pozdeji[1].second();
  ASSERT_EQ(potize.size(), 1u);
  EXPECT_EQ(potize[0], "Server Uxo odpovídá pomalu. Video nahrávám dál na pozadí, odkaz zkopíruji, až projde.");
  ASSERT_TRUE(zpracujDokud([&] { return volani == 1; }, std::chrono::seconds(20)));
  EXPECT_EQ(potize.size(), 1u);
}

}  // namespace
}  // namespace tyrka::test
