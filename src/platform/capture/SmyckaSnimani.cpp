#include "platform/capture/SmyckaSnimani.h"

#include <stdexcept>

namespace tyrka::capture {

void SmyckaSnimani::spust(std::chrono::nanoseconds interval, const std::function<void()>& priprava,
                          std::function<void()> tik) {
  std::unique_lock l(mutex_);
  if (fronta_) throw std::logic_error("snímání už běží");
  auto fronta = std::make_unique<sys::Fronta>(stitek_);
  fronta->sync([this] { vlakno_.store(std::this_thread::get_id()); });
  try {
    fronta->sync(priprava);  // throws before anything runs on its own
  } catch (...) {
    vlakno_.store(std::thread::id{});
    throw;
  }
  // The timer is stored on the capture thread itself, before its first tick can run there.
  sys::Fronta& f = *fronta;
  f.sync([&] { casovac_ = f.opakuj(interval, std::chrono::nanoseconds{0}, std::move(tik)); });
  fronta_ = std::move(fronta);
}

void SmyckaSnimani::ukonciTiky() {
  // Written before the first tick and cleared only after the thread has ended: safe to read here.
  if (casovac_) casovac_->zrus();
}

void SmyckaSnimani::zastav(const std::function<void()>& uklid) {
  std::unique_lock l(mutex_, std::defer_lock);
  if (naVlakne()) {
    // Called from inside a tick or callback: the thread cannot end itself.
    if (casovac_) casovac_->zrus();
    return;
  }
  l.lock();
  if (!fronta_) return;
  if (casovac_) casovac_->zrus();
  if (uklid) fronta_->sync(uklid);
  fronta_.reset();  // joins the thread
  casovac_.reset();
  vlakno_.store(std::thread::id{});
}

}  // namespace tyrka::capture
