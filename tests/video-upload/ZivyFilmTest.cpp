// A 20 s screen movie written by the movie writer in real time while the live upload follows it, then shared
// at the stop: pieces reach the service while the movie is written, no piece sent live changes afterwards,
// the link is on the X11 clipboard moments after the stop, and the service holds exactly the local movie.
#include "base/Cas.h"
#include "base/Sluzba.h"
#include "platform/crypto/Sha256.h"
#include "platform/media/ZapisFilmu.h"
#include "support/Cekani.h"
#include "support/Prikaz.h"
#include "support/QtAplikaceTestu.h"
#include "video-upload/Sdileni.h"
#include "video-upload/ZiveNahravani.h"
#include "NahravaniPomoc.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>

TYRKA_QT_APLIKACE_TESTU("video_upload_film_test");

namespace tyrka::test {
namespace {

using namespace std::chrono_literals;

std::string precti(const std::filesystem::path& soubor, std::uint64_t bajtu = UINT64_MAX) {
  std::ifstream f(soubor, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return data.substr(0, std::min<std::uint64_t>(bajtu, data.size()));
}

std::chrono::nanoseconds hostCas() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

using ZivyFilm = NahravaniTest;

TEST_F(ZivyFilm, DvacetSekundVideaSOdkazemVeSchrance) {
  ASSERT_TRUE(ulozTokenTyrky("tok"));
  const auto video = koren() / "videa" / (casovaZnacka() + ".mov");
  std::filesystem::create_directories(video.parent_path());
  const std::string id = KusyVidea::idVidea(video);

  ZiveNahravani zive(SluzbaTyrky::zeSouboru(), [](double, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock l(m);
    cv.wait_for(l, stop, 500ms, [] { return false; });
    return !stop.stop_requested();
  });
  Sdileni sdileni;
  sdileni.nastavOkoli({.doSchranky = [](const std::string& t) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(t), QClipboard::Clipboard);
  },
                       .sluzba = SluzbaTyrky::zeSouboru()});

  // Noise frames at 10 frames a second and a high bit rate: about 2 MiB a second, so pieces become final
  // while the movie is written.
  media::ZapisFilmu w(video);
  auto* v = w.pridejVideo({.sirka = 640, .vyska = 360, .snimkovaFrekvence = 10, .bitovyTok_bps = 16'000'000,
                           .maxIntervalKlicovych = 10});
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(w.zacni());
  zive.spust(video, std::nullopt, "/api/video");
  const auto t0 = hostCas();
  w.zacniRelaci(t0);

  std::size_t kusuBehem = 0;        // pieces the service held while the movie was still written
  std::string otisk;                // SHA-256 of the file's prefix covering those pieces, taken then
  std::uint64_t x = 0x2545F4914F6CDD1DULL;
  for (int i = 0; i < 200; ++i) {  // 20 s
    const auto t = t0 + i * 100ms;
    while (hostCas() < t) zpracujPo(5ms);
    auto px = std::make_shared<std::vector<uint8_t>>(640 * 360 * 4);
    for (std::size_t k = 0; k + 8 <= px->size(); k += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(px->data() + k, &x, 8);
    }
    // The encoder takes the next frame when it has room: a generous limit, a starved machine is slow.
    ASSERT_TRUE(pockejNa([&] { return v->pripravenNaData(); }, 60s));
    ASSERT_TRUE(v->pripoj(media::SnimekVidea{640, 360, 640 * 4, px, t}));
    if (otisk.empty() && i >= 100) {
      const auto prijate = kusy.kusy("/api/video", id);
      if (!prijate.empty()) {
        kusuBehem = prijate.size();
        otisk = crypto::sha256Hex(precti(video, kusuBehem * KusyVidea::kVelikostKusu));
      }
    }
  }
  zive.zastav();
  const auto poStopce = kusy.kusy("/api/video", id);
  ASSERT_TRUE(w.dokonci());
  const auto stopka = std::chrono::steady_clock::now();

  int volani = 0;
  std::optional<std::string> chyba;
  sdileni.sdilej(video, "Video", 20, [&](const std::optional<std::string>& c) {
    ++volani;
    chyba = c;
  });
  const std::string odkaz = "https://tyrka.example/v/" + id;
  // Read back through X11 as another program would paste it, while this program serves the selection.
  std::string veSchrance;
  while (std::chrono::steady_clock::now() - stopka < 15s && veSchrance != odkaz) {
    if (volani == 0) {
      zpracujPo(20ms);
      continue;
    }
    auto cteni = std::async(std::launch::async, [] {
      return spustPrikaz({"xclip", "-selection", "clipboard", "-o"}, 5s).vystup;
    });
    while (cteni.wait_for(0ms) != std::future_status::ready) zpracujPo(10ms);
    veSchrance = cteni.get();
  }
  const auto zaStopkou = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopka).count();
  std::printf("kusů za nahrávání: %zu, po stopce na serveru %zu, odkaz ve schránce %.2f s po stopce\n",
              kusuBehem, poStopce.size(), zaStopkou);

  EXPECT_EQ(volani, 1);
  EXPECT_EQ(chyba, std::nullopt);
  EXPECT_EQ(veSchrance, odkaz);
  EXPECT_EQ(Sdileni::odkaz(video), odkaz);
  EXPECT_EQ(precti(Sdileni::souborOdkazu(video)), odkaz);
  EXPECT_FALSE(std::filesystem::exists(KusyVidea::souborZnacky(video)));

  // Pieces arrived while the movie was written, and none of them changed afterwards.
  const std::string film = precti(video);
  ASSERT_GT(kusuBehem, 0u);
  EXPECT_EQ(crypto::sha256Hex(film.substr(0, kusuBehem * KusyVidea::kVelikostKusu)), otisk);
  const auto hashe = KusyVidea::hashe(video);
  ASSERT_GE(poStopce.size(), kusuBehem);
  for (const auto& [i, kus] : poStopce) {
    ASSERT_LT(static_cast<std::size_t>(i), hashe.size());
    EXPECT_EQ(kus.hash, hashe[static_cast<std::size_t>(i)]) << "kus " << i;
  }
  // Every piece went out once: live or at the share, never both.
  EXPECT_EQ(kusy.prijate("/api/video", id).size(), hashe.size());
  EXPECT_EQ(kusy.soubor("/api/video", id), film);
  for (const auto& r : logy()) EXPECT_EQ(r.find("tyrka.example"), std::string::npos) << r;
}

}  // namespace
}  // namespace tyrka::test
