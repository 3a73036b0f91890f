// The level spectrum: band edges, levels of tones and silence, the staleness of a source, the rings, and the
// indicator's smoothing.

#include "recorder/Spektrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tyrka {
namespace {

std::vector<float> ton(double hz, double rate, size_t n, float amplituda = 0.5f) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = amplituda * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
  return v;
}

TEST(Spektrum, HranyPasem) {
  EXPECT_EQ(Spektrum::hrany(48000), (std::array<int, 7>{4, 8, 15, 27, 50, 92, 171}));
  EXPECT_EQ(Spektrum::hrany(16000), (std::array<int, 7>{13, 24, 44, 81, 150, 277, 512}));
  // Limited to 1 … 1023.
  EXPECT_EQ(Spektrum::hrany(8000).back(), 1023);
  EXPECT_EQ(Spektrum::hrany(1e9).front(), 1);
  EXPECT_THROW(Spektrum::hrany(0), std::invalid_argument);
}

TEST(Spektrum, DigitalniTichoJeMinus140) {
  const Spektrum::Fft fft;
  const auto okno = Spektrum::hannovoOkno();
  for (float hodnota : {0.0f, 1e-7f}) {  // mean square 1e-14 is still silence
    const std::vector<float> ticho(Spektrum::kVelikost, hodnota);
    const auto db = Spektrum::dbPasem(ticho, 48000, fft, okno);
    EXPECT_EQ(db.celkem, -140.0f);
    for (float b : db.pasma) EXPECT_EQ(b, -140.0f);
    EXPECT_EQ(Spektrum::naZobrazeni(db), Spektrum::Pasma{});
  }
}

// A tone puts its energy into its own band; the shares of the bands sum to the mean-square level.
TEST(Spektrum, TonVeSvemPasmu) {
  struct Pripad {
    double hz;
    double rate;
    int pasmo;
  };
  const Spektrum::Fft fft;
  const auto okno = Spektrum::hannovoOkno();
  for (const auto& p : {Pripad{1000, 48000, 3}, Pripad{1000, 16000, 3}, Pripad{250, 48000, 1},
                        Pripad{3000, 48000, 5}, Pripad{140, 16000, 0}}) {
    const auto db = Spektrum::dbPasem(ton(p.hz, p.rate, Spektrum::kVelikost), p.rate, fft, okno);
    // 0.5 amplitude: mean square 0.125 = −9 dB, nearly all of it in the tone's band.
    EXPECT_NEAR(db.pasma[static_cast<size_t>(p.pasmo)], -9.03, 0.3) << p.hz << " Hz @ " << p.rate;
    EXPECT_NEAR(db.celkem, -9.03, 0.3);
    const auto zobrazeni = Spektrum::naZobrazeni(db);
    for (int i = 0; i < Spektrum::kPasem; ++i) {
      // Other bands see only the window's leakage, a hair above −54 dB at most.
      if (i == p.pasmo) {
        EXPECT_EQ(zobrazeni[static_cast<size_t>(i)], 1.0f) << p.hz << " Hz";
      } else {
        EXPECT_LT(zobrazeni[static_cast<size_t>(i)], 0.02f) << p.hz << " Hz, pásmo " << i;
      }
    }
  }
}

TEST(Spektrum, PrevodDecibeluNaZobrazeni) {
  struct Pripad {
    float pasmo;
    float celkem;
    float zobrazeno;
  };
  for (const auto& p : {Pripad{-18, -20, 1}, Pripad{-10, -10, 1}, Pripad{-36, -20, 0.5f}, Pripad{-54, -20, 0},
                        Pripad{-70, -20, 0}, Pripad{-40, -50.1f, 0}, Pripad{-40, -50, 14.0f / 36.0f}}) {
    Spektrum::DbPasem db;
    db.pasma.fill(p.pasmo);
    db.celkem = p.celkem;
    EXPECT_FLOAT_EQ(Spektrum::naZobrazeni(db)[2], p.zobrazeno) << p.pasmo << " / " << p.celkem;
  }
}

TEST(Spektrum, ZdrojStarsiNezCtvrtSekundySeNepocita) {
  Spektrum s;
  const double t = 1'760'000'000.0;
  const auto v = ton(1000, 48000, Spektrum::kVelikost);
  s.zapis(0, v.data(), static_cast<long long>(v.size()), 1, 48000, t);
  EXPECT_EQ(s.pasma(t + 0.24)[3], 1.0f);
  EXPECT_EQ(s.pasma(t + 0.25), Spektrum::Pasma{});
  s.vynuluj();
  EXPECT_EQ(s.pasma(t), Spektrum::Pasma{});
}

TEST(Spektrum, KruhDrziPoslednich2048VzorkuVPoradi) {
  // A tone written in uneven blocks, longer than the ring: the ring reads like the tone's last 2048 samples.
  const auto v = ton(440, 48000, 5000, 0.05f);
  Spektrum s;
  for (size_t od = 0; od < v.size(); od += 700) {
    const size_t kus = std::min<size_t>(700, v.size() - od);
    s.zapis(1, v.data() + od, static_cast<long long>(kus), 1, 48000, 100.0);
  }
  const auto ocekavana = s.pasmaTestu(v, 48000);
  const auto pasma = s.pasma(100.1);
  EXPECT_EQ(std::vector<float>(pasma.begin(), pasma.end()), ocekavana);
  EXPECT_GT(pasma[2], 0.0f);  // 440 Hz: band 342–632 Hz
}

TEST(Spektrum, KazdePasmoUkazujeHlasitejsiZdroj) {
  Spektrum s;
  const auto mikrofon = ton(1000, 48000, Spektrum::kVelikost, 0.02f);  // band 3, about −37 dB
  const auto pocitac = ton(250, 16000, Spektrum::kVelikost, 0.5f);      // band 1, −9 dB, at 16 kHz
  s.zapis(0, mikrofon.data(), Spektrum::kVelikost, 1, 48000, 10.0);
  s.zapis(1, pocitac.data(), Spektrum::kVelikost, 1, 16000, 10.0);
  const auto p = s.pasma(10.1);
  EXPECT_EQ(p[1], 1.0f);
  EXPECT_NEAR(p[3], (-36.98f + 54.0f) / 36.0f, 0.02f);
  EXPECT_EQ(p[5], 0.0f);
}

TEST(Spektrum, PasmaTestuPotrebujiCelyBlok) {
  Spektrum s;
  EXPECT_EQ(s.pasmaTestu(ton(1000, 48000, 2047), 48000), std::vector<float>(6, 0.0f));
}

TEST(VlnaPlynule, RychleStoupaPomaluKlesa) {
  VlnaPlynule v{std::vector<float>(6, 0.0f)};
  const std::vector<float> plno(6, 1.0f);
  for (float ocekavano : {0.703125f, 0.9140625f, 0.9765625f, 0.9921875f}) {
    EXPECT_TRUE(v.krok(plno));
    EXPECT_EQ(v.hodnoty[0], ocekavano);
  }
  VlnaPlynule w{std::vector<float>(6, 1.0f)};
  for (float ocekavano : {0.7890625f, 0.625f, 0.4921875f, 0.3828125f, 0.296875f, 0.2265625f, 0.171875f, 0.125f,
                          0.09375f, 0.0625f, 0.0390625f, 0.0234375f, 0.0f}) {
    EXPECT_TRUE(w.krok(std::vector<float>{}));  // missing values count as 0
    EXPECT_EQ(w.hodnoty[5], ocekavano);
  }
  EXPECT_FALSE(w.krok(std::vector<float>{}));  // silent: no change, no drawing
}

TEST(VlnaPlynule, KrokBezZmenyHlasiFalse) {
  VlnaPlynule v{std::vector<float>(6, 0.5f)};
  EXPECT_FALSE(v.krok(std::vector<float>(6, 0.5f)));
  // A value that quantises back to the stored one is no change either.
  EXPECT_FALSE(v.krok(std::vector<float>(6, 0.5f + 0.001f)));
  VlnaPlynule prazdna;
  EXPECT_FALSE(prazdna.krok(std::vector<float>(6, 1.0f)));
}

}  // namespace
}  // namespace tyrka
