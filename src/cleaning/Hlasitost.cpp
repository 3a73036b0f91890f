#include "cleaning/Hlasitost.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cleaning/Ctecka.h"
#include "platform/dsp/Vektory.h"

namespace tyrka::CisteniZvuku {

namespace {

constexpr int64_t kBlok = 4800;  // 100 ms
constexpr double kTicho = -70.0;

double hlasitost(double stredniCtverec) { return -0.691 + 10 * std::log10(std::max(stredniCtverec, 1e-20)); }

}  // namespace

KVazeni::KVazeni()
    : predfiltr({1.53512485958697, -2.69169618940638, 1.19839281085285}, {1.0, -1.69065929318241, 0.73248077421585}),
      hornipropust({1.0, -2.0, 1.0}, {1.0, -1.99004745483398, 0.99007225036621}) {}

void KVazeni::proved(float* p, int64_t n) {
  predfiltr.proved(p, n);
  hornipropust.proved(p, n);
}

double lufs(std::span<const double> e) {
  if (e.size() < 4) return kTicho;
  std::vector<double> z;
  z.reserve(e.size() - 3);
  for (size_t i = 3; i < e.size(); ++i) z.push_back((e[i - 3] + e[i - 2] + e[i - 1] + e[i]) / 19200.0);
  std::vector<double> absolutni;
  for (double v : z)
    if (hlasitost(v) > kTicho) absolutni.push_back(v);
  if (absolutni.empty()) return kTicho;
  double s = 0;
  for (double v : absolutni) s += v;
  const double prah = hlasitost(s / static_cast<double>(absolutni.size())) - 10;
  double soucet = 0;
  size_t pocet = 0;
  for (double v : absolutni) {
    if (hlasitost(v) > prah) {
      soucet += v;
      ++pocet;
    }
  }
  if (pocet == 0) return kTicho;
  return hlasitost(soucet / static_cast<double>(pocet));
}

double lufs(const std::filesystem::path& soubor) {
  Ctecka c(soubor);
  KVazeni k;
  std::vector<float> blok(kBlok);
  std::vector<double> energie;
  for (int64_t p = 0; p + kBlok <= c.delka(); p += kBlok) {
    c.cti(kBlok, blok.data());
    k.proved(blok.data(), kBlok);
    energie.push_back(dsp::sumaCtvercu(blok.data(), kBlok));
  }
  return lufs(energie);
}

}  // namespace tyrka::CisteniZvuku
