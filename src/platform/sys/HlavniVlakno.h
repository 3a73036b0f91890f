#pragma once
// The one hop to the main thread (the Qt event loop).

#include <functional>
#include <memory>
#include <utility>

namespace tyrka::sys {

// Runs work later on the main thread, in the order of the calls. Any thread.
// Without a Qt application (headless modes, unit tests) the work runs on one serial
// fallback queue, so its ordering and "never inline" promises still hold.
void naHlavnimVlakne(std::function<void()> prace);

// True on the thread that runs the Qt application (or the fallback queue). Any thread.
bool jsemNaHlavnimVlakne();

// The owner's liveness token: an owner holds the one shared_ptr, and work it queued finds out that it is gone.
using Zije = std::shared_ptr<bool>;
inline Zije novaZivost() { return std::make_shared<bool>(true); }

// Runs `prace` later on the main thread, but only while the owner of `zije` still exists. Any thread.
void naHlavnimVlakneDokud(std::weak_ptr<void> zije, std::function<void()> prace);

// `prace` as a callable for another thread (a completion, a job's result): calling it hops to the main thread
// and runs `prace` with the same arguments there while the owner of `zije` exists.
//
//   odesilac.zvukHnedSelhal = sys::zpetNaHlavni(zije_, [this](const std::string& duvod) { oznam(duvod); });
template <class... A, class F>
std::function<void(A...)> zpetNaHlavni(std::weak_ptr<void> zije, F prace) {
  return [zije = std::move(zije), prace = std::move(prace)](A... argumenty) {
    naHlavnimVlakneDokud(zije, [prace, ... a = std::decay_t<A>(argumenty)]() mutable { prace(a...); });
  };
}


}  // namespace tyrka::sys
