/*
 * Samples reach disk and come back through the cleaning's own writer and reader, so tests built on
 * these helpers depend on both.
 */
#include "PomocCisteni.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "cleaning/Ctecka.h"
#include "cleaning/Zapis.h"

namespace fs = std::filesystem;

namespace tyrka::test {

fs::path zapisCaf(const fs::path& cesta, const std::vector<float>& v) {
  CisteniZvuku::Zapis z(cesta, CisteniZvuku::Zapis::Typ::caf);
  z.zapis(v.data(), static_cast<int64_t>(v.size()));
  z.zavri();
  return cesta;
}

std::vector<float> nactiCele(const fs::path& cesta) {
  CisteniZvuku::Ctecka c(cesta);
  std::vector<float> v(static_cast<size_t>(c.delka()));
  c.cti(c.delka(), v.data());
  return v;
}

std::vector<float> rec(size_t n, unsigned semeno) {
  std::mt19937 g(semeno);
  std::normal_distribution<float> d(0.0f, 0.2f);
  std::vector<float> v(n);
  // The envelope runs from 0 to 1 with a period of 16,000 samples: full level at i = 4,000,
  // silence at 12,000.
  for (size_t i = 0; i < n; ++i)
    v[i] = d(g) * static_cast<float>(0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * static_cast<double>(i) / 48000.0));
  return v;
}

double dbMs(const std::vector<float>& v, size_t od, size_t pocet) {
  // SIZE_MAX is handled apart because od + SIZE_MAX would wrap, for od = 1 to 0.
  const size_t konec = std::min(v.size(), pocet == SIZE_MAX ? v.size() : od + pocet);
  double s = 0;
  for (size_t i = od; i < konec; ++i) s += static_cast<double>(v[i]) * v[i];
  // An empty range also gives −180, before the division by its length.
  if (konec <= od || s <= 0) return -180.0;
  return 10.0 * std::log10(s / static_cast<double>(konec - od));
}

}  // namespace tyrka::test
