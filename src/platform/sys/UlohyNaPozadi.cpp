#include "platform/sys/UlohyNaPozadi.h"

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"

#include <pthread.h>

#include <exception>

namespace tyrka::sys {

UlohyNaPozadi::UlohyNaPozadi(std::string stitek) : stitek_(std::move(stitek)) {}

UlohyNaPozadi::~UlohyNaPozadi() {
  *zivy_ = false;
  for (auto& [id, vlakno] : vlakna_) vlakno.request_stop();
  vlakna_.clear();  // each jthread joins as it goes
}

void UlohyNaPozadi::spustObecne(std::function<std::function<void()>(std::stop_token)> prace) {
  const auto id = ++dalsi_;
  vlakna_.emplace(id, std::jthread([this, id, zivy = zivy_, jmeno = stitek_.substr(0, 15), stitek = stitek_,
                                    prace = std::move(prace)](std::stop_token st) mutable {
    pthread_setname_np(pthread_self(), jmeno.c_str());
    std::function<void()> potom;
    try {
      potom = prace(st);
    } catch (const std::exception& e) {
      zapisDoLogu(stitek + ": úloha selhala: " + e.what());
    } catch (...) {
      zapisDoLogu(stitek + ": úloha selhala");
    }
    // `this` is touched only on the main thread, and only while the owner lives.
    naHlavnimVlakne([this, id, zivy, potom = std::move(potom)] {
      if (!*zivy) return;
      dokonceno(id);
      if (potom) potom();
    });
  }));
}

void UlohyNaPozadi::dokonceno(std::uint64_t id) {
  // The thread has handed back its result; it ends right after, so this join is short.
  vlakna_.erase(id);
}

}  // namespace tyrka::sys
