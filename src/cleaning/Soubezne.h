#pragma once
// The cleaning's two ways of keeping both cores busy inside one call, each joining its threads before it returns:
//   soubezne         independent pieces of work at once (the first on the caller's thread); proKazdouStopu is
//                    its name for the tracks of a recording
//   dvemaVlakny      a stream of blocks made on the caller's thread and used in order on a second thread, at
//                    most `hloubka` blocks between them (a bounded pipe; the maker waits when it is full)
//
//   CisteniZvuku::proKazdouStopu(2, [&](std::size_t i) { stat[i] = statistika(soubory[i], h); });
//   CisteniZvuku::dvemaVlakny<std::vector<float>>(4,
//       [&](auto& posli) { for (...) posli(std::move(blok)); },       // caller's thread
//       [&](std::vector<float>& blok) { zapis.zapis(blok.data(), …); });  // second thread, in order
//
// Both report the failure the work would have reported run one after the other on one thread: for the tracks
// the first track's, for the pipe the first that happened (a maker stopped because the user failed reports
// the user's). A failure on either side of the pipe stops the other at its next block, so an interruption
// asked by the watchdog on one thread ends both. Hloubka 0 runs the user inline on the caller's thread: the
// one-thread path the tests compare with. The extra threads take the caller's stop token.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/Vlakna.h"

namespace tyrka::CisteniZvuku {

// Runs `prace(i)` for i in [0, pocet) at once, prace(0) on this thread; rethrows the lowest-numbered failure.
template <class Prace>
void soubezne(std::size_t pocet, Prace prace) {
  std::vector<std::exception_ptr> chyby(pocet);
  const auto jedna = [&](std::size_t i) {
    try {
      prace(i);
    } catch (...) {
      chyby[i] = std::current_exception();
    }
  };
  const std::stop_token zastaveni = sys::aktualniZastaveni();
  std::vector<std::jthread> vlakna;
  for (std::size_t i = 1; i < pocet; ++i)
    vlakna.emplace_back([&jedna, zastaveni, i] {
      sys::AktualniZastaveni z(zastaveni);
      jedna(i);
    });
  if (pocet > 0) jedna(0);
  for (auto& t : vlakna) t.join();
  for (const auto& chyba : chyby)
    if (chyba) std::rethrow_exception(chyba);
}

// The same for the tracks of a recording: the first track's failure is the one reported, as in one thread.
template <class Prace>
void proKazdouStopu(std::size_t pocet, Prace prace) {
  soubezne(pocet, std::move(prace));
}

// Thrown inside the maker when the user has failed or left: unwinds it without being the reported error.
struct KonecRoury {};

// The bounded pipe itself, for a maker and a user on two threads of one owner. Any thread; each member says
// which side calls it.
template <class Blok>
class RouraBloku final {
 public:
  explicit RouraBloku(std::size_t hloubka) : hloubka_(hloubka) {}

  // Maker: waits while the pipe is full; throws KonecRoury once the user has failed.
  void posli(Blok&& b) {
    std::unique_lock z(zamek_);
    mistoCv_.wait(z, [&] { return fronta_.size() < hloubka_ || zruseno_; });
    if (zruseno_) throw KonecRoury{};
    fronta_.push_back(std::move(b));
    blokCv_.notify_one();
  }
  // User: the next block; false at the end of the stream or once the pipe was cancelled.
  bool vezmi(Blok& b) {
    std::unique_lock z(zamek_);
    blokCv_.wait(z, [&] { return !fronta_.empty() || konec_ || zruseno_; });
    if (zruseno_ || fronta_.empty()) return false;
    b = std::move(fronta_.front());
    fronta_.pop_front();
    mistoCv_.notify_one();
    return true;
  }
  // Maker: no more blocks.
  void zavri() {
    std::lock_guard z(zamek_);
    konec_ = true;
    blokCv_.notify_one();
  }
  // Either side: a failure (or, with no exception, the user leaving); records the first and stops both.
  void selhani(std::exception_ptr e) {
    std::lock_guard z(zamek_);
    if (!chyba_) chyba_ = std::move(e);
    zruseno_ = true;
    fronta_.clear();
    blokCv_.notify_one();
    mistoCv_.notify_one();
  }
  std::exception_ptr chyba() {
    std::lock_guard z(zamek_);
    return chyba_;
  }

 private:
  const std::size_t hloubka_;
  std::mutex zamek_;
  std::condition_variable blokCv_, mistoCv_;
  std::deque<Blok> fronta_;   // guarded by zamek_
  bool konec_ = false;        // guarded by zamek_
  bool zruseno_ = false;      // guarded by zamek_
  std::exception_ptr chyba_;  // guarded by zamek_
};

// `vyroba(posli)` runs on this thread and hands blocks to `posli(Blok&&)`; `spotreba(Blok&)` gets each of them,
// in order, on a second thread (inline in posli with hloubka 0). Returns when both are done; rethrows the first
// failure of either.
template <class Blok, class Vyroba, class Spotreba>
void dvemaVlakny(std::size_t hloubka, Vyroba&& vyroba, Spotreba&& spotreba) {
  if (hloubka == 0) {
    auto posli = [&](Blok&& b) { spotreba(b); };
    vyroba(posli);
    return;
  }
  RouraBloku<Blok> roura(hloubka);
  {
    const std::stop_token zastaveni = sys::aktualniZastaveni();
    std::jthread uzivatel([&roura, &spotreba, zastaveni] {
      sys::AktualniZastaveni z(zastaveni);
      try {
        Blok b;
        while (roura.vezmi(b)) spotreba(b);
      } catch (...) {
        roura.selhani(std::current_exception());
      }
    });
    try {
      auto posli = [&](Blok&& b) { roura.posli(std::move(b)); };
      vyroba(posli);
      roura.zavri();
    } catch (const KonecRoury&) {
      // The user failed first: its failure is the one reported below.
    } catch (...) {
      roura.selhani(std::current_exception());
    }
  }  // the user's thread is joined here, whichever way the maker ended
  if (auto e = roura.chyba()) std::rethrow_exception(e);
}

}  // namespace tyrka::CisteniZvuku
