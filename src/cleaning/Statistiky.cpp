#include "cleaning/Statistiky.h"

#include <algorithm>
#include <cmath>

#include "cleaning/Ctecka.h"
#include "cleaning/FFT.h"
#include "cleaning/Hlidac.h"
#include "platform/dsp/Vektory.h"

namespace tyrka::CisteniZvuku {

Statistika statistika(const std::filesystem::path& soubor, Hlidac& h) {
  Ctecka c(soubor);
  Statistika s;
  s.delka = c.delka();
  s.decim.reserve(std::min(static_cast<size_t>(s.delka / 6 + 1), kDecimMax));
  std::vector<float> blok(kRamec);
  for (int64_t p = 0; p < s.delka; p += kRamec) {
    const int64_t k = std::min(s.delka - p, kRamec);
    c.cti(k, blok.data());
    const float e = dsp::sumaCtvercu(blok.data(), k);
    s.ramce.push_back(e);
    s.suma += e;
    s.spicka = std::max(s.spicka, dsp::maxMagnituda(blok.data(), k));
    for (int64_t i = 0; i < k && s.decim.size() < kDecimMax; i += 6) s.decim.push_back(blok[static_cast<size_t>(i)]);
    if (s.ramce.size() % 200 == 0) h.over();
  }
  return s;
}

float predzesileni(const Statistika& s, int64_t n) {
  if (n < kRamec) return 1;
  const int64_t f = n / kRamec;
  std::vector<double> r(static_cast<size_t>(f), 0.0);
  for (int64_t i = 0; i < f && i < static_cast<int64_t>(s.ramce.size()); ++i)
    r[static_cast<size_t>(i)] = std::sqrt(s.ramce[static_cast<size_t>(i)] / kRamec);
  std::sort(r.begin(), r.end());
  const size_t c = static_cast<size_t>(std::floor(static_cast<double>(f) * 0.7));
  double soucet = 0;
  for (size_t i = c; i < r.size(); ++i) soucet += r[i] * r[i];
  const double L = std::sqrt(soucet / static_cast<double>(r.size() - c));
  if (L >= 0.0000001) return static_cast<float>(std::min(0.05011872336272722 / L, 100.0));
  return 1;
}

namespace {

// The first n samples of a signal: the signal itself when it is that long, otherwise a copy padded with zeros in
// `kopie`. (The 8 kHz copies run to 19 MB each: copying both, for two searches, set the cleaning's peak memory.)
const float* prvnichN(std::span<const float> a, int64_t n, std::vector<float>& kopie) {
  if (static_cast<int64_t>(a.size()) >= n) return a.data();
  kopie.assign(static_cast<size_t>(n), 0.0f);
  std::copy(a.begin(), a.end(), kopie.begin());
  return kopie.data();
}

}  // namespace

Zpozdeni zpozdeni(std::span<const float> a, std::span<const float> b, int64_t n) {
  if (n < 1) return {};
  constexpr int kN = 32768, kPolovina = kN / 2, kBlokY = 16384, kMaxPosun = 8000, kBlokX = kBlokY + kMaxPosun;
  std::vector<float> kopieX, kopieY;
  const float* x = prvnichN(a, n, kopieX);
  const float* y = prvnichN(b, n, kopieY);

  FFT fft(kN);
  std::vector<float> vx(kN), vy(kN), xr(kPolovina), xi(kPolovina), yr(kPolovina), yi(kPolovina);
  std::vector<float> sr(kPolovina, 0.0f), si(kPolovina, 0.0f);
  for (int64_t t = 0; t < n; t += kBlokY) {
    const int64_t kx = std::min<int64_t>(n - t, kBlokX), ky = std::min<int64_t>(n - t, kBlokY);
    std::fill(vx.begin(), vx.end(), 0.0f);
    std::fill(vy.begin(), vy.end(), 0.0f);
    std::copy_n(x + t, kx, vx.begin());
    std::copy_n(y + t, ky, vy.begin());
    fft.dopredu(vx.data(), xr.data(), xi.data());
    fft.dopredu(vy.data(), yr.data(), yi.data());
    // X·conj(Y); the packed DC and Nyquist terms are real and multiply on their own.
    sr[0] += xr[0] * yr[0];
    si[0] += xi[0] * yi[0];
    for (int k = 1; k < kPolovina; ++k) {
      sr[static_cast<size_t>(k)] += xr[static_cast<size_t>(k)] * yr[static_cast<size_t>(k)] +
                                    xi[static_cast<size_t>(k)] * yi[static_cast<size_t>(k)];
      si[static_cast<size_t>(k)] += xi[static_cast<size_t>(k)] * yr[static_cast<size_t>(k)] -
                                    xr[static_cast<size_t>(k)] * yi[static_cast<size_t>(k)];
    }
  }
  std::vector<float> r(kN);
  fft.zpet(sr.data(), si.data(), r.data());

  int64_t nejlepsi = 0;
  float hodnota = -1;
  const int64_t mez = std::min<int64_t>(n, kMaxPosun);
  for (int64_t k = 0; k < mez; ++k) {
    const float m = std::fabs(r[static_cast<size_t>(k)]);
    if (m > hodnota) {
      hodnota = m;
      nejlepsi = k;
    }
  }
  const float soucin = dsp::skalarniSoucin(x + nejlepsi, y, n - nejlepsi);
  const float ex = dsp::sumaCtvercu(x, n), ey = dsp::sumaCtvercu(y, n);
  const double c = std::fabs(static_cast<double>(soucin)) /
                   (std::sqrt(static_cast<double>(ex) * static_cast<double>(ey)) + 0.000000000001);
  return {nejlepsi * 6, static_cast<float>(c)};
}

float meritkoDF(const std::filesystem::path& soubor, int64_t n) {
  Ctecka c(soubor);
  std::vector<float> blok(kRamec), rms, spicky;
  for (int64_t p = 0; p < n; p += kRamec) {
    const int64_t k = std::min(n - p, kRamec);
    c.cti(k, blok.data());
    rms.push_back(std::sqrt(dsp::sumaCtvercu(blok.data(), k) / static_cast<float>(k)));
    spicky.push_back(dsp::maxMagnituda(blok.data(), k));
  }
  if (rms.empty()) return 1;
  std::sort(rms.begin(), rms.end());
  std::sort(spicky.begin(), spicky.end());
  const size_t pocet = rms.size();
  const size_t c0 = static_cast<size_t>(std::floor(static_cast<double>(pocet) * 0.7));
  float soucet = 0;
  for (size_t i = c0; i < pocet; ++i) soucet += rms[i] * rms[i];
  const float L = std::sqrt(soucet / static_cast<float>(pocet - c0));
  if (!(L >= 0.0000001f)) return 1;
  const float P = spicky[std::min(pocet - 1, static_cast<size_t>(std::floor(static_cast<double>(pocet) * 0.995)))];
  const float h = 0.05011873f / L;
  if (P <= 0.0000001f) return std::min(h, 100.0f);
  return std::min({h, 100.0f, 1.0f / P});
}

}  // namespace tyrka::CisteniZvuku
