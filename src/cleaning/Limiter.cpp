#include "cleaning/Limiter.h"

#include <algorithm>
#include <cmath>

namespace tyrka::CisteniZvuku {

Limiter::Limiter(float limit) : limit_(limit), uvolneni_(static_cast<float>(1.0 - std::exp(-1.0 / 2400.0))) {
  okno_.fill(1.0f);
}

std::vector<float> Limiter::proved(const float* p, int64_t n, bool konec) {
  const size_t bylo = x_.size();
  x_.resize(bylo + static_cast<size_t>(std::max<int64_t>(n, 0)));
  req_.resize(x_.size());
  float* x = x_.data() + bylo;
  float* r = req_.data() + bylo;
  for (int64_t i = 0; i < n; ++i) {
    const float a = std::fabs(p[i]);
    x[i] = p[i];
    r[i] = a > limit_ ? limit_ / a : 1.0f;
  }
  if (konec) {
    x_.insert(x_.end(), kL, 0.0f);
    req_.insert(req_.end(), kL, 1.0f);
  }
  if (x_.size() <= static_cast<size_t>(kL)) return {};
  const size_t c = x_.size() - kL;
  const size_t m = req_.size();

  // Sliding minimum over req[i … i + 240] (van Herk / Gil-Werman): blocks of 241 from the first entry,
  // minima from each block's start (vpred) and to each block's end (vzad); a constant cost per sample.
  vpred_.resize(m);
  vzad_.resize(m);
  for (size_t zac = 0; zac < m; zac += kOkno) {
    const size_t kon = std::min(m, zac + kOkno);
    float v = req_[zac];
    for (size_t i = zac; i < kon; ++i) vpred_[i] = v = std::min(v, req_[i]);
    v = req_[kon - 1];
    for (size_t i = kon; i-- > zac;) vzad_[i] = v = std::min(v, req_[i]);
  }

  std::vector<float> ven(c);
  double suma = suma_;
  float g = g_;
  int oi = oi_;
  const float u = uvolneni_;
  for (size_t i = 0; i < c; ++i) {
    const float mi = std::min(vzad_[i], vpred_[i + kL]);
    suma += static_cast<double>(mi - okno_[static_cast<size_t>(oi)]);
    okno_[static_cast<size_t>(oi)] = mi;
    oi = oi + 1 == kOkno ? 0 : oi + 1;
    g = g + (1 - g) * u;
    g = std::min(g, std::min(static_cast<float>(suma / kOkno), 1.0f));
    ven[i] = g * x_[i];
  }
  suma_ = suma;
  g_ = g;
  oi_ = oi;
  x_.erase(x_.begin(), x_.begin() + static_cast<std::ptrdiff_t>(c));
  req_.erase(req_.begin(), req_.begin() + static_cast<std::ptrdiff_t>(c));
  return ven;
}

}  // namespace tyrka::CisteniZvuku
