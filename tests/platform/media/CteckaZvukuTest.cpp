// Reading audio tracks: exact lengths (encoder priming and padding), track choice, chunking, timing,
// and errors that must not pass for the end of a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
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

namespace media = tyrka::media;
using namespace tyrka::test;
using namespace std::chrono_literals;

namespace {

struct PripadDelky {
  const char* pripona;
  bool fragmenty;
  int64_t snimku;
};

class PresnaDelka : public ::testing::TestWithParam<PripadDelky> {};

// A file written from N frames reads back as exactly N frames, in time with what was written
// (AAC priming removed at the start, the last frame's padding cut at the end).
TEST_P(PresnaDelka, SouborZNaszehoZapisuMaPresneNSnimku) {
  const auto p = GetParam();
  DocasnaSlozka d;
  const auto soubor = d / (std::string("ton") + p.pripona);
  // Noise-like content, so that a shift by a whole period cannot pass for no shift.
  std::vector<float> ton(static_cast<size_t>(p.snimku));
  uint32_t x = 12345;
  for (size_t i = 0; i < ton.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    ton[i] = 0.2f * std::sin(i * 0.07f) + 0.1f * (static_cast<float>(x >> 8) / 16777216.0f - 0.5f);
  }
  {
    media::ZapisZvuku z(soubor, {.fragmenty = p.fragmenty});
    // Blocks of odd sizes, so nothing lines up with the encoder's frames.
    int64_t od = 0;
    for (int64_t krok = 700; od < p.snimku; krok = krok * 3 % 5003 + 1) {
      const int64_t n = std::min(krok, p.snimku - od);
      z.zapis(std::span<const float>(ton.data() + od, static_cast<size_t>(n)));
      od += n;
    }
    EXPECT_EQ(z.zapsanoSnimku(), p.snimku);
    z.dokonci();
  }
  media::CteckaZvuku c(soubor);
  EXPECT_EQ(c.odhadSnimku(), p.snimku);
  std::vector<float> v;
  while (auto k = c.dalsi()) v.insert(v.end(), k->vzorky.begin(), k->vzorky.end());
  EXPECT_EQ(c.precteno(), p.snimku);
  ASSERT_EQ(static_cast<int64_t>(v.size()), p.snimku);
  EXPECT_FALSE(c.zkracenyKonec());
  if (std::string(p.pripona) == ".m4a") {
    if (p.snimku >= 9600) {
      EXPECT_EQ(nejlepsiPosun(ton, v, 200), 0);  // not shifted by the priming
    }
  } else {
    for (size_t i = 0; i < v.size(); i += 997) EXPECT_NEAR(v[i], ton[i], 1.0 / 32768 + 1e-6) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formaty, PresnaDelka,
                         ::testing::Values(PripadDelky{".m4a", false, 48000}, PripadDelky{".m4a", false, 1000},
                                           PripadDelky{".m4a", false, 100003}, PripadDelky{".m4a", true, 48000},
                                           PripadDelky{".m4a", true, 1024}, PripadDelky{".m4a", true, 100003},
                                           PripadDelky{".caf", false, 48001}, PripadDelky{".wav", false, 12345}),
                         [](const auto& i) {
                           return std::string(i.param.pripona + 1) + (i.param.fragmenty ? "_fragmenty_" : "_") +
                                  std::to_string(i.param.snimku);
                         });

TEST(CteckaZvuku, SouborZFfmpegu) {
  DocasnaSlozka d;
  const auto soubor = udelejTon(d.cesta(), "ton.m4a", {.frekvence_hz = 1000, .delka_s = 2.0, .kodek = "aac"});
  media::CteckaZvuku c(soubor);
  EXPECT_EQ(c.zdrojovaFrekvence_hz(), 48000);
  const auto v = media::nactiZvuk(soubor);
  EXPECT_EQ(static_cast<int64_t>(v.size()), 96000);
  EXPECT_NEAR(odhadFrekvence(v, 48000), 1000, 1);
}

TEST(CteckaZvuku, PrevadiFrekvenciAKanalyPriCteni) {
  DocasnaSlozka d;
  const auto soubor = udelejTon(d.cesta(), "stereo.wav",
                                {.frekvence_hz = 500, .delka_s = 1.0, .vzorkovaciFrekvence_hz = 44100, .kanaly = 2});
  media::CteckaZvuku c(soubor, {.frekvence_hz = 48000, .kanaly = 1});
  EXPECT_EQ(c.zdrojovaFrekvence_hz(), 44100);
  EXPECT_EQ(c.zdrojoveKanaly(), 2);
  std::vector<float> v;
  while (auto k = c.dalsi()) v.insert(v.end(), k->vzorky.begin(), k->vzorky.end());
  EXPECT_NEAR(static_cast<double>(v.size()), 48000, 2);
  EXPECT_NEAR(odhadFrekvence(v, 48000), 500, 0.5);
  media::CteckaZvuku vlastni(soubor, {.frekvence_hz = 0, .kanaly = 0});
  EXPECT_EQ(vlastni.frekvence_hz(), 44100);
  EXPECT_EQ(vlastni.kanaly(), 2);
  std::vector<float> stereo;
  while (auto k = vlastni.dalsi()) stereo.insert(stereo.end(), k->vzorky.begin(), k->vzorky.end());
  ASSERT_EQ(stereo.size(), 2u * 44100);
  std::vector<float> levy;
  for (size_t i = 0; i < stereo.size(); i += 2) levy.push_back(stereo[i]);
  // Both channels carry the same tone: the mix keeps the level of one channel.
  EXPECT_NEAR(rms(v, 4800, 38400), rms(levy, 4410, 35280), 0.005);
}

TEST(CteckaZvuku, KusyMajiOmezenouVelikostAnavazujiVCase) {
  DocasnaSlozka d;
  const auto soubor = udelejTon(d.cesta(), "ton.m4a", {.delka_s = 3.0, .kodek = "aac"});
  media::CteckaZvuku c(soubor, {.kus_snimku = 4800});
  double dalsiCas = 0;
  int kusu = 0;
  while (auto k = c.dalsi()) {
    EXPECT_LE(k->snimku, 4800);
    EXPECT_EQ(static_cast<int64_t>(k->vzorky.size()), k->snimku);
    EXPECT_NEAR(k->cas_s, dalsiCas, 1e-6);
    dalsiCas = k->cas_s + static_cast<double>(k->snimku) / 48000;
    ++kusu;
  }
  EXPECT_EQ(kusu, 30);
  EXPECT_TRUE(c.naKonci());
  EXPECT_FALSE(c.dalsi().has_value());
}

// Reading into a reused chunk gives the same chunks as reading fresh ones, and a long read keeps one buffer.
TEST(CteckaZvuku, KusDoPripravenehoBufferuJeStejnyAPametNemeni) {
  DocasnaSlozka d;
  const auto soubor = udelejTon(d.cesta(), "ton.m4a", {.delka_s = 3.0, .kodek = "aac"});
  media::CteckaZvuku nove(soubor, {.kus_snimku = 4800});
  media::CteckaZvuku znovu(soubor, {.kus_snimku = 4800});
  media::KusZvuku kus;
  const float* buffer = nullptr;
  int kusu = 0;
  while (auto k = nove.dalsi()) {
    ASSERT_TRUE(znovu.dalsi(kus));
    EXPECT_EQ(kus.vzorky, k->vzorky);
    EXPECT_EQ(kus.snimku, k->snimku);
    EXPECT_EQ(kus.cas_s, k->cas_s);
    if (kusu++ == 0) buffer = kus.vzorky.data();
    EXPECT_EQ(kus.vzorky.data(), buffer) << "kus " << kusu;
  }
  EXPECT_FALSE(znovu.dalsi(kus));
  EXPECT_TRUE(kus.vzorky.empty());
  EXPECT_EQ(znovu.precteno(), nove.precteno());
}

// Tracks are listed and chosen in container order; a track that starts late keeps its place in time.
TEST(CteckaZvuku, VybiraStopuAZachovavaJejiZacatek) {
  DocasnaSlozka d;
  const auto soubor = d / "dve.mov";
  {
    media::ZapisFilmu w(soubor);
    auto* a = w.pridejZvuk({});
    auto* b = w.pridejZvuk({});
    ASSERT_TRUE(w.zacni());
    const auto t0 = ted();
    w.zacniRelaci(t0);
    for (int i = 0; i < 100; ++i) {  // 2 s in 20 ms blocks; track b starts 0.5 s later
      const auto t = t0 + i * 20ms;
      ASSERT_TRUE(pockejNa([&] { return a->pripravenNaData(); }));
      a->pripoj(media::ZvukovyBlok::monoFloat(sinus(300, 48000, i * 960, 960), 48000, t));
      if (i >= 25) {
        ASSERT_TRUE(pockejNa([&] { return b->pripravenNaData(); }));
        b->pripoj(media::ZvukovyBlok::monoFloat(sinus(1200, 48000, i * 960, 960), 48000, t));
      }
    }
    ASSERT_TRUE(w.dokonci());
  }
  const auto info = media::zjistiInfo(soubor);
  ASSERT_EQ(info.zvukoveStopy().size(), 2u);

  media::CteckaZvuku prvni(soubor, {.stopa = 0});
  EXPECT_EQ(prvni.pocetZvukovychStop(), 2);
  const auto v0 = media::nactiZvuk(soubor, {.stopa = 0});
  EXPECT_NEAR(odhadFrekvence(v0, 48000), 300, 1);
  EXPECT_NEAR(static_cast<double>(v0.size()), 96000, 1);

  media::CteckaZvuku druha(soubor, {.stopa = 1});
  // The movie's sound tracks start with its picture: the late track opens with 0.5 s of silence.
  auto kus = druha.dalsi();
  ASSERT_TRUE(kus.has_value());
  EXPECT_NEAR(kus->cas_s, 0.0, 0.025);  // within one AAC frame
  std::vector<float> v1 = kus->vzorky;
  while (auto k = druha.dalsi()) v1.insert(v1.end(), k->vzorky.begin(), k->vzorky.end());
  size_t ticho = 0;
  while (ticho < v1.size() && std::fabs(v1[ticho]) < 1e-3f) ++ticho;
  EXPECT_NEAR(static_cast<double>(ticho), 24000, 1024);  // the tone begins at its true time
  v1.erase(v1.begin(), v1.begin() + static_cast<std::ptrdiff_t>(std::min(ticho, v1.size())));
  EXPECT_NEAR(odhadFrekvence(v1, 48000), 1200, 2);

  EXPECT_THROW(media::CteckaZvuku(soubor, {.stopa = 2}), media::ChybaMedia);
}

// A fragmented file read while it is still being written: duration and samples up to the last fragment.
TEST(CteckaZvuku, RostouciSouborMaDelkuPosledihoFragmentu) {
  DocasnaSlozka d;
  const auto soubor = d / "mic.m4a";
  media::ZapisZvuku z(soubor, {.fragmenty = true});
  for (int s = 0; s < 3; ++s) z.zapis(std::span<const float>(sinus(440, 48000, s * 48000, 48000)));
  const auto delka = media::delkaSouboru(soubor);
  ASSERT_TRUE(delka.has_value());
  EXPECT_GE(*delka, 1.9);
  EXPECT_LE(*delka, 3.0);
  media::CteckaZvuku c(soubor);
  EXPECT_NEAR(static_cast<double>(c.odhadSnimku()), *delka * 48000, 48);
  while (c.dalsi()) {
  }
  EXPECT_NEAR(static_cast<double>(c.precteno()), *delka * 48000, 1100);

  for (int s = 3; s < 6; ++s) z.zapis(std::span<const float>(sinus(440, 48000, s * 48000, 48000)));
  EXPECT_GE(media::delkaSouboru(soubor).value_or(0), 4.9);
  z.dokonci();
  EXPECT_DOUBLE_EQ(media::delkaSouboru(soubor).value_or(0), 6.0);
}

// Copies of a growing movie cut at any byte read without error up to their last complete fragment.
TEST(CteckaZvuku, KopieRozepsanehoSouboruSeCteDoPoslednihoFragmentu) {
  DocasnaSlozka d;
  const auto soubor = d / "schuzka.mov";
  media::ZapisFilmu w(soubor);
  auto* a = w.pridejZvuk({});
  auto* b = w.pridejZvuk({});
  ASSERT_TRUE(w.zacni());
  const auto t0 = ted();
  w.zacniRelaci(t0);
  for (int i = 0; i < 250; ++i) {  // 5 s in 20 ms blocks
    const auto t = t0 + i * 20ms;
    const auto blok = media::ZvukovyBlok::monoFloat(sinus(440, 48000, i * 960, 960), 48000, t);
    ASSERT_TRUE(pockejNa([&] { return a->pripravenNaData() && b->pripravenNaData(); }));
    ASSERT_TRUE(a->pripoj(blok));
    ASSERT_TRUE(b->pripoj(blok));
  }
  // The sound reaches the muxer on the writer's own threads: take copies while the writer runs until one
  // holds what was queued (a loaded machine may need a while), then check that copy.
  const auto cela = d / "kopie.mov";
  decltype(nactiBajty(soubor)) kopie;
  media::InfoSouboru info;
  const auto konec = std::chrono::steady_clock::now() + 30s;
  do {
    std::this_thread::sleep_for(100ms);
    kopie = nactiBajty(soubor);
    zapisBajty(cela, kopie);
    try {
      info = media::zjistiInfo(cela);
    } catch (const media::ChybaMedia&) {
      continue;  // the header is not complete yet
    }
  } while (info.delka_s.value_or(0) < 3.9 && std::chrono::steady_clock::now() < konec);
  ASSERT_GT(kopie.size(), 1000u);
  ASSERT_EQ(w.stav(), media::StavZapisu::zapisuje);
  ASSERT_EQ(info.zvukoveStopy().size(), 2u);
  ASSERT_TRUE(info.delka_s.has_value());
  EXPECT_GE(*info.delka_s, 3.9);  // 1 s fragments: at most the last one is still being gathered
  for (int stopa = 0; stopa < 2; ++stopa) {
    media::CteckaZvuku c(cela, {.stopa = stopa});
    while (c.dalsi()) {
    }
    EXPECT_GE(c.precteno(), 48000 * 39 / 10) << stopa;
  }

  // Cut at many places: never an error, never more than was there, and it grows with the cut.
  int64_t predchozi = 0;
  for (int procent = 10; procent <= 97; procent += 3) {
    const double podil = procent / 100.0;
    const auto cast = d / "cast.mov";
    zapisBajty(cast, kopie, static_cast<size_t>(kopie.size() * podil));
    int64_t precteno = 0;
    try {
      media::CteckaZvuku c(cast);
      while (c.dalsi()) {
      }
      precteno = c.precteno();
    } catch (const media::ChybaMedia& e) {
      // Only a cut inside the header can be unreadable as a whole.
      EXPECT_LT(podil, 0.2) << e.what();
    }
    EXPECT_GE(precteno, predchozi) << podil;
    predchozi = precteno;
  }
  EXPECT_GE(predchozi, 48000 * 5 / 2);  // the cut fragment itself is left out
  EXPECT_TRUE(w.dokonci());
}

// Damage must surface as an error, never as a file that merely ends early.
TEST(CteckaZvuku, PoskozenySouborJeChyba) {
  DocasnaSlozka d;
  {
    const auto smeti = d / "smeti.m4a";
    std::mt19937 g(7);
    std::vector<char> b(200000);
    for (auto& x : b) x = static_cast<char>(g());
    zapisBajty(smeti, b);
    EXPECT_THROW(media::CteckaZvuku{smeti}, media::ChybaMedia);
    EXPECT_FALSE(media::delkaSouboru(smeti).has_value());
    EXPECT_FALSE(media::delkaSouboru(d / "neni.m4a").has_value());
  }
  // A whole (not fragmented) file whose sample table promises more than the file holds.
  const auto ton = udelejTon(d.cesta(), "ton.m4a", {.delka_s = 10.0, .kodek = "aac"});
  const auto predem = d / "predem.m4a";
  spustPrikaz({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", ton.string(), "-c", "copy", "-movflags",
               "+faststart", predem.string()});
  auto bajty = nactiBajty(predem);
  const auto zkraceny = d / "zkraceny.m4a";
  zapisBajty(zkraceny, bajty, bajty.size() * 6 / 10);
  EXPECT_THROW(
      {
        media::CteckaZvuku c(zkraceny);
        while (c.dalsi()) {
        }
      },
      media::ChybaMedia);
  // Audio data overwritten in the middle: the decoder's complaint is an error, not the end.
  std::mt19937 g(11);
  for (size_t i = bajty.size() / 3; i < bajty.size() / 2; ++i) bajty[i] = static_cast<char>(g());
  const auto prepsany = d / "prepsany.m4a";
  zapisBajty(prepsany, bajty);
  EXPECT_THROW(
      {
        media::CteckaZvuku c(prepsany);
        while (c.dalsi()) {
        }
      },
      media::ChybaMedia);
}

}  // namespace
