#include "platform/audio/CasovaniBloku.h"

#include <algorithm>

namespace tyrka::audio {

using std::chrono::nanoseconds;

CasovaniBloku::CasovaniBloku(int frekvence_hz, nanoseconds limitSkoku)
    : frekvence_hz_(frekvence_hz > 0 ? frekvence_hz : 48000), limitSkoku_(limitSkoku) {}

nanoseconds CasovaniBloku::delka(int64_t snimku) const {
  // Whole seconds first: a stream may run for days without the product overflowing.
  return nanoseconds((snimku / frekvence_hz_) * 1'000'000'000LL +
                     (snimku % frekvence_hz_) * 1'000'000'000LL / frekvence_hz_);
}

nanoseconds CasovaniBloku::oznac(nanoseconds prijato, std::optional<nanoseconds> stari, int64_t snimku,
                                 std::optional<nanoseconds> stariPodleServeru) {
  const nanoseconds zmereno = prijato - (stari ? *stari : delka(snimku));
  if (!kotva_) {
    kotva_ = zmereno;
    snimkuOdKotvy_ = 0;
  }
  nanoseconds cas = *kotva_ + delka(snimkuOdKotvy_);
  const nanoseconds odchylka = zmereno - cas;
  if (odchylka > limitSkoku_ && stariPodleServeru && prijato - *stariPodleServeru - cas <= limitSkoku_) {
    // Late only on the way to us (this process or its sound thread was held up): the stream still had
    // this sound, and it lies where the count puts it. Neither a hole nor a reason to move the times.
    pozdeSnimku_ = 0;
    snimkuOdKotvy_ += snimku;
    return cas;
  }
  if (odchylka > limitSkoku_) {
    // Later than the limit allows. After a delay on the way (a busy server or host) the held-up
    // blocks arrive in a rush, each less late than the one before, until they are back within
    // the limit. After a stall (suspended or unplugged source, dropped data) the blocks come in
    // real time again and stay equally late. So a late run that lasts a limit's worth of sound
    // without shrinking is a stall, and the times jump by the smallest lateness seen.
    if (pozdeSnimku_ == 0) {
      prvniZpozdeni_ = odchylka;
      nejmensiZpozdeni_ = odchylka;
    }
    pozdeSnimku_ += snimku;
    nejmensiZpozdeni_ = std::min(nejmensiZpozdeni_, odchylka);
    if (delka(pozdeSnimku_) >= limitSkoku_) {
      if (odchylka > prvniZpozdeni_ - delka(pozdeSnimku_) / 2) {
        *kotva_ += nejmensiZpozdeni_;
        cas += nejmensiZpozdeni_;
      }
      pozdeSnimku_ = 0;  // a shrinking run is a backlog draining: watch afresh
    }
  } else {
    pozdeSnimku_ = 0;
    nanoseconds posun;
    if (odchylka < nanoseconds::zero()) {
      // The frames are older than we thought: our anchor came from a delayed block. Catch up,
      // at most half a block at a time so that times keep increasing.
      posun = std::max(odchylka / 4, -delka(snimku) / 2);
    } else {
      // Later than we thought: mostly a delivery delay that the next blocks undo; the part that
      // stays (clock drift) is followed slowly.
      posun = odchylka / 256;
    }
    *kotva_ += posun;
    cas += posun;
  }
  snimkuOdKotvy_ += snimku;
  return cas;
}

std::optional<nanoseconds> CasovaniBloku::stariPodleServeru(const UcetServeru& ucet, int64_t pozice,
                                                            std::chrono::system_clock::time_point ted,
                                                            int64_t bajtuZaSekundu) {
  if (ucet.zapsano <= 0 || bajtuZaSekundu <= 0) return std::nullopt;
  // Bytes between this frame and the newest one of the account, as time (whole seconds first).
  const int64_t pred = ucet.zapsano - pozice;
  const nanoseconds vStreamu((pred / bajtuZaSekundu) * 1'000'000'000LL +
                             (pred % bajtuZaSekundu) * 1'000'000'000LL / bajtuZaSekundu);
  return std::chrono::duration_cast<nanoseconds>(ted - ucet.cas) + vStreamu + ucet.zdrojova;
}

void CasovaniBloku::vynuluj() {
  kotva_.reset();
  snimkuOdKotvy_ = 0;
  pozdeSnimku_ = 0;
}

}  // namespace tyrka::audio
