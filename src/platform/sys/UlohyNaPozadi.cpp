#include "platform/sys/UlohyNaPozadi.h"

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Vlakna.h"

namespace tyrka::sys {

UlohyNaPozadi::UlohyNaPozadi(std::string nazev, Spoustec spoustec)
    : nazev_(std::move(nazev)), spoustec_(std::move(spoustec)) {
  if (!spoustec_) {
    vlastni_ = std::make_unique<Vlakna>(nazev_);
    spoustec_ = [v = vlastni_.get()](std::string n, std::function<void(std::stop_token)> p) {
      return v->spust(std::move(n), std::move(p));
    };
  }
}

UlohyNaPozadi::~UlohyNaPozadi() {
  *zivy_ = false;
  vlastni_.reset();  // stops and joins the own jobs
}

void UlohyNaPozadi::spustObecne(std::function<std::function<void()>(std::stop_token)> prace) {
  ++*bezi_;
  const bool prijato = spoustec_(nazev_, [zivy = zivy_, bezi = bezi_, prace = std::move(prace)](std::stop_token st) mutable {
    auto potom = prace(st);  // an exception ends the job here; Vlakna logs it
    // The owner is touched only on the main thread, and only while it lives.
    naHlavnimVlakne([zivy, bezi, potom = std::move(potom)] {
      if (!*zivy) return;
      --*bezi;
      potom();
    });
  });
  if (!prijato) --*bezi_;  // the owner takes no more jobs: nothing will come back
}

}  // namespace tyrka::sys
