#include "platform/media/PrevodNaYuv.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/ChybaMedia.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace tyrka::media::detail {

namespace {

// swscale's default matrix for RGB to limited-range YUV, in 1/32768: BT.601's weights rounded to three
// places, times 219/255 (luma) and 224/255 (chroma).
constexpr int vaha(double k, double rozsah) { return static_cast<int>(k * rozsah / 255 * 32768 + 0.5); }
constexpr int kRY = vaha(0.299, 219), kGY = vaha(0.587, 219), kBY = vaha(0.114, 219);
constexpr int kRU = -vaha(0.169, 224), kGU = -vaha(0.331, 224), kBU = vaha(0.500, 224);
constexpr int kRV = vaha(0.500, 224), kGV = -vaha(0.419, 224), kBV = -vaha(0.081, 224);

// One row: its luma, and the chroma of each pixel pair before the rows are filtered, in 1/64 (offset
// included). swscale rounds the luma twice, to 1/64 and then to whole steps; that is one rounding of the
// sum with the two offsets together.
// Compiled for AVX2 as well where the processor has it (the loop is written so the compiler vectorises
// it: whole pixels loaded as 32-bit words, no shuffling of bytes).
__attribute__((target_clones("avx2", "default"))) void radek(const uint8_t* __restrict zdroj,
                                                             uint8_t* __restrict y, int16_t* __restrict u,
                                                             int16_t* __restrict v, int par) {
  for (int j = 0; j < par; ++j) {
    uint32_t p0, p1;
    std::memcpy(&p0, zdroj + 8 * j, 4);
    std::memcpy(&p1, zdroj + 8 * j + 4, 4);
    const int b0 = static_cast<int>(p0 & 255), g0 = static_cast<int>((p0 >> 8) & 255),
              r0 = static_cast<int>((p0 >> 16) & 255);
    const int b1 = static_cast<int>(p1 & 255), g1 = static_cast<int>((p1 >> 8) & 255),
              r1 = static_cast<int>((p1 >> 16) & 255);
    y[2 * j] = static_cast<uint8_t>(((kRY * r0 + kGY * g0 + kBY * b0 + 16640) >> 15) + 16);
    y[2 * j + 1] = static_cast<uint8_t>(((kRY * r1 + kGY * g1 + kBY * b1 + 16640) >> 15) + 16);
    const int r = r0 + r1, g = g0 + g1, b = b0 + b1;
    u[j] = static_cast<int16_t>(((kRU * r + kGU * g + kBU * b + 512) >> 10) + 128 * 64);
    v[j] = static_cast<int16_t>(((kRV * r + kGV * g + kBV * b + 512) >> 10) + 128 * 64);
  }
}

// A chroma row from four rows of pair sums: 1-3-3-1, rounded to whole steps (1/64 · 1/8).
__attribute__((target_clones("avx2", "default"))) void svisle(const int16_t* __restrict a,
                                                              const int16_t* __restrict b,
                                                              const int16_t* __restrict c,
                                                              const int16_t* __restrict d, uint8_t* __restrict cil,
                                                              int par) {
  for (int j = 0; j < par; ++j) {
    const int t = (a[j] + 3 * (b[j] + c[j]) + d[j] + 256) >> 9;
    cil[j] = static_cast<uint8_t>(std::clamp(t, 0, 255));
  }
}

}  // namespace

bool bgraNaYuv420(const uint8_t* zdroj, int radekZdroje, int sirka, int vyska, const RovinyYuv& cil) {
  if (sirka % 2 || vyska % 2 || sirka < 8 || vyska < 8) return false;
  const int par = sirka / 2;
  // The last four rows of pair sums, row n in slot n % 4.
  std::vector<int16_t> u(static_cast<size_t>(4 * par)), v(static_cast<size_t>(4 * par));
  const auto radekU = [&](int n) { return u.data() + static_cast<size_t>(n & 3) * par; };
  const auto radekV = [&](int n) { return v.data() + static_cast<size_t>(n & 3) * par; };
  // Chroma row k stands between rows 2k and 2k + 1 and takes rows 2k − 1 … 2k + 2, the edges repeated.
  const auto chroma = [&](int k) {
    const int a = std::max(2 * k - 1, 0), d = std::min(2 * k + 2, vyska - 1);
    svisle(radekU(a), radekU(2 * k), radekU(2 * k + 1), radekU(d), cil.u + static_cast<size_t>(k) * cil.radekU, par);
    svisle(radekV(a), radekV(2 * k), radekV(2 * k + 1), radekV(d), cil.v + static_cast<size_t>(k) * cil.radekV, par);
  };
  for (int n = 0; n < vyska; ++n) {
    radek(zdroj + static_cast<size_t>(n) * radekZdroje, cil.y + static_cast<size_t>(n) * cil.radekY, radekU(n),
          radekV(n), par);
    if (n >= 2 && n % 2 == 0) chroma(n / 2 - 1);  // its last row is here
  }
  chroma(vyska / 2 - 1);
  return true;
}

void PrevodSws::preved(const uint8_t* zdroj, int radekZdroje, int sirka, int vyska, const RovinyYuv& cil,
                       int cilSirka, int cilVyska) {
  SwsContext* s = sws_getCachedContext(sws_.release(), sirka, vyska, AV_PIX_FMT_BGRA, cilSirka, cilVyska,
                                       AV_PIX_FMT_YUV420P, SWS_BILINEAR | (presne_ ? SWS_ACCURATE_RND : 0),
                                       nullptr, nullptr, nullptr);
  sws_.reset(s);
  if (!s) hod("nelze připravit převod obrazu " + std::to_string(sirka) + "x" + std::to_string(vyska));
  const uint8_t* z[1] = {zdroj};
  const int rz[1] = {radekZdroje};
  uint8_t* const c[3] = {cil.y, cil.u, cil.v};
  const int rc[3] = {cil.radekY, cil.radekU, cil.radekV};
  sws_scale(s, z, rz, 0, vyska, c, rc);
}

}  // namespace tyrka::media::detail
