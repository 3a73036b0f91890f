#include "base/KrivkaZesileni.h"

#include <algorithm>
#include <cmath>

namespace tyrka {
namespace {
constexpr int kPolomer = 7;
}

std::vector<float> zesileniBloku(const std::vector<float>& spicky, const std::vector<float>& rms, float cilSpicka,
                                 float cilRms, float maxZes) {
  const auto podil = [](float cil, float delitel) { return delitel <= 1e-6f ? 100000.0f : cil / delitel; };
  const std::size_t n = std::min(spicky.size(), rms.size());
  std::vector<float> g(n);
  for (std::size_t i = 0; i < n; ++i)
    g[i] = std::min({podil(cilSpicka, spicky[i]), podil(cilRms, rms[i]), maxZes});
  return g;
}

std::vector<float> vyhladZesileni(const std::vector<float>& g) {
  const int n = static_cast<int>(g.size());
  if (n == 0) return {};
  std::vector<float> m(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int od = std::max(i - kPolomer, 0);
    const int po = std::min(i + kPolomer, n - 1);
    m[static_cast<size_t>(i)] = *std::min_element(g.begin() + od, g.begin() + po + 1);
  }
  float w[2 * kPolomer + 1];
  float soucetVah = 0.0f;
  for (int k = 0; k <= 2 * kPolomer; ++k) {
    w[k] = std::exp(-static_cast<float>((k - kPolomer) * (k - kPolomer)) / 12.5f);
    soucetVah += w[k];
  }
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float s = 0.0f;
    for (int k = 0; k <= 2 * kPolomer; ++k) {
      const int j = std::clamp(i + k - kPolomer, 0, n - 1);
      s += w[k] * m[static_cast<size_t>(j)];
    }
    out[static_cast<size_t>(i)] = s / soucetVah;
  }
  return out;
}

float zesileniV(const std::vector<float>& g, int64_t F, int64_t pozice) {
  const int64_t n = static_cast<int64_t>(g.size());
  if (n == 0) return 1.0f;
  const double t = static_cast<double>(pozice - F / 2) / static_cast<double>(F);
  const int64_t k = std::clamp<int64_t>(static_cast<int64_t>(std::floor(t)), 0, n - 1);
  const int64_t k2 = std::min(k + 1, n - 1);
  const float a = static_cast<float>(std::clamp(t - static_cast<double>(k), 0.0, 1.0));
  return a * g[static_cast<size_t>(k2)] + (1.0f - a) * g[static_cast<size_t>(k)];
}

}  // namespace tyrka
