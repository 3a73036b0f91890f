// The suppressor alone: lengths and timing survive streaming, the limit bounds the attenuation.

#include "Potlaceni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tyrka::deepfilter {
namespace {

std::vector<int16_t> sum(std::size_t n, double amplituda, unsigned seed = 1) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d(0.0, amplituda * 32767.0);
  std::vector<int16_t> v(n);
  for (auto& x : v) x = static_cast<int16_t>(std::clamp(d(gen), -32768.0, 32767.0));
  return v;
}

double rms(std::span<const int16_t> v) {
  double s = 0;
  for (auto x : v) s += double(x) * x;
  return std::sqrt(s / double(std::max<std::size_t>(v.size(), 1))) / 32768.0;
}

TEST(Potlaceni, VystupMaStejnouDelkuJakoVstup) {
  for (bool kompenzovat : {false, true}) {
    for (std::size_t n : {0u, 1u, 479u, 480u, 481u, 48007u}) {
      const auto vstup = sum(n, 0.05);
      EXPECT_EQ(potlac(vstup, {.utlum_dB = 35, .kompenzovatZpozdeni = kompenzovat}).size(), n)
          << "n " << n << " kompenzace " << kompenzovat;
    }
  }
}

TEST(Potlaceni, PoKouscichStejneJakoNaJedenZatah) {
  const auto vstup = sum(48000 * 3 + 123, 0.05);
  const VolbyPotlaceni volby{.utlum_dB = 35, .kompenzovatZpozdeni = true};
  Potlacovac p(volby);
  std::vector<int16_t> poKouscich;
  std::size_t i = 0, kus = 1;
  while (i < vstup.size()) {
    const std::size_t k = std::min(kus, vstup.size() - i);
    p.pridej(std::span(vstup).subspan(i, k), poKouscich);
    i += k;
    kus = kus * 3 + 7;
  }
  p.dokonci(poKouscich);
  EXPECT_EQ(poKouscich, potlac(vstup, volby));
}

TEST(Potlaceni, NulovyUtlumNechaZvukBezeZmeny) {
  const auto vstup = sum(10000, 0.1);
  EXPECT_EQ(potlac(vstup, {.utlum_dB = 0, .kompenzovatZpozdeni = true}), vstup);
}

// Steady noise after the estimate settled (the last 2 of 6 s) falls by about the limit, never by more.
TEST(Potlaceni, UtlumSumuDrziLimit) {
  const auto vstup = sum(48000 * 6, 0.02);
  const auto konec = [](const std::vector<int16_t>& v) { return std::span(v).subspan(48000 * 4); };
  struct Pripad {
    int utlum_dB;
    double nejmene_dB, nejvice_dB;
  };
  for (const Pripad& p : {Pripad{6, 4, 7}, Pripad{12, 9, 13}, Pripad{35, 22, 36}}) {
    const auto vystup = potlac(vstup, {.utlum_dB = p.utlum_dB, .kompenzovatZpozdeni = true});
    const double pokles = 20 * std::log10(rms(konec(vstup)) / std::max(rms(konec(vystup)), 1e-9));
    EXPECT_GE(pokles, p.nejmene_dB) << "limit " << p.utlum_dB;
    EXPECT_LE(pokles, p.nejvice_dB) << "limit " << p.utlum_dB;
  }
}

TEST(Potlaceni, OdmitneFrekvenciBezDesetimilisekundovychRamcu) {
  EXPECT_THROW(Potlacovac({.frekvence_hz = 44110}), std::invalid_argument);
  EXPECT_THROW(Potlacovac({.frekvence_hz = 0}), std::invalid_argument);
  EXPECT_NO_THROW(Potlacovac({.frekvence_hz = 44100}));
}

}  // namespace
}  // namespace tyrka::deepfilter
