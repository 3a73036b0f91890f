#include "cleaning/OsaZive.h"

#include <algorithm>
#include <cmath>

namespace tyrka::CisteniZvuku {

void OsaZive::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  if (stopa < 0 || stopa >= kStop || pocet <= 0 || !vzorky) return;
  if (!(cas >= 0 && cas < kNejpozdeji_s)) return;  // also not a number
  Stopa& s = stopy_[stopa];
  s.dostal = true;
  const int64_t p = std::llround(cas * static_cast<double>(kFrekvence));

  if (p - s.konec > kNejvetsiMezera) {
    if (!s.odlozeny || std::llabs(p - s.odlozeny->konec()) > kNavazani) {
      // Far ahead of the track: maybe a stray time stamp. Kept aside until the next piece says the track
      // really goes on from there.
      s.odlozeny = Kus{p, std::vector<float>(vzorky, vzorky + pocet)};
      return;
    }
    // The track resumed after a long pause: its pieces go on at the new time, the pause is silence.
    s.konec = s.odlozeny->konec();
    s.kusy.push_back(std::move(*s.odlozeny));
  }
  s.odlozeny.reset();

  const int64_t e = s.konec;
  int64_t preskoc = 0;
  int64_t mezera = 0;
  if (p >= e) {
    mezera = p - e;
  } else {
    preskoc = e - p;  // the part the track already holds: the earlier samples stay
    if (preskoc >= pocet) return;
  }
  if (s.kusy.empty() || s.kusy.back().konec() != e) s.kusy.push_back(Kus{e, {}});
  // Small pieces arrive every 10 ms: the buffer grows geometrically (no exact reserve, which would copy the
  // whole track on every piece).
  std::vector<float>& v = s.kusy.back().v;
  v.insert(v.end(), static_cast<size_t>(mezera), 0.0f);
  v.insert(v.end(), vzorky + preskoc, vzorky + pocet);
  s.konec = s.kusy.back().konec();
}

std::optional<int64_t> OsaZive::dostupne(bool konec) const {
  std::optional<int64_t> nejmene, nejvic;
  for (const Stopa& s : stopy_) {
    if (!s.dostal) continue;
    nejmene = std::min(nejmene.value_or(s.konec), s.konec);
    nejvic = std::max(nejvic.value_or(s.konec), s.konec);
  }
  if (!nejvic) return std::nullopt;
  if (konec) return nejvic;
  return std::max(*nejmene, *nejvic - kNaskok);
}

std::vector<float> OsaZive::usek(int stopa, int64_t od, int64_t do_) const {
  std::vector<float> v(static_cast<size_t>(std::max<int64_t>(do_ - od, 0)), 0.0f);
  if (stopa < 0 || stopa >= kStop || v.empty()) return v;
  for (const Kus& k : stopy_[stopa].kusy) {
    const int64_t a = std::max(od, k.od), b = std::min(do_, k.konec());
    if (a >= b) continue;
    std::copy(k.v.begin() + (a - k.od), k.v.begin() + (b - k.od), v.begin() + (a - od));
  }
  return v;
}

void OsaZive::uvolni(int64_t do_) {
  for (Stopa& s : stopy_) {
    auto& kusy = s.kusy;
    kusy.erase(std::remove_if(kusy.begin(), kusy.end(), [do_](const Kus& k) { return k.konec() <= do_; }),
               kusy.end());
    if (!kusy.empty() && kusy.front().od < do_) {
      Kus& k = kusy.front();
      k.v.erase(k.v.begin(), k.v.begin() + (do_ - k.od));
      k.od = do_;
    }
  }
}

void OsaZive::vyprazdni() {
  for (Stopa& s : stopy_) {
    s.kusy.clear();
    s.kusy.shrink_to_fit();
    s.odlozeny.reset();
  }
}

int64_t OsaZive::konec(int stopa) const { return stopa >= 0 && stopa < kStop ? stopy_[stopa].konec : 0; }

int64_t OsaZive::drzeno(int stopa) const {
  if (stopa < 0 || stopa >= kStop) return 0;
  int64_t n = 0;
  for (const Kus& k : stopy_[stopa].kusy) n += static_cast<int64_t>(k.v.size());
  return n;
}

}  // namespace tyrka::CisteniZvuku
