#include "cleaning/OzvenaRusic.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "cleaning/FFT.h"
#include "cleaning/Hlidac.h"
#include "cleaning/Pole.h"
#include "cleaning/Proud.h"
#include "cleaning/Soubezne.h"
#include "cleaning/Zapis.h"

namespace tyrka::CisteniZvuku {

namespace {

constexpr int kN = 2048;            // frame
constexpr int kHop = 512;
constexpr int kBinu = 1025;          // 0 … 1,024
constexpr int kTapu = 12;
constexpr int kPolozek = 78;         // upper triangle of 12 × 12
constexpr int kDil = 375;            // frames per part (4 s)
constexpr int kSegment = 750;        // frames per segment (8 s)
constexpr int kKruh = 1280;          // frames kept per signal
constexpr int kMinRamcu = 48;        // active frames a fit needs
constexpr int kOla = 69632;          // overlap-add buffer
constexpr int kSirka = 128;            // bins per block of the statistics

// The accumulated statistics of one part: R (upper triangle) and c per bin, and its active frames.
struct Dil {
  Dil() : gr(kPolozek * kBinu), gi(kPolozek * kBinu), cr(kTapu * kBinu), ci(kTapu * kBinu) {}
  PoleD gr, gi, cr, ci;
  int pocet = 0;
};

struct Indexy {
  int idx[kTapu][kTapu];
  int a[kPolozek], b[kPolozek];
  Indexy() {
    int e = 0;
    for (int i = 0; i < kTapu; ++i)
      for (int j = i; j < kTapu; ++j) {
        idx[i][j] = idx[j][i] = e;
        a[e] = i;
        b[e] = j;
        ++e;
      }
  }
};

const Indexy& indexy() {
  static const Indexy i;
  return i;
}

int slot(int64_t ramec) { return static_cast<int>(ramec % kKruh); }

// Consecutive frames of the output's packed spectrum (kN / 2 values of re and im each), from frame `prvni`.
constexpr int kPulka = kN / 2;
constexpr int kDavka = 32;
constexpr std::size_t kDavekNaCeste = 4;
struct Spektra {
  int64_t prvni = 0;
  int pocet = 0;
  std::vector<float> re, im;
};

// The statistics of the frames [prvni, posledni] of one part, bin block by bin block, so that the running
// sums stay in the processor's cache.
// R(a, a + d) = Σ over active frames m of conj(U_(m−a))·U_(m−a−d): a sum of the lag-d products Q(m′, d) =
// conj(U_m′)·U_(m′−d) over the active frames shifted back by a. Over a run of active frames [s, e] that is
// the difference of the running sums of Q(·, d) at e − a and at s − a − 1, so each frame costs twelve
// products and twelve additions instead of 78 multiply-adds; the entries change only where a run begins
// or ends. c(a) = Σ conj(U_(m−a))·Y_m is summed frame by frame.
struct Pracovni {
  alignas(64) double Pr[kTapu][kSirka], Pi[kTapu][kSirka];
  alignas(64) double Rr[kPolozek][kSirka], Ri[kPolozek][kSirka], Cr[kTapu][kSirka], Ci[kTapu][kSirka];
  std::vector<char> zacatek, konec;  // frame prvni + i begins / ends a run of active frames
};

// Only the bin blocks k0 = kSirka·(blok + j·krokBloku): two threads take every other block, each with its own
// working storage, and the sums of every bin are those one thread would make.
__attribute__((target_clones("avx2", "default"))) void statistikyDilu(
    Dil& dil, int64_t prvni, int64_t posledni, const double* Ur, const double* Ui, const double* Yr, const double* Yi,
    const std::vector<char>& aktivni, Pracovni& pr, int blok, int krokBloku) {
  const Indexy& ix = indexy();
  const int64_t pocet = posledni - prvni + 1;
  auto akt = [&](int64_t m) { return m >= prvni && m <= posledni && aktivni[static_cast<size_t>(slot(m))]; };
  pr.zacatek.assign(static_cast<size_t>(pocet + kTapu + 1), 0);
  pr.konec.assign(static_cast<size_t>(pocet + kTapu + 1), 0);
  for (int64_t m = prvni; m <= posledni; ++m) {
    if (!akt(m)) continue;
    if (!akt(m - 1)) pr.zacatek[static_cast<size_t>(m - prvni)] = 1;
    if (!akt(m + 1)) pr.konec[static_cast<size_t>(m - prvni)] = 1;
  }
  auto jeZacatek = [&](int64_t m) { return m >= prvni && m <= posledni && pr.zacatek[static_cast<size_t>(m - prvni)]; };
  auto jeKonec = [&](int64_t m) { return m >= prvni && m <= posledni && pr.konec[static_cast<size_t>(m - prvni)]; };

  for (int k0 = blok * kSirka; k0 < kBinu; k0 += kSirka * krokBloku) {
    const int w = std::min(kSirka, kBinu - k0);
    std::fill(&pr.Pr[0][0], &pr.Pr[0][0] + kTapu * kSirka, 0.0);
    std::fill(&pr.Pi[0][0], &pr.Pi[0][0] + kTapu * kSirka, 0.0);
    std::fill(&pr.Rr[0][0], &pr.Rr[0][0] + kPolozek * kSirka, 0.0);
    std::fill(&pr.Ri[0][0], &pr.Ri[0][0] + kPolozek * kSirka, 0.0);
    std::fill(&pr.Cr[0][0], &pr.Cr[0][0] + kTapu * kSirka, 0.0);
    std::fill(&pr.Ci[0][0], &pr.Ci[0][0] + kTapu * kSirka, 0.0);
    for (int64_t m = prvni - kTapu; m <= posledni; ++m) {
      // The running sums of Q(·, d) up to frame m (nothing before frame 0).
      if (m >= 0) {
        const double* ar = Ur + slot(m) * kBinu + k0;
        const double* ai = Ui + slot(m) * kBinu + k0;
        for (int d = 0; d < kTapu && m - d >= 0; ++d) {
          const double* br = Ur + slot(m - d) * kBinu + k0;
          const double* bi = Ui + slot(m - d) * kBinu + k0;
          for (int i = 0; i < w; ++i) {
            pr.Pr[d][i] += ar[i] * br[i] + ai[i] * bi[i];
            pr.Pi[d][i] += ar[i] * bi[i] - ai[i] * br[i];
          }
        }
      }
      // Runs that begin at m + a + 1 take the sums so far away; runs that end at m + a add them (never
      // both at once: a frame that ends a run is followed by an inactive one).
      for (int a = 0; a < kTapu; ++a) {
        const bool minus = jeZacatek(m + a + 1), plus = jeKonec(m + a);
        if (!minus && !plus) continue;
        const double znamenko = plus ? 1.0 : -1.0;
        const int delka = (kTapu - a) * kSirka;
        double* rr = &pr.Rr[ix.idx[a][a]][0];
        double* ri = &pr.Ri[ix.idx[a][a]][0];
        const double* qr = &pr.Pr[0][0];
        const double* qi = &pr.Pi[0][0];
        for (int t = 0; t < delka; ++t) {
          rr[t] += znamenko * qr[t];
          ri[t] += znamenko * qi[t];
        }
      }
      if (!akt(m)) continue;
      const double* yr = Yr + slot(m) * kBinu + k0;
      const double* yi = Yi + slot(m) * kBinu + k0;
      for (int a = 0; a < kTapu && m - a >= 0; ++a) {
        const double* ur = Ur + slot(m - a) * kBinu + k0;
        const double* ui = Ui + slot(m - a) * kBinu + k0;
        for (int i = 0; i < w; ++i) {
          pr.Cr[a][i] += ur[i] * yr[i] + ui[i] * yi[i];
          pr.Ci[a][i] += ur[i] * yi[i] - ui[i] * yr[i];
        }
      }
    }
    for (int e = 0; e < kPolozek; ++e)
      for (int i = 0; i < w; ++i) {
        dil.gr[e * kBinu + k0 + i] = pr.Rr[e][i];
        dil.gi[e * kBinu + k0 + i] = pr.Ri[e][i];
      }
    for (int a = 0; a < kTapu; ++a)
      for (int i = 0; i < w; ++i) {
        dil.cr[a * kBinu + k0 + i] = pr.Cr[a][i];
        dil.ci[a * kBinu + k0 + i] = pr.Ci[a][i];
      }
  }
}

// One frame of the output's spectrum: the echo estimate E = Σ_t h_t·U_(f−t) over `tapu` taps (none without a
// fit), the smoothed echo power P, and the gain that suppresses what remains; the result packed for the
// inverse transform (the real part of bin 1,024 in im[0]).
__attribute__((target_clones("avx2", "default"))) void odecti(const double* yr, const double* yi,
                                                             const double* const* ur, const double* const* ui, int tapu,
                                                             const double* hr, const double* hi, double* Er, double* Ei,
                                                             double* P, float* re, float* im) {
  std::fill(Er, Er + kBinu, 0.0);
  std::fill(Ei, Ei + kBinu, 0.0);
  for (int t = 0; t < tapu; ++t) {
    const double* tr = hr + t * kBinu;
    const double* ti = hi + t * kBinu;
    const double* a = ur[t];
    const double* b = ui[t];
    for (int k = 0; k < kBinu; ++k) {
      Er[k] += tr[k] * a[k] - ti[k] * b[k];
      Ei[k] += tr[k] * b[k] + ti[k] * a[k];
    }
  }
  for (int k = 0; k < kBinu; ++k) {
    P[k] = std::max(Er[k] * Er[k] + Ei[k] * Ei[k], 0.7 * P[k]);
    const double dr = yr[k] - Er[k], di = yi[k] - Ei[k];
    const double V = dr * dr + di * di;
    const double g = std::max(V / (2 * P[k] + V + 0.000000000001), 0.05);
    // Bins 1 … 1,023 in place; bin 0 and bin 1,024 are real and share slot 0.
    if (k > 0 && k < kBinu - 1) {
      re[k] = static_cast<float>(g * dr);
      im[k] = static_cast<float>(g * di);
    } else if (k == 0) {
      re[0] = static_cast<float>(g * dr);
    } else {
      im[0] = static_cast<float>(g * dr);
    }
  }
}

// Output staging: the overlap-add buffer and its window-power companion, emitted to the file whenever
// the buffer fills, so the output never waits in memory whole.
class Vystup {
 public:
  Vystup(const std::filesystem::path& soubor, int64_t n)
      : z_(soubor, Zapis::Typ::caf), n_(n), buf_(kOla), moc_(kOla), ven_(kOla) {}

  // Adds one frame (o: its samples, w2: the window's square) at stream position 512·f − 1,024.
  void pridej(int64_t f, const float* o, const float* w2) {
    const int64_t d = kHop * f - base_;
    if (d > 0 && d + kN > kOla) {
      emituj(static_cast<int>(d));
      std::copy(buf_.p + d, buf_.p + kOla, buf_.p);
      std::fill(buf_.p + (kOla - d), buf_.p + kOla, 0.0f);
      std::copy(moc_.p + d, moc_.p + kOla, moc_.p);
      std::fill(moc_.p + (kOla - d), moc_.p + kOla, 0.0f);
      base_ = kHop * f;
    }
    float* b = buf_.p + (kHop * f - base_);
    float* m = moc_.p + (kHop * f - base_);
    for (int t = 0; t < kN; ++t) {
      b[t] += o[t];
      m[t] += w2[t];
    }
  }

  // The whole buffer, then zeros up to n samples; closes the file. Returns the peak written.
  float dokonci() {
    emituj(kOla);
    std::fill(ven_.p, ven_.p + kOla, 0.0f);
    while (zapsano_ < n_) {
      const int64_t k = std::min<int64_t>(kOla, n_ - zapsano_);
      z_.zapis(ven_.p, k);
      zapsano_ += k;
    }
    z_.zavri();
    return spicka_;
  }

 private:
  // Positions 0 … pocet − 1 that stand for stream samples 0 … n − 1, each divided by its window power.
  void emituj(int pocet) {
    int k = 0;
    for (int p = 0; p < pocet; ++p) {
      const int64_t vzorek = base_ + p - kN / 2;
      if (vzorek < 0 || vzorek >= n_) continue;
      const float wp = moc_.p[p];
      const float v = buf_.p[p] / (wp > 0.0000000001f ? wp : 1.0f);
      ven_.p[k++] = v;
      spicka_ = std::max(spicka_, std::fabs(v));
    }
    if (k > 0) {
      z_.zapis(ven_.p, k);
      zapsano_ += k;
    }
  }

  Zapis z_;
  int64_t n_;
  Pole buf_, moc_, ven_;
  int64_t base_ = 0;
  int64_t zapsano_ = 0;
  float spicka_ = 0;
};

}  // namespace

namespace {

// vyres for the bins [od, do_) only: every bin is solved on its own.
void vyresBiny(const PoleD& Rr, const PoleD& Ri, const PoleD& br, const PoleD& bi, PoleD& xr, PoleD& xi,
               const int (&idx)[12][12], int P, int od, int do_) {
  using C = std::complex<double>;
  for (int k = od; k < do_; ++k) {
    auto R = [&](int a, int b) {  // full Hermitian entry (a, b) from the upper triangle
      const int e = idx[a][b];
      const C v(Rr.p[e * P + k], Ri.p[e * P + k]);
      return a <= b ? v : std::conj(v);
    };
    double diag = 0;
    for (int a = 0; a < kTapu; ++a) diag += Rr.p[idx[a][a] * P + k];
    const double delta = 0.000001 * (diag / kTapu + 0.000000000001);
    C L[kTapu][kTapu] = {};
    bool ok = true;
    for (int c = 0; c < kTapu && ok; ++c) {
      double d = R(c, c).real() + delta;
      for (int i = 0; i < c; ++i) d -= std::norm(L[c][i]);
      if (!(d > 0)) {
        ok = false;
        break;
      }
      const double lkk = std::sqrt(d);
      L[c][c] = lkk;
      for (int r = c + 1; r < kTapu; ++r) {
        C s = R(r, c);
        for (int i = 0; i < c; ++i) s -= L[r][i] * std::conj(L[c][i]);
        L[r][c] = s / lkk;
      }
    }
    if (!ok) {
      for (int t = 0; t < kTapu; ++t) xr.p[t * P + k] = xi.p[t * P + k] = 0.0;
      continue;
    }
    C y[kTapu], x[kTapu];
    for (int r = 0; r < kTapu; ++r) {  // L·y = c
      C s(br.p[r * P + k], bi.p[r * P + k]);
      for (int i = 0; i < r; ++i) s -= L[r][i] * y[i];
      y[r] = s / L[r][r].real();
    }
    for (int r = kTapu - 1; r >= 0; --r) {  // L^H·x = y
      C s = y[r];
      for (int i = r + 1; i < kTapu; ++i) s -= std::conj(L[i][r]) * x[i];
      x[r] = s / L[r][r].real();
    }
    for (int t = 0; t < kTapu; ++t) {
      xr.p[t * P + k] = x[t].real();
      xi.p[t * P + k] = x[t].imag();
    }
  }
}

}  // namespace

void vyres(const PoleD& Rr, const PoleD& Ri, const PoleD& br, const PoleD& bi, PoleD& xr, PoleD& xi,
           const int (&idx)[12][12], int P) {
  vyresBiny(Rr, Ri, br, bi, xr, xi, idx, P, 0, P);
}

float aec(const std::filesystem::path& cil, float gCil, const std::filesystem::path& ref, float gRef, int64_t posun,
          int64_t n, const std::filesystem::path& vystup, Hlidac& h) {
  if (n < 0) n = 0;
  // Both tracks are decoded ahead on threads of their own.
  ProudNapred pc(cil, gCil, 0, n);
  ProudNapred pr(ref, gRef, posun, n);
  Vystup ven(vystup, n);

  // Periodic Hann window and its square.
  Pole w(kN), w2(kN);
  for (int t = 0; t < kN; ++t) {
    w.p[t] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * t / kN));
    w2.p[t] = w.p[t] * w.p[t];
  }
  FFT fft(kN);
  PoleD Yr(static_cast<int64_t>(kKruh) * kBinu), Yi(static_cast<int64_t>(kKruh) * kBinu);
  PoleD Ur(static_cast<int64_t>(kKruh) * kBinu), Ui(static_cast<int64_t>(kKruh) * kBinu);
  std::vector<char> aktivni(kKruh, 0);
  PoleD Rr(kPolozek * kBinu), Ri(kPolozek * kBinu), cr(kTapu * kBinu), ci(kTapu * kBinu);
  PoleD hr(kTapu * kBinu), hi(kTapu * kBinu);
  PoleD Er(kBinu), Ei(kBinu), Pk(kBinu);
  Pole xc(kN), xu(kN), okno(kN), re(kN / 2), im(kN / 2);
  Spektra davka;
  std::function<void(Spektra&&)> odesli;
  const auto pridejSpektrum = [&](int64_t f) {
    if (davka.pocet == 0) {
      davka.prvni = f;
      davka.re.resize(static_cast<std::size_t>(kDavka * kPulka));
      davka.im.resize(static_cast<std::size_t>(kDavka * kPulka));
    }
    std::copy(re.p, re.p + kPulka, davka.re.data() + davka.pocet * kPulka);
    std::copy(im.p, im.p + kPulka, davka.im.data() + davka.pocet * kPulka);
    if (++davka.pocet == kDavka) {
      odesli(std::move(davka));
      davka = Spektra{};
    }
  };
  std::map<int64_t, std::unique_ptr<Dil>> dily;
  // The statistics of a part and the fit of a segment, the costliest steps, go bin by bin on two threads.
  const std::unique_ptr<Pracovni> pracovni[2] = {std::make_unique<Pracovni>(), std::make_unique<Pracovni>()};

  const int64_t B = (n + kHop - 1) / kHop;
  pc.dalsi(kN / 2, xc.p + kN / 2);
  pr.dalsi(kN / 2, xu.p + kN / 2);

  auto analyzuj = [&](const float* x, double* sr, double* si) {
    for (int t = 0; t < kN; ++t) okno.p[t] = x[t] * w.p[t];
    fft.dopredu(okno.p, re.p, im.p);
    constexpr double s = 1.0 / kN;
    sr[0] = re.p[0] * s;
    si[0] = 0;
    sr[kBinu - 1] = im.p[0] * s;
    si[kBinu - 1] = 0;
    for (int k = 1; k < kBinu - 1; ++k) {
      sr[k] = re.p[k] * s;
      si[k] = im.p[k] * s;
    }
  };

  auto spocitejDil = [&](int64_t q, int64_t posledni) {
    const int64_t prvni = q * kDil;
    bool neco = false;
    for (int64_t m = prvni; m <= posledni && !neco; ++m) neco = aktivni[static_cast<size_t>(slot(m))];
    if (!neco) return;  // a part without an active frame does not exist
    auto d = std::make_unique<Dil>();
    for (int64_t m = prvni; m <= posledni; ++m) d->pocet += aktivni[static_cast<size_t>(slot(m))];
    soubezne(2, [&](std::size_t i) {
      statistikyDilu(*d, prvni, posledni, Ur.p, Ui.p, Yr.p, Yi.p, aktivni, *pracovni[i], static_cast<int>(i), 2);
    });
    dily[q] = std::move(d);
  };

  int64_t hotovo = 0;  // segments done
  auto zpracujSegment = [&](int64_t s) {
    std::fill(Rr.p, Rr.p + Rr.n, 0.0);
    std::fill(Ri.p, Ri.p + Ri.n, 0.0);
    std::fill(cr.p, cr.p + cr.n, 0.0);
    std::fill(ci.p, ci.p + ci.n, 0.0);
    int m = 0;
    for (int64_t q = 2 * s - 1; q <= 2 * s + 2; ++q) {
      auto it = dily.find(q);
      if (it == dily.end()) continue;
      const Dil& d = *it->second;
      for (int64_t i = 0; i < Rr.n; ++i) Rr.p[i] += d.gr.p[i];
      for (int64_t i = 0; i < Ri.n; ++i) Ri.p[i] += d.gi.p[i];
      for (int64_t i = 0; i < cr.n; ++i) cr.p[i] += d.cr.p[i];
      for (int64_t i = 0; i < ci.n; ++i) ci.p[i] += d.ci.p[i];
      m += d.pocet;
    }
    const bool fit = m >= kMinRamcu;
    if (fit) {
      soubezne(2, [&](std::size_t i) {
        vyresBiny(Rr, Ri, cr, ci, hr, hi, indexy().idx, kBinu, i == 0 ? 0 : kBinu / 2, i == 0 ? kBinu / 2 : kBinu);
      });
    }
    const int64_t konecSeg = std::min<int64_t>(kSegment * s + kSegment, B + 1);
    for (int64_t f = kSegment * s; f < konecSeg; ++f) {
      const int pocetTapu = fit ? static_cast<int>(std::min<int64_t>(kTapu, f + 1)) : 0;
      const double* ur[kTapu];
      const double* ui[kTapu];
      for (int t = 0; t < pocetTapu; ++t) {
        ur[t] = Ur.p + slot(f - t) * kBinu;
        ui[t] = Ui.p + slot(f - t) * kBinu;
      }
      odecti(Yr.p + slot(f) * kBinu, Yi.p + slot(f) * kBinu, ur, ui, pocetTapu, hr.p, hi.p, Er.p, Ei.p, Pk.p, re.p,
             im.p);
      pridejSpektrum(f);
    }
    for (auto it = dily.begin(); it != dily.end() && it->first <= 2 * s;) it = dily.erase(it);
    ++hotovo;
    h.over();
  };

  // The output's frames, in order, go in batches to a second thread that turns them into samples and writes them.
  FFT fftZpet(kN);
  Pole o(kN);
  dvemaVlakny<Spektra>(
      kDavekNaCeste,
      [&](auto& posli) {
        odesli = [&](Spektra&& b) { posli(std::move(b)); };
        int64_t poslednyDil = -1;  // parts whose statistics are done
        for (int64_t j = 0; j <= B; ++j) {
          const int sl = slot(j);
          analyzuj(xc.p, Yr.p + sl * kBinu, Yi.p + sl * kBinu);
          analyzuj(xu.p, Ur.p + sl * kBinu, Ui.p + sl * kBinu);
          double e = 0;
          for (int k = 0; k < kBinu; ++k)
            e += Ur.p[sl * kBinu + k] * Ur.p[sl * kBinu + k] + Ui.p[sl * kBinu + k] * Ui.p[sl * kBinu + k];
          aktivni[static_cast<size_t>(sl)] = e > 0.000001;
          if ((j + 1) % kDil == 0) {
            spocitejDil(j / kDil, j);
            poslednyDil = j / kDil;
            if (j >= kSegment && (j / kDil) % 2 == 0) {
              const int64_t s = (j / kDil - 2) / 2;
              if (kSegment * s <= B) zpracujSegment(s);
            }
          }
          // Next frame: shift by one hop and take the next 512 samples of each stream.
          std::copy(xc.p + kHop, xc.p + kN, xc.p);
          std::copy(xu.p + kHop, xu.p + kN, xu.p);
          pc.dalsi(kHop, xc.p + kN - kHop);
          pr.dalsi(kHop, xu.p + kN - kHop);
        }
        if (B / kDil > poslednyDil) spocitejDil(B / kDil, B);
        for (int64_t s = hotovo; kSegment * s <= B; ++s) zpracujSegment(s);
        if (davka.pocet > 0) posli(std::move(davka));
      },
      [&](Spektra& b) {
        for (int i = 0; i < b.pocet; ++i) {
          fftZpet.zpet(b.re.data() + i * kPulka, b.im.data() + i * kPulka, o.p);
          for (int t = 0; t < kN; ++t) o.p[t] = o.p[t] * 0.5f * w.p[t];
          ven.pridej(b.prvni + i, o.p, w2.p);
        }
      });
  return ven.dokonci();
}

}  // namespace tyrka::CisteniZvuku
