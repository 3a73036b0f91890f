// The level formula, and the measurement of captured blocks: levels, the spectrum's rings, the signal
// times and the weak-microphone watch.

#include "recorder/UrovneZvuku.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "recorder/Spektrum.h"

namespace tyrka {
namespace {

using std::chrono::system_clock;

TEST(Uroven, VzorecPodleRms) {
  struct Pripad {
    float rms;
    float uroven;
  };
  for (const auto& p : {Pripad{0.1f, 0.75f}, Pripad{0.01f, 0.25f}, Pripad{0.001f, 0.0f}, Pripad{0.0f, 0.0f},
                        Pripad{0.5f, 1.0f}, Pripad{0.00316228f, 0.0f}, Pripad{0.316228f, 1.0f}}) {
    EXPECT_NEAR(urovenZRms(p.rms), p.uroven, 1e-5) << "rms " << p.rms;
  }
}

media::ZvukovyBlok konstantni(float hodnota, int64_t snimku, int kanaly = 1) {
  std::vector<float> v(static_cast<size_t>(snimku * kanaly), hodnota);
  auto b = media::ZvukovyBlok::monoFloat(v, 48000, std::chrono::seconds(1));
  b.kanaly = kanaly;
  b.snimku = snimku;
  return b;
}

struct Zaznam {
  std::vector<std::pair<TypVystupu, system_clock::time_point>> signaly;
  std::vector<std::pair<float, double>> hlidac;
};

struct Mereni {
  Zaznam z;
  Spektrum spektrum;
  system_clock::time_point ted = system_clock::time_point(std::chrono::seconds(1'760'000'000));
  UrovneZvuku urovne{{.signal = [this](TypVystupu t, system_clock::time_point k) { z.signaly.emplace_back(t, k); },
                      .hlidac = [this](float rms, double cas) { z.hlidac.emplace_back(rms, cas); }},
                     &spektrum,
                     [this] { return ted; }};
  double tedS() const { return std::chrono::duration<double>(ted.time_since_epoch()).count(); }
};

TEST(MereniUrovne, UrovenSkaceNahoruAKlesaPoOsmdesatiPetiSetinach) {
  Mereni m;
  m.urovne.zmerUroven(konstantni(0.5f, 4800), TypVystupu::zvuk, false);
  EXPECT_FLOAT_EQ(m.urovne.urovenSystem(), 1.0f);
  float ocekavano = 1.0f;
  for (int i = 0; i < 3; ++i) {
    m.urovne.zmerUroven(konstantni(0.0f, 4800), TypVystupu::zvuk, false);
    ocekavano *= 0.85f;
    EXPECT_FLOAT_EQ(m.urovne.urovenSystem(), ocekavano);
  }
  m.urovne.zmerUroven(konstantni(0.1f, 4800), TypVystupu::zvuk, false);  // 0.75 is above 0.614
  EXPECT_FLOAT_EQ(m.urovne.urovenSystem(), 0.75f);
  EXPECT_FLOAT_EQ(m.urovne.urovenMikVidea(), 0.0f);
}

TEST(MereniUrovne, SchuzkaKrmiHlidaceVideoNe) {
  Mereni m;
  m.urovne.zmerUroven(konstantni(0.02f, 480), TypVystupu::zvuk, false);
  ASSERT_EQ(m.z.hlidac.size(), 1u);
  EXPECT_NEAR(m.z.hlidac[0].first, 0.02f, 1e-6);
  EXPECT_DOUBLE_EQ(m.z.hlidac[0].second, m.tedS());
  m.urovne.zmerUroven(konstantni(0.02f, 480), TypVystupu::zvuk, true);
  m.urovne.zmerUroven(konstantni(0.02f, 480), TypVystupu::mikrofon, true);
  EXPECT_EQ(m.z.hlidac.size(), 1u);
}

TEST(MereniUrovne, MikrofonVideaMaVlastniUrovenASignal) {
  Mereni m;
  m.urovne.zmerUroven(konstantni(0.1f, 480), TypVystupu::mikrofon, true);
  EXPECT_FLOAT_EQ(m.urovne.urovenMikVidea(), 0.75f);
  EXPECT_FLOAT_EQ(m.urovne.urovenSystem(), 0.0f);
  ASSERT_EQ(m.z.signaly.size(), 1u);
  EXPECT_EQ(m.z.signaly[0].first, TypVystupu::mikrofon);
  EXPECT_EQ(m.z.signaly[0].second, m.ted);
}

TEST(MereniUrovne, DigitalniTichoSignalNeposouva) {
  Mereni m;
  m.urovne.zmerUroven(konstantni(0.000001f, 480), TypVystupu::zvuk, false);  // exactly at the threshold
  m.urovne.zmerUroven(konstantni(0.0f, 480), TypVystupu::zvuk, false);
  EXPECT_TRUE(m.z.signaly.empty());
  m.urovne.zmerUroven(konstantni(0.0000011f, 480), TypVystupu::zvuk, false);
  EXPECT_EQ(m.z.signaly.size(), 1u);
}

TEST(MereniUrovne, CelociselnyBlokNicNemeni) {
  Mereni m;
  media::ZvukovyBlok b;
  b.format = media::FormatVzorku::int16;
  b.snimku = 2400;
  b.roviny.emplace_back(4800, std::byte{0x7f});
  m.urovne.zmerUroven(b, TypVystupu::zvuk, false);
  EXPECT_FLOAT_EQ(m.urovne.urovenSystem(), 0.0f);
  EXPECT_TRUE(m.z.signaly.empty());
  EXPECT_TRUE(m.z.hlidac.empty());
  EXPECT_EQ(m.spektrum.pasma(m.tedS()), Spektrum::Pasma{});
}

// The ring takes the first channel of an interleaved block; a block claiming more frames than its data
// holds moves the level but writes nothing to the ring.
TEST(MereniUrovne, KruhDostavaPrvniKanal) {
  std::vector<float> ton(Spektrum::kVelikost);
  for (size_t i = 0; i < ton.size(); ++i) ton[i] = 0.5f * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
  std::vector<float> prokladane;
  for (float x : ton) {
    prokladane.push_back(x);
    prokladane.push_back(0.0f);  // a silent second channel
  }
  auto b = media::ZvukovyBlok::monoFloat(prokladane, 48000, {});
  b.kanaly = 2;
  b.snimku = static_cast<int64_t>(ton.size());

  Mereni m;
  m.urovne.zmerUroven(b, TypVystupu::zvuk, false);
  const auto pasma = m.spektrum.pasma(m.tedS());
  Spektrum jenTon;
  const auto ocekavana = jenTon.pasmaTestu(ton, 48000);
  EXPECT_EQ(std::vector<float>(pasma.begin(), pasma.end()), ocekavana);
  EXPECT_GT(pasma[3], 0.5f);  // 1 kHz lies in the band 632–1170 Hz

  Mereni kratky;
  auto lzivy = b;
  lzivy.snimku = b.snimku + 1;
  kratky.urovne.zmerUroven(lzivy, TypVystupu::zvuk, false);
  EXPECT_GT(kratky.urovne.urovenSystem(), 0.5f);
  EXPECT_EQ(kratky.spektrum.pasma(kratky.tedS()), Spektrum::Pasma{});
}

TEST(RmsBloku, KazdyCtvrtyFloatPresRoviny) {
  // Two planes of 8 floats: the values at overall positions 0, 4, 8, 12 are 1, 1, 1, 1 → sum 4 over
  // 64 bytes ÷ 16 = 4 → RMS 1.
  media::ZvukovyBlok b;
  b.prokladany = false;
  b.kanaly = 2;
  b.snimku = 8;
  for (int r = 0; r < 2; ++r) {
    std::vector<float> v{1, 5, 5, 5, 1, 5, 5, 5};
    b.roviny.emplace_back(32);
    std::memcpy(b.roviny.back().data(), v.data(), 32);
  }
  ASSERT_TRUE(rmsBloku(b).has_value());
  EXPECT_FLOAT_EQ(*rmsBloku(b), 1.0f);
  media::ZvukovyBlok maly;
  maly.roviny.emplace_back(3);
  EXPECT_FALSE(rmsBloku(maly).has_value());
}

}  // namespace
}  // namespace tyrka
