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
  VyhlazeniZesileni v;
  for (float x : g) v.pridej(x);
  v.dokonci();
  return v.hotove();
}

VyhlazeniZesileni::VyhlazeniZesileni() {
  for (int k = 0; k <= 2 * kPolomer; ++k) {
    w_[k] = std::exp(-static_cast<float>((k - kPolomer) * (k - kPolomer)) / 12.5f);
    soucetVah_ += w_[k];
  }
}

void VyhlazeniZesileni::pridej(float g) {
  g_.push_back(g);
  // Values whose neighbourhood ends 2·7 blocks before the newest gain no longer depend on the end.
  spocitej(static_cast<int>(g_.size()) - 2 * kPolomer);
}

void VyhlazeniZesileni::dokonci() { spocitej(static_cast<int>(g_.size())); }

// Makes the smoothed values up to index `do_` (exclusive) final, with the curve as long as it is now; every
// index and sum exactly as for a finished curve of that length.
void VyhlazeniZesileni::spocitej(int do_) {
  const int n = static_cast<int>(g_.size());
  if (n == 0) return;
  // The running minimum is final where its window lies inside the known curve or the curve has ended.
  const int mDo = do_ >= n ? n : std::min(n, do_ + kPolomer);
  for (int i = static_cast<int>(m_.size()); i < mDo; ++i) {
    const int od = std::max(i - kPolomer, 0);
    const int po = std::min(i + kPolomer, n - 1);
    m_.push_back(*std::min_element(g_.begin() + od, g_.begin() + po + 1));
  }
  const int mn = static_cast<int>(m_.size());
  for (int i = static_cast<int>(out_.size()); i < do_; ++i) {
    float s = 0.0f;
    for (int k = 0; k <= 2 * kPolomer; ++k) {
      const int j = std::clamp(i + k - kPolomer, 0, n - 1);
      s += w_[k] * m_[static_cast<size_t>(std::min(j, mn - 1))];
    }
    out_.push_back(s / soucetVah_);
  }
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
