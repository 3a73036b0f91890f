// Writers: the formats asked for, track order, the status model, readiness, fragments that are never
// rewritten, and what a killed process leaves behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "PomocMedia.h"
#include "platform/media/ChybaMedia.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/ZapisFilmu.h"
#include "platform/media/ZapisZvuku.h"
#include "support/Cekani.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

extern char** environ;

namespace media = tyrka::media;
using namespace tyrka::test;
using namespace std::chrono_literals;

namespace {

std::vector<float> sum(int64_t n, unsigned seme) {
  std::vector<float> v(static_cast<size_t>(n));
  uint32_t x = seme;
  for (auto& s : v) {
    x = x * 1664525u + 1013904223u;
    s = (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) * 0.6f;
  }
  return v;
}

long long bitovyTok(const InfoMedia& i) { return std::atoll(i.json["streams"][0].value("bit_rate", "0").c_str()); }

TEST(ZapisZvuku, AacM4aMaFormatABitovyTok) {
  for (int tok : {64000, 96000}) {
    DocasnaSlozka d;
    const auto soubor = d / "mic.m4a";
    media::ZapisZvuku z(soubor, {.bitovyTok_bps = tok, .fragmenty = true});
    z.zapis(std::span<const float>(sum(48000 * 5, 3)));
    z.dokonci();
    const auto i = ffprobe(soubor);
    ASSERT_NE(i.zvuk(), nullptr);
    EXPECT_EQ(i.zvuk()->kodek, "aac");
    EXPECT_EQ(i.zvuk()->vzorkovaciFrekvence_hz, 48000);
    EXPECT_EQ(i.zvuk()->kanaly, 1);
    EXPECT_NEAR(static_cast<double>(bitovyTok(i)), tok, tok * 0.15) << tok;
    // ffprobe counts the encoder priming (before time 0) into the duration of a fragmented file.
    EXPECT_NEAR(i.delka_s, 5.0, 0.03);
    EXPECT_DOUBLE_EQ(media::delkaSouboru(soubor).value_or(0), 5.0);
  }
}

TEST(ZapisZvuku, CafAWavMajiSvujFormatVzorku) {
  struct Pripad {
    const char* jmeno;
    const char* kodek;
  };
  for (const auto& p : {Pripad{"a.caf", "pcm_f32le"}, Pripad{"a.wav", "pcm_s16le"}}) {
    DocasnaSlozka d;
    const auto soubor = d / p.jmeno;
    media::ZapisZvuku z(soubor, {.frekvence_hz = 44100, .kanaly = 2});
    z.zapis(std::span<const float>(sinus(440, 44100, 0, 44100, 0.5f, 2)));
    z.zapisTicho(441);
    z.dokonci();
    const auto i = ffprobe(soubor);
    ASSERT_NE(i.zvuk(), nullptr);
    EXPECT_EQ(i.zvuk()->kodek, p.kodek);
    EXPECT_EQ(i.zvuk()->vzorkovaciFrekvence_hz, 44100);
    EXPECT_EQ(i.zvuk()->kanaly, 2);
    EXPECT_EQ(media::nactiZvuk(soubor, {.frekvence_hz = 0, .kanaly = 0}).size(), 2u * (44100 + 441));
  }
}

TEST(ZapisZvuku, NedokoncenyNefragmentovanySouborNezustane) {
  DocasnaSlozka d;
  {
    media::ZapisZvuku z(d / "a.caf");
    z.zapis(std::span<const float>(sinus(440, 48000, 0, 4800)));
  }
  EXPECT_TRUE(std::filesystem::is_empty(d.cesta()));
  EXPECT_THROW(media::ZapisZvuku(d / "neni" / "a.m4a"), media::ChybaMedia);
  EXPECT_THROW(media::ZapisZvuku(d / "a.xyz"), media::ChybaMedia);
  media::ZapisZvuku z(d / "b.wav", {.kanaly = 2});
  EXPECT_THROW(z.zapis(std::span<const float>(sinus(440, 48000, 0, 3))), media::ChybaMedia);  // 3 floats, 2 channels
  auto blok = media::ZvukovyBlok::monoFloat(sinus(440, 44100, 0, 441), 44100, {});
  EXPECT_THROW(z.zapis(blok), media::ChybaMedia);  // another rate than the file's
}

// Bytes once written never change: every copy taken while writing is a prefix of every later one.
TEST(ZapisZvuku, FragmentyNeprepisujiCoUzJeZapsano) {
  DocasnaSlozka d;
  const auto soubor = d / "mic.m4a";
  media::ZapisZvuku z(soubor, {.fragmenty = true});
  std::vector<std::vector<char>> kopie;
  for (int s = 0; s < 4; ++s) {
    z.zapis(std::span<const float>(sinus(440, 48000, s * 48000, 48000)));
    kopie.push_back(nactiBajty(soubor));
  }
  z.dokonci();
  kopie.push_back(nactiBajty(soubor));
  for (size_t i = 1; i < kopie.size(); ++i) {
    ASSERT_GE(kopie[i].size(), kopie[i - 1].size());
    EXPECT_TRUE(std::equal(kopie[i - 1].begin(), kopie[i - 1].end(), kopie[i].begin())) << i;
  }
  EXPECT_GT(kopie[1].size(), kopie[0].size());  // fragments go out while writing
}

TEST(ZapisFilmu, VicStopAacVPoradiPridani) {
  DocasnaSlozka d;
  const auto soubor = d / "schuzka.mov";
  const double tony[] = {300, 600, 1200};
  {
    media::ZapisFilmu w(soubor, {.fragment = 10s});
    std::vector<media::ZapisFilmu::VstupZvuku*> vstupy;
    for (int i = 0; i < 3; ++i) vstupy.push_back(w.pridejZvuk({}));
    ASSERT_TRUE(w.zacni());
    EXPECT_EQ(w.pridejZvuk({}), nullptr);  // not after the start
    const auto t0 = ted();
    w.zacniRelaci(t0);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(vstupy[i]->pripoj(
            media::ZvukovyBlok::monoFloat(sinus(tony[i], 48000, k * 24000, 24000), 48000, t0 + k * 500ms)));
    EXPECT_EQ(vstupy[0]->konec(), std::chrono::nanoseconds(1s));
    EXPECT_TRUE(w.dokonci());
    EXPECT_EQ(w.stav(), media::StavZapisu::dokonceno);
  }
  const auto i = ffprobe(soubor);
  ASSERT_EQ(i.proudy.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(i.proudy[s].kodek, "aac");
    const auto v = media::nactiZvuk(soubor, {.stopa = s});
    EXPECT_EQ(v.size(), 48000u) << s;
    EXPECT_NEAR(odhadFrekvence(v, 48000), tony[s], 1) << s;
  }
}

TEST(ZapisFilmu, HevcADveAacStopy) {
  DocasnaSlozka d;
  const auto soubor = d / "video.mov";
  media::ZapisFilmu w(soubor);
  auto* v = w.pridejVideo({.sirka = 640, .vyska = 360});
  auto* sys = w.pridejZvuk({});
  auto* mic = w.pridejZvuk({});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(w.pridejVideo({.sirka = 640, .vyska = 360}), nullptr);  // one video track
  EXPECT_EQ(w.stav(), media::StavZapisu::nezahajeno);
  ASSERT_TRUE(w.zacni());
  EXPECT_EQ(w.stav(), media::StavZapisu::zapisuje);
  const auto t0 = ted();
  w.zacniRelaci(t0);
  auto px = std::make_shared<std::vector<uint8_t>>(640 * 360 * 4, 128);
  auto jiny = std::make_shared<std::vector<uint8_t>>(320 * 200 * 4, 60);
  int snimku = 0;
  for (int i = 0; i < 100; ++i) {  // 2 s
    const auto t = t0 + i * 20ms;
    const auto blok = media::ZvukovyBlok::monoFloat(sinus(440, 48000, i * 960, 960), 48000, t);
    ASSERT_TRUE(pockejNa([&] { return sys->pripravenNaData() && mic->pripravenNaData(); }));
    sys->pripoj(blok);
    mic->pripoj(blok);
    if (i % 2 == 0) {
      // A frame of another size (the screen changed) is scaled to the track's size.
      const media::SnimekVidea s = i >= 60 && i < 70 ? media::SnimekVidea{320, 200, 320 * 4, jiny, t}
                                                     : media::SnimekVidea{640, 360, 640 * 4, px, t};
      ASSERT_TRUE(pockejNa([&] { return v->pripravenNaData(); }));
      ASSERT_TRUE(v->pripoj(s));
      ++snimku;
    }
  }
  ASSERT_TRUE(w.dokonci());
  EXPECT_EQ(w.stav(), media::StavZapisu::dokonceno);
  EXPECT_FALSE(w.chyba().has_value());
  EXPECT_FALSE(v->pripravenNaData());
  const auto i = ffprobe(soubor);
  ASSERT_EQ(i.proudy.size(), 3u);
  EXPECT_EQ(i.proudy[0].kodek, "hevc");
  EXPECT_EQ(i.proudy[0].sirka, 640);
  EXPECT_EQ(i.proudy[0].vyska, 360);
  EXPECT_EQ(i.json["streams"][0].value("codec_tag_string", ""), "hvc1");
  EXPECT_EQ(i.proudy[1].kodek, "aac");
  EXPECT_EQ(i.proudy[2].kodek, "aac");
  EXPECT_NEAR(i.delka_s, 2.0, 0.05);
  const auto info = media::zjistiInfo(soubor, {.projitPakety = true});
  EXPECT_EQ(info.stopy[0].paketu, snimku);
}

// Every picture reaches the movie as it was handed over, in order, although the encoder's picture is reused
// from frame to frame: a run of pictures each one step brighter than the one before reads back so.
TEST(ZapisFilmu, KazdySnimekMaSvujObraz) {
  DocasnaSlozka d;
  const auto soubor = d / "jasy.mov";
  media::ZapisFilmu w(soubor);
  auto* v = w.pridejVideo({.sirka = 320, .vyska = 240});
  ASSERT_TRUE(w.zacni());
  const auto t0 = ted();
  w.zacniRelaci(t0);
  constexpr int kSnimku = 30;
  for (int i = 0; i < kSnimku; ++i) {
    auto px = std::make_shared<std::vector<uint8_t>>(320 * 240 * 4, static_cast<uint8_t>(20 + 7 * i));
    ASSERT_TRUE(pockejNa([&] { return v->pripravenNaData(); }));
    ASSERT_TRUE(v->pripoj({320, 240, 320 * 4, px, t0 + i * 41667us}));
  }
  ASSERT_TRUE(w.dokonci());
  // Each frame shrunk to one grey pixel: its mean brightness.
  const auto jasy = spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", soubor.string(), "-vf",
                                 "scale=1:1:flags=area", "-pix_fmt", "gray", "-f", "rawvideo", "-"});
  ASSERT_EQ(jasy.vystup.size(), static_cast<size_t>(kSnimku));
  for (int i = 0; i < kSnimku; ++i) {
    // The grey g as the round trip through limited-range luma gives it back: (g − 16) · 255 ÷ 219.
    const double ocekavano = (20 + 7 * i - 16) * 255.0 / 219.0;
    EXPECT_NEAR(static_cast<uint8_t>(jasy.vystup[static_cast<size_t>(i)]), ocekavano, 3.0) << "snímek " << i;
  }
}

TEST(ZapisFilmu, SnimekKteryNeniPozdejsiZpusobiSelhani) {
  DocasnaSlozka d;
  media::ZapisFilmu w(d / "video.mov");
  auto* v = w.pridejVideo({.sirka = 320, .vyska = 240});
  auto* a = w.pridejZvuk({});
  ASSERT_TRUE(w.zacni());
  const auto t0 = ted();
  auto px = std::make_shared<std::vector<uint8_t>>(320 * 240 * 4, 128);
  EXPECT_FALSE(v->pripoj({320, 240, 1280, px, t0}));  // no session yet: refused, not failed
  EXPECT_EQ(w.stav(), media::StavZapisu::zapisuje);
  w.zacniRelaci(t0);
  EXPECT_FALSE(v->pripoj({320, 240, 1280, px, t0 - 1s}));                // before the session: refused
  EXPECT_FALSE(v->pripoj({320, 240, 100, px, t0}));                      // rows shorter than the width
  EXPECT_TRUE(v->pripoj({320, 240, 1280, px, t0 + 100ms}));
  EXPECT_EQ(w.stav(), media::StavZapisu::zapisuje);
  EXPECT_FALSE(v->pripoj({320, 240, 1280, px, t0 + 100ms}));  // same time
  EXPECT_EQ(w.stav(), media::StavZapisu::selhalo);
  ASSERT_TRUE(w.chyba().has_value());
  EXPECT_EQ(w.chyba()->domena, "tyrka.media");
  EXPECT_NE(w.chyba()->text().find("není pozdější"), std::string::npos) << w.chyba()->text();
  EXPECT_FALSE(v->pripravenNaData());
  EXPECT_FALSE(a->pripravenNaData());
  EXPECT_FALSE(a->pripoj(media::ZvukovyBlok::monoFloat(sinus(440, 48000, 0, 960), 48000, t0 + 200ms)));
  EXPECT_FALSE(w.dokonci());
  EXPECT_EQ(w.stav(), media::StavZapisu::selhalo);
}

TEST(ZapisFilmu, ZacatekKterySeNepovedeJeSelhaniSChybouKnihovny) {
  DocasnaSlozka d;
  media::ZapisFilmu w(d / "neni" / "video.mov");
  w.pridejZvuk({});
  EXPECT_FALSE(w.zacni());
  EXPECT_EQ(w.stav(), media::StavZapisu::selhalo);
  ASSERT_TRUE(w.chyba().has_value());
  EXPECT_EQ(w.chyba()->domena, "FFmpeg");
  EXPECT_NE(w.chyba()->kod, 0);
  EXPECT_FALSE(w.chyba()->duvod.empty());
  // The system error beneath FFmpeg's code travels with it: the folder does not exist.
  EXPECT_EQ(w.chyba()->priciny, (std::vector<media::ChybaZapisu::Pricina>{{"POSIX", ENOENT}}));
  EXPECT_FALSE(w.dokonci());

  media::ZapisFilmu prazdny(d / "prazdny.mov");
  EXPECT_FALSE(prazdny.zacni());  // no tracks
  media::ZapisFilmu m4a(d / "a.m4a", {.kontejner = media::KontejnerFilmu::m4a});
  EXPECT_EQ(m4a.pridejVideo({.sirka = 320, .vyska = 240}), nullptr);
  EXPECT_EQ(m4a.pridejZvuk({.frekvence_hz = 0}), nullptr);
}

// A picture encoder that is held up (a slow machine, a large screen) must not hold the sound back: the sound
// has its own encoder thread, so its queue keeps draining and no block is refused.
TEST(ZapisFilmu, ZvukNecekaNaZdrzenyKoderObrazu) {
  DocasnaSlozka d;
  auto pustit = std::make_shared<std::promise<void>>();
  std::shared_future<void> uvolneni = pustit->get_future().share();
  media::VolbyZapisuFilmu volby;
  volby.predSnimkem = [uvolneni] { uvolneni.wait(); };
  media::ZapisFilmu w(d / "video.mov", volby);
  auto* v = w.pridejVideo({.sirka = 320, .vyska = 240});
  auto* a = w.pridejZvuk({.fronta = 1000ms});
  ASSERT_TRUE(w.zacni());
  const auto t0 = ted();
  w.zacniRelaci(t0);
  auto px = std::make_shared<std::vector<uint8_t>>(320 * 240 * 4, 128);
  ASSERT_TRUE(v->pripoj({320, 240, 1280, px, t0}));  // the encoder now waits
  // Four times the sound queue's length while the picture encoder stands still.
  int prijato = 0;
  for (int i = 0; i < 200; ++i) {
    if (!pockejNa([&] { return a->pripravenNaData(); })) break;
    if (a->pripoj(media::ZvukovyBlok::monoFloat(sinus(440, 48000, i * 960, 960), 48000, t0 + i * 20ms))) ++prijato;
  }
  pustit->set_value();
  EXPECT_EQ(prijato, 200) << "sound was refused while the picture encoder was busy";
  ASSERT_TRUE(pockejNa([&] { return v->pripravenNaData(); }));
  ASSERT_TRUE(v->pripoj({320, 240, 1280, px, t0 + 3990ms}));
  ASSERT_TRUE(w.dokonci());
  const auto info = media::zjistiInfo(d / "video.mov");
  ASSERT_EQ(info.zvukoveStopy().size(), 1u);
  const auto& z = info.stopy[static_cast<size_t>(info.zvukoveStopy()[0])];
  ASSERT_TRUE(z.konec_s);
  EXPECT_NEAR(*z.konec_s, 4.0, 0.05);
}

// Sound that first arrives 0.7 s after the picture begins at the movie's start with silence, its own samples
// at their true time: no track starts late.
TEST(ZapisFilmu, PozdniZvukZacinaSObrazemTichem) {
  DocasnaSlozka d;
  const auto soubor = d / "video.mov";
  media::ZapisFilmu w(soubor);
  auto* v = w.pridejVideo({.sirka = 320, .vyska = 240});
  auto* a = w.pridejZvuk({});
  ASSERT_TRUE(w.zacni());
  const auto t0 = ted();
  w.zacniRelaci(t0);
  auto px = std::make_shared<std::vector<uint8_t>>(320 * 240 * 4, 128);
  for (int i = 0; i < 100; ++i) {  // 2 s of picture, sound from 0.7 s on
    const auto t = t0 + i * 20ms;
    if (i % 2 == 0) {
      ASSERT_TRUE(pockejNa([&] { return v->pripravenNaData(); }));
      ASSERT_TRUE(v->pripoj({320, 240, 1280, px, t}));
    }
    if (i >= 35) {
      ASSERT_TRUE(pockejNa([&] { return a->pripravenNaData(); }));
      ASSERT_TRUE(a->pripoj(media::ZvukovyBlok::monoFloat(sinus(440, 48000, i * 960, 960), 48000, t)));
    }
  }
  ASSERT_TRUE(w.dokonci());
  const auto i = ffprobe(soubor);
  ASSERT_EQ(i.proudy.size(), 2u);
  EXPECT_NEAR(std::stod(i.json["streams"][1].value("start_time", "9")), 0.0, 0.03);
  EXPECT_NEAR(std::stod(i.json["streams"][1].value("duration", "0")), 2.0, 0.05);
  // The tone itself is where it was recorded: silence up to 0.7 s, sound after.
  const auto hlasitost = tyrka::test::spustPrikaz({"ffmpeg", "-v", "info", "-i", soubor.string(), "-map", "0:a:0", "-af",
                                            "atrim=0.05:0.6,volumedetect", "-f", "null", "-"});
  EXPECT_NE(hlasitost.chyby.find("max_volume: -91"), std::string::npos) << hlasitost.chyby;
}

// A disk that is full (writes to /dev/full fail with ENOSPC): the failure names the system error beneath.
TEST(ZapisFilmu, PlnyDiskNeseSystemovouPricinu) {
  media::ZapisFilmu w("/dev/full");
  auto* a = w.pridejZvuk({});
  ASSERT_NE(a, nullptr);
  if (w.zacni()) {
    const auto t0 = ted();
    w.zacniRelaci(t0);
    for (int i = 0; i < 200 && w.stav() == media::StavZapisu::zapisuje; ++i) {
      if (!pockejNa([&] { return a->pripravenNaData() || w.stav() != media::StavZapisu::zapisuje; })) break;
      a->pripoj(media::ZvukovyBlok::monoFloat(sinus(440, 48000, i * 960, 960), 48000, t0 + i * 20ms));
    }
    EXPECT_FALSE(w.dokonci());
  }
  ASSERT_TRUE(w.chyba().has_value());
  EXPECT_EQ(w.chyba()->domena, "FFmpeg");
  EXPECT_EQ(w.chyba()->priciny, (std::vector<media::ChybaZapisu::Pricina>{{"POSIX", ENOSPC}}));
}

TEST(ZapisFilmu, ZrusenyZapisOdmitaData) {
  DocasnaSlozka d;
  media::ZapisFilmu w(d / "a.mov");
  auto* a = w.pridejZvuk({});
  ASSERT_TRUE(w.zacni());
  w.zacniRelaci(ted());
  w.zrus();
  EXPECT_EQ(w.stav(), media::StavZapisu::zruseno);
  EXPECT_FALSE(a->pripravenNaData());
  EXPECT_FALSE(a->pripoj(media::ZvukovyBlok::monoFloat(sinus(440, 48000, 0, 960), 48000, ted())));
  EXPECT_FALSE(w.dokonci());
}

// A full encoder queue says "not ready" and refuses the sample instead of making the caller wait.
TEST(ZapisFilmu, PlnaFrontaNeniPripravena) {
  DocasnaSlozka d;
  media::ZapisFilmu w(d / "video.mov");
  auto* v = w.pridejVideo({.sirka = 1920, .vyska = 1080, .frontaSnimku = 2});
  ASSERT_TRUE(w.zacni());
  const auto t0 = ted();
  w.zacniRelaci(t0);
  auto px = std::make_shared<std::vector<uint8_t>>(1920 * 1080 * 4, 90);
  int prijato = 0, nepripraven = 0;
  for (int i = 0; i < 100; ++i) {
    if (!v->pripravenNaData()) {
      ++nepripraven;
      continue;
    }
    if (v->pripoj({1920, 1080, 1920 * 4, px, t0 + i * 10ms})) ++prijato;
  }
  EXPECT_GT(nepripraven, 0);
  EXPECT_LT(prijato, 100);
  EXPECT_GE(prijato, 1);
  EXPECT_EQ(w.stav(), media::StavZapisu::zapisuje);
  EXPECT_TRUE(w.dokonci());
}

// A process writing in real time and killed with SIGKILL leaves files that read up to their last fragment.
TEST(ZapisFilmu, ProcesZabityBehemZapisuZanechaCitelnySoubor) {
  DocasnaSlozka d;
  struct Dite {
    std::filesystem::path soubor;
    pid_t pid = 0;
  };
  std::vector<Dite> deti;
  for (const char* rezim : {"m4a", "mov"}) {
    Dite dite{d / (std::string("zapis.") + rezim)};
    std::string program = MEDIA_ZAPIS_DO_PADA, r = rezim, cesta = dite.soubor.string();
    char* argv[] = {program.data(), r.data(), cesta.data(), nullptr};
    int roura[2];
    ASSERT_EQ(pipe2(roura, O_CLOEXEC), 0);
    posix_spawn_file_actions_t akce;
    posix_spawn_file_actions_init(&akce);
    posix_spawn_file_actions_adddup2(&akce, roura[1], 1);
    ASSERT_EQ(posix_spawn(&dite.pid, program.c_str(), &akce, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&akce);
    close(roura[1]);
    // The 6 s count from the moment the child writes (its start-up is not part of it).
    pollfd p{roura[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    char radek[16] = {};
    EXPECT_GT(read(roura[0], radek, sizeof radek - 1), 0);
    close(roura[0]);
    deti.push_back(dite);
  }
  std::this_thread::sleep_for(6s);  // real time: the children write at real pace and are killed mid-write
  for (auto& dite : deti) {
    ASSERT_EQ(kill(dite.pid, SIGKILL), 0);
    int stav = 0;
    ASSERT_EQ(waitpid(dite.pid, &stav, 0), dite.pid);
    EXPECT_TRUE(WIFSIGNALED(stav));
  }
  for (const auto& dite : deti) {
    const auto delka = media::delkaSouboru(dite.soubor);
    ASSERT_TRUE(delka.has_value()) << dite.soubor;
    EXPECT_GE(*delka, 4.0) << dite.soubor;
    media::CteckaZvuku c(dite.soubor);
    std::vector<float> v;
    while (auto k = c.dalsi()) v.insert(v.end(), k->vzorky.begin(), k->vzorky.end());
    EXPECT_GE(c.precteno(), 4 * 48000) << dite.soubor;
    EXPECT_NEAR(odhadFrekvence(v, 48000), 440, 1) << dite.soubor;
  }
}

}  // namespace
