#pragma once
// The owner of waveform work in the running program: requests wait in a bounded queue and run on the queue's
// own threads at lowered priority (below the recording and the user interface); each result is handed to its
// callback on the main thread. Whoever shows waveforms asks here instead of blocking on VlnaVypocet::ziskej.
//
//   FrontaVln vlny;                                           // owned by the application core
//   vlny.ziskej(audio, false, [ukazatel = QPointer(pohled)](std::optional<Vlna> v) { if (ukazatel) … });

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "library/Vlna.h"
#include "platform/sys/Zivotnost.h"

namespace tyrka {

class FrontaVln final : public sys::VlastnikVlaken {
 public:
  using Hotovo = std::function<void(std::optional<Vlna>)>;
  // Runs a callback on the main thread; empty: sys::naHlavnimVlakne.
  using NaHlavnim = std::function<void(std::function<void()>)>;

  // Requests that may wait at once; a request beyond them is answered at once with no waveform.
  static constexpr std::size_t kNejvicCekajicich = 64;

  // Starts `vlaken` worker threads (at least 1).
  explicit FrontaVln(int vlaken = 2, NaHlavnim naHlavnim = {});
  // Stops: waiting requests are dropped (their callbacks never run), running computations are interrupted
  // (they write no cache: a stopped waveform is computed again on the next request), the threads are joined.
  // Main thread.
  ~FrontaVln() override;
  FrontaVln(const FrontaVln&) = delete;
  FrontaVln& operator=(const FrontaVln&) = delete;

  // Queues the waveform of a recording (VlnaVypocet::ziskej's arguments) and returns at once; `hotovo` then
  // runs on the main thread with the waveform or none. The callback must check that what it updates still
  // exists. Any thread.
  // Once the queue takes no more requests, the request is dropped and its callback never runs.
  void ziskej(std::filesystem::path audio, bool video, Hotovo hotovo);

  // ---- the owner's steps (sys::VlastnikVlaken); any thread ----
  std::string nazevVlastnika() const override { return "fronta vln"; }
  // Requests are dropped from now on, the waiting ones too (their callbacks never run).
  void zastavPrijem() override;
  // The running computations are interrupted (they write no cache) and the threads leave.
  void pozadejZastaveni() override;
  // Waits until every worker thread has left, or `termin` passed; joins them when they have.
  bool pockej(Hodiny::time_point termin) override;

 private:
  struct Pozadavek {
    std::filesystem::path audio;
    bool video = false;
    Hotovo hotovo;
  };
  void pracuj(std::stop_token stop);
  void odevzdej(Hotovo hotovo, std::optional<Vlna> vlna);

  NaHlavnim naHlavnim_;
  std::mutex zamek_;
  std::condition_variable_any podminka_;
  std::deque<Pozadavek> cekajici_;
  bool prijima_ = true;      // guarded by zamek_
  int bezicich_ = 0;         // worker threads not yet left; guarded by zamek_
  std::mutex joinZamek_;     // one joiner at a time
  std::vector<std::jthread> vlakna_;
};

}  // namespace tyrka
