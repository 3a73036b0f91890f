/*
 * Copies incoming pieces into one gathered block and passes it to the callback once it is full. A
 * piece may fill several blocks or only part of one, and konec_ follows the end of the copied
 * sound so that vyprazdni() can count the block's time back from it.
 */
#include "platform/audio/SkladaniBloku.h"

#include <algorithm>
#include <cstring>

namespace tyrka::audio {

using std::chrono::nanoseconds;

namespace {

bool skladatelny(const media::ZvukovyBlok& b) {
  return b.format == media::FormatVzorku::float32 && b.prokladany && b.kanaly > 0 && b.frekvence_hz > 0 &&
         b.snimku > 0 && !b.roviny.empty() &&
         b.roviny[0].size() >= static_cast<size_t>(b.snimku) * sizeof(float) * static_cast<size_t>(b.kanaly);
}

}  // namespace

bool SkladaniBloku::navazuje(const media::ZvukovyBlok& kus) const {
  if (kus.frekvence_hz != sbirany_.frekvence_hz || kus.kanaly != sbirany_.kanaly) return false;
  const nanoseconds odstup = kus.cas - konec_;
  // The tolerance holds both ways: with the gathered end at 100 ms, a piece at 92 or 110 ms
  // continues it, one at 111 ms does not.
  return std::chrono::abs(odstup) <= kTolerance;
}

void SkladaniBloku::pridej(media::ZvukovyBlok kus, const Ven& ven) {
  // The gathered sound goes out first, so the order is kept.
  if (snimku_ <= 0 || !skladatelny(kus)) {
    vyprazdni(ven);
    ven(std::move(kus));
    return;
  }
  if (sbirany_.snimku > 0 && !navazuje(kus)) vyprazdni(ven);
  const size_t bajtuSnimku = sizeof(float) * static_cast<size_t>(kus.kanaly);
  int64_t pouzito = 0;
  while (pouzito < kus.snimku) {
    if (sbirany_.snimku == 0) {
      if (pouzito == 0 && kus.snimku == snimku_) {  // a piece of just the right length goes on as it is
        ven(std::move(kus));
        return;
      }
      sbirany_ = media::ZvukovyBlok{};
      sbirany_.frekvence_hz = kus.frekvence_hz;
      sbirany_.kanaly = kus.kanaly;
      sbirany_.roviny.emplace_back();
      sbirany_.roviny[0].reserve(static_cast<size_t>(snimku_) * bajtuSnimku);
    }
    // With blocks of 4096 frames and 3000 gathered, a piece of 2000 gives 1096 here and its other
    // 904 start the next block.
    const int64_t n = std::min(snimku_ - sbirany_.snimku, kus.snimku - pouzito);
    const std::byte* od = kus.roviny[0].data() + static_cast<size_t>(pouzito) * bajtuSnimku;
    auto& cil = sbirany_.roviny[0];
    cil.insert(cil.end(), od, od + static_cast<size_t>(n) * bajtuSnimku);
    sbirany_.snimku += n;
    pouzito += n;
    // Must be set before vyprazdni(), which derives the block's time from it.
    konec_ = kus.cas + nanoseconds(pouzito * 1'000'000'000LL / kus.frekvence_hz);
    if (sbirany_.snimku == snimku_) vyprazdni(ven);
  }
}

void SkladaniBloku::vyprazdni(const Ven& ven) {
  if (sbirany_.snimku == 0) return;
  media::ZvukovyBlok blok = std::move(sbirany_);
  sbirany_ = media::ZvukovyBlok{};
  blok.cas = konec_ - blok.delka();
  ven(std::move(blok));
}

void SkladaniBloku::zahod() { sbirany_ = media::ZvukovyBlok{}; }

}  // namespace tyrka::audio
