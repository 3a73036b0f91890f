/*
 * Runs jobs on jthreads kept in a list that one mutex guards. A job's wrapper puts its stop token
 * in a thread-local slot, runs the work, then sets hotovo and wakes pockej(). Finished entries
 * stay in the list until spust() or pockej() has uklidHotove() join and erase them. A list is
 * needed because each wrapper holds a reference to its own entry, which must not move while others
 * come and go.
 */
#include "platform/sys/Vlakna.h"
#include "platform/sys/Spanek.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/sys/Log.h"

namespace tyrka::sys {

namespace {
thread_local std::stop_token aktualni;
}  // namespace

std::stop_token aktualniZastaveni() { return aktualni; }

// The predicate is constantly false, so the wait ends by timeout or by a stop request, not by a
// stray wakeup. On a thread without a current token it sleeps the full time and returns true.
bool spiDokudBezi(std::chrono::nanoseconds doba) {
  const std::stop_token stop = aktualni;
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock l(m);
  cv.wait_for(l, stop, doba, [] { return false; });
  return !stop.stop_requested();
}

AktualniZastaveni::AktualniZastaveni(std::stop_token token) : predchozi_(std::move(aktualni)) {
  aktualni = std::move(token);
}

// Scopes nest: with A current, an inner scope sets B and gives A back here, so they must end in
// reverse order on the same thread.
AktualniZastaveni::~AktualniZastaveni() { aktualni = std::move(predchozi_); }

std::string jmenoVlakna(const std::string& stitek) {
  static constexpr std::string_view predpona = "cz.zubrovnik.tyrka.";
  std::string s = stitek;
  if (s.rfind(predpona, 0) == 0 && s.size() > predpona.size()) s = s.substr(predpona.size());
  // Cut on a character boundary: a name cut inside a UTF-8 sequence shows as garbage in tools.
  if (s.size() > 15) {
    // 15 bytes plus the terminator is the Linux limit; pthread_setname_np refuses longer names. If
    // a two-byte character fills bytes 14 and 15, s[15] is a continuation byte, n steps back to 14
    // and the character is dropped whole.
    std::size_t n = 15;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  return s;
}

Vlakna::Vlakna(std::string vlastnik) : vlastnik_(std::move(vlastnik)) {}

Vlakna::~Vlakna() {
  zastavPrijem();
  pozadejZastaveni();
  std::list<Uloha> ulohy;
  {
    // Joining under the lock would deadlock, because an ending job needs it to set hotovo. The
    // swap moves no entry, so the jobs' references stay valid.
    std::lock_guard l(zamek_);
    ulohy.swap(ulohy_);
  }
  ulohy.clear();  // each jthread joins
}

bool Vlakna::spust(std::string nazev, std::function<void(std::stop_token)> prace) {
  std::unique_lock l(zamek_);
  if (!prijima_) return false;
  uklidHotove(l);
  Uloha& u = ulohy_.emplace_back();
  u.nazev = std::move(nazev);
  u.vlakno = std::jthread([this, &u, prace = std::move(prace)](std::stop_token stop) {
    const std::string jmeno = jmenoVlakna(u.nazev);
    pthread_setname_np(pthread_self(), jmeno.c_str());
    {
      AktualniZastaveni zastaveni(stop);
      try {
        prace(stop);
      } catch (const std::exception& e) {
        zapisDoLogu(vlastnik_ + ": úloha " + u.nazev + " skončila chybou: " + e.what());
      } catch (...) {
        zapisDoLogu(vlastnik_ + ": úloha " + u.nazev + " skončila neznámou chybou");
      }
    }
    // Last use of u: once the lock is released, another thread may join this one and erase the
    // entry.
    std::lock_guard k(zamek_);
    u.hotovo = true;
    skoncila_.notify_all();
  });
  // A job accepted after pozadejZastaveni() gets the stop request too, as that call reached just
  // the jobs listed then.
  if (zastavit_) u.vlakno.request_stop();
  return true;
}

bool Vlakna::spustJedinou(std::string nazev, std::function<void(std::stop_token)> prace) {
  {
    std::lock_guard l(zamek_);
    for (const auto& u : ulohy_)
      if (!u.hotovo && u.nazev == nazev) return false;
  }
  // A job of that name that starts between the check and here is harmless: callers use this for work that
  // checks its own state again.
  return spust(std::move(nazev), std::move(prace));
}

void Vlakna::zastavPrijem() {
  std::lock_guard l(zamek_);
  prijima_ = false;
}

void Vlakna::pozadejZastaveni() {
  std::lock_guard l(zamek_);
  zastavit_ = true;
  for (auto& u : ulohy_) u.vlakno.request_stop();
}

bool Vlakna::pockej(Hodiny::time_point do_) {
  std::unique_lock l(zamek_);
  const bool vse = skoncila_.wait_until(l, do_, [this] {
    for (const auto& u : ulohy_)
      if (!u.hotovo) return false;
    return true;
  });
  uklidHotove(l);
  return vse;
}

std::vector<std::string> Vlakna::bezici() const {
  std::lock_guard l(zamek_);
  std::vector<std::string> nazvy;
  for (const auto& u : ulohy_)
    if (!u.hotovo) nazvy.push_back(u.nazev);
  return nazvy;
}

bool Vlakna::prijima() const {
  std::lock_guard l(zamek_);
  return prijima_;
}

void Vlakna::uklidHotove(std::unique_lock<std::mutex>&) {
  // A finished job's thread has left its work and only returns: joining it here is short and never needs
  // the lock.
  for (auto it = ulohy_.begin(); it != ulohy_.end();) {
    if (it->hotovo) {
      it->vlakno.join();
      it = ulohy_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tyrka::sys
