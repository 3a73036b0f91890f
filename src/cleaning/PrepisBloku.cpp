/*
 * Each call turns a pair of 48 kHz blocks into one 16 kHz voice track, joins it to the samples the
 * previous call left over and transcribes the pieces cut from the result. What is not consumed
 * goes back to zbytek_, with zbytekOd_ as its index in the whole recording, so blocks must arrive
 * in stream order for the line times to hold.
 */
#include "cleaning/PrepisBloku.h"

#include <algorithm>
#include <cmath>

#include "cleaning/Hlidac.h"
#include "platform/dsp/Vektory.h"

namespace tyrka::CisteniZvuku {

PrepisBloku::PrepisBloku(RecProCisteni rec) : rec_(std::move(rec)) {
  // Starting from taps − 1 zeros gives the very first output a full filter window.
  const size_t h = rec_.filtr.empty() ? 0 : rec_.filtr.size() - 1;
  for (auto& historie : historie_) historie.assign(h, 0.0f);
}

void PrepisBloku::pridej(const std::vector<std::vector<float>>& bloky, bool posledni, Hlidac* hlidac) {
  if (bloky.size() < 2) return;
  if (!rec_.uplny()) {
    // Without the speech pieces nothing can be transcribed: the finish reports no transcript.
    selhal_ = true;
    return;
  }
  const std::vector<float>& filtr = rec_.filtr;
  const size_t taps = filtr.size();

  // One voice track at 16 kHz: each track decimated and levelled, then summed.
  std::vector<float> v;
  std::vector<float> x;
  for (int i = 0; i < 2; ++i) {
    const std::vector<float>& s = bloky[static_cast<size_t>(i)];
    if (s.size() < 3) continue;
    const size_t m = s.size() / 3;
    std::vector<float>& historie = historie_[i];
    x.assign(historie.begin(), historie.end());
    x.insert(x.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(3 * m));
    std::vector<float> out(m, 0.0f);
    for (size_t k = 0; k < m; ++k) {
      const float* p = x.data() + 3 * k;
      float suma = 0;
      for (size_t j = 0; j < taps; ++j) suma += p[j] * filtr[j];
      out[k] = suma;
    }
    // x always holds at least taps − 1 samples, because the old history precedes the block, so
    // even a very short block leaves a full history.
    historie.assign(x.end() - static_cast<std::ptrdiff_t>(taps - 1), x.end());
    dsp::vynasob(out.data(), static_cast<std::ptrdiff_t>(m), rec_.zesileni(out.data(), static_cast<int64_t>(m)));
    if (v.empty()) {
      v = std::move(out);
    } else {
      const size_t n = std::min(v.size(), out.size());
      for (size_t k = 0; k < n; ++k) v[k] += out[k];
    }
  }
  for (float& s : v) s = std::clamp(s, -1.0f, 1.0f);

  std::vector<float> z = std::move(zbytek_);
  z.insert(z.end(), v.begin(), v.end());
  const int64_t l = zbytekOd_;
  std::vector<std::pair<int64_t, int64_t>> kusy;
  // With 20,000 samples pending and 8,000 new ones, kusy stays empty and all 28,000 go back to
  // zbytek_.
  if (posledni || static_cast<int64_t>(z.size()) >= kNejmeneKCeni)
    kusy = rec_.rozdel(z.data(), static_cast<int64_t>(z.size()), posledni);

  int64_t c = 0;
  for (auto [od, do_] : kusy) {
    // c marks the end of what is consumed; clamping to it keeps ranges ordered and inside z, so no
    // sample is transcribed twice.
    od = std::clamp<int64_t>(od, c, static_cast<int64_t>(z.size()));
    do_ = std::clamp<int64_t>(do_, od, static_cast<int64_t>(z.size()));
    if (!posledni && rec_.smiTed && !rec_.smiTed()) break;  // a dictation runs: the rest waits
    if (hlidac) {
      try {
        hlidac->over();
      } catch (...) {
        // What is not transcribed yet stays pending, as after a dictation's gate.
        zbytek_.assign(z.begin() + c, z.end());
        zbytekOd_ = l + c;
        throw;
      }
    }
    const int64_t n = do_ - od;
    const float rms = n > 0 ? std::sqrt(dsp::sumaCtvercu(z.data() + od, n) / static_cast<float>(n)) : 0.0f;
    if (rms > kTicho) {
      std::optional<std::vector<RadekZive>> r;
      if (rec_.prepis) r = rec_.prepis(std::vector<float>(z.begin() + od, z.begin() + do_));
      if (!r) {
        // A failed piece is still consumed: c moves past it and it is not retried.
        selhal_ = true;
      } else {
        // With l = 32,000 and od = 8,000, a line at 0.5 s into the piece is stored as 3.0 s.
        for (const auto& radek : *r) radky_.push_back({radek.t + static_cast<double>(l + od) / 16000.0, radek.text});
      }
    }
    c = do_;
  }
  zbytek_.assign(z.begin() + c, z.end());
  zbytekOd_ = l + c;
}

}  // namespace tyrka::CisteniZvuku
