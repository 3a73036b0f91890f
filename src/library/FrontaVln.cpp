#include "library/FrontaVln.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "library/VlnaVypocet.h"
#include "platform/sys/HlavniVlakno.h"

namespace tyrka {

FrontaVln::FrontaVln(int vlaken, NaHlavnim naHlavnim) : naHlavnim_(std::move(naHlavnim)) {
  bezicich_ = std::max(1, vlaken);
  for (int i = 0; i < bezicich_; ++i)
    vlakna_.emplace_back([this](std::stop_token stop) {
      pracuj(stop);
      std::lock_guard z(zamek_);
      --bezicich_;
      podminka_.notify_all();
    });
}

FrontaVln::~FrontaVln() {
  zastavPrijem();
  pozadejZastaveni();
  std::lock_guard j(joinZamek_);
  vlakna_.clear();  // joins
}

void FrontaVln::zastavPrijem() {
  std::lock_guard z(zamek_);
  prijima_ = false;
  cekajici_.clear();
}

void FrontaVln::pozadejZastaveni() {
  {
    std::lock_guard j(joinZamek_);
    for (auto& v : vlakna_) v.request_stop();
  }
  podminka_.notify_all();
}

bool FrontaVln::pockej(Hodiny::time_point termin) {
  {
    std::unique_lock z(zamek_);
    if (!podminka_.wait_until(z, termin, [this] { return bezicich_ == 0; })) return false;
  }
  std::lock_guard j(joinZamek_);
  vlakna_.clear();  // every thread has left its work: the joins are short
  return true;
}

void FrontaVln::odevzdej(Hotovo hotovo, std::optional<Vlna> vlna) {
  if (!hotovo) return;
  auto prace = [hotovo = std::move(hotovo), vlna = std::move(vlna)]() mutable { hotovo(std::move(vlna)); };
  if (naHlavnim_)
    naHlavnim_(std::move(prace));
  else
    sys::naHlavnimVlakne(std::move(prace));
}

void FrontaVln::ziskej(std::filesystem::path audio, bool video, Hotovo hotovo) {
  {
    std::lock_guard z(zamek_);
    if (!prijima_) return;
    if (cekajici_.size() < kNejvicCekajicich) {
      cekajici_.push_back({std::move(audio), video, std::move(hotovo)});
      podminka_.notify_all();  // all: a deadline wait (pockej) shares the condition
      return;
    }
  }
  // Full: a screen asking for this many waveforms at once gets the rest when it asks again.
  odevzdej(std::move(hotovo), std::nullopt);
}

void FrontaVln::pracuj(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "vlna");
  // Background work: below the recording and the user interface (threads it starts inherit this).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  for (;;) {
    Pozadavek p;
    {
      std::unique_lock z(zamek_);
      if (!podminka_.wait(z, stop, [this] { return !cekajici_.empty(); })) return;
      p = std::move(cekajici_.front());
      cekajici_.pop_front();
    }
    std::optional<Vlna> vlna;
    try {
      vlna = VlnaVypocet::ziskej(p.audio, p.video, stop);
    } catch (const std::exception&) {
      vlna.reset();  // no waveform; VlnaVypocet reports nothing either
    }
    if (stop.stop_requested()) return;
    odevzdej(std::move(p.hotovo), std::move(vlna));
  }
}

}  // namespace tyrka
