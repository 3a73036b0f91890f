#include "app/HlidaniDisku.h"

#include "platform/sys/Log.h"

namespace tyrka {

void HlidaniDisku::tik() {
  const auto volne = o_.volneMisto();  // unknown counts as enough
  const bool malo = volne && *volne < kMaloMista;
  if (o_.rezim() != RezimNahravani::video) {
    // A meeting or nothing: a new video starts counting from zero. Free space is not acted on in a meeting.
    minulaVelikost_ = 0;
    rychleTiky_ = 0;
    zastavuje_ = false;
    return;
  }
  // The stop asked for is still running (the alert's own event loop keeps the timers going): once is enough.
  if (zastavuje_) return;
  const int64_t velikost = o_.velikostVidea();
  const int64_t prirustek = velikost - minulaVelikost_;
  minulaVelikost_ = velikost;
  if (prirustek < kRychlyRust) {
    rychleTiky_ = 0;
    if (!malo) return;
  } else {
    ++rychleTiky_;
    if (!malo && rychleTiky_ < kRychlychTiku) return;
  }
  const std::string& text = malo ? kDisk : kRychle;
  zapisDoLogu(std::string("video: ") + (malo ? "na disku zbývá " + std::to_string(*volne) + " B"
                                             : std::to_string(rychleTiky_) + " tiky po sobě roste o přes 40 MB") +
              ", zastavuji");
  zastavuje_ = true;
  o_.zastavVideo();
  o_.upozorneni(kZastaveno, text);
}

}  // namespace tyrka
