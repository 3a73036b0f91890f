#pragma once
// While a movie is still being written, the live upload sends every piece the writer has left behind for good,
// so that little remains to send when the recording stops. A piece counts as final once the file reaches 2 MiB
// beyond its end; the pieces go out one after another, in order, with the single-piece send. It never asks
// what the service holds and never finishes the upload: the resumable upload after the recording compares
// every piece's digest with the service's and sends whatever is still missing or differs.
//
// The application owns one for the life of the process, starts it when a recording begins writing its movie
// and stops it before asking the recorder to finish the file.

#include "base/Sluzba.h"
#include "platform/sys/Zivotnost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "video-upload/KusyVidea.h"

namespace tyrka {

class ZiveNahravani final : public sys::VlastnikVlaken {
 public:
  static constexpr std::uint64_t kOkraj = 2'097'152;  // 2 MiB beyond a piece's end before it is sent
  static constexpr double kPauza_s = 10.0;            // before each look at the file

  // The wait before each pass: false when the stop came first. Default: KusyVidea::cekej (cut short by the
  // stop).
  using Pauza = std::function<bool(double sekund, std::stop_token stop)>;

  // The pieces go to `sluzba`, with the token it gives when a live upload starts. `cekaniPokusu`: how the waits
  // between a piece's attempts are made (KusyVidea::Zavislosti::cekani; empty: a wait cut short by the stop).
  // Given by the wing that makes it; tests pass their own.
  explicit ZiveNahravani(SluzbaTyrky sluzba, Pauza pauza = {}, KusyVidea::Cekani cekaniPokusu = {});
  // Stops the loop and waits for it and every stopped loop not yet joined to end (a request in flight is
  // cancelled).
  ~ZiveNahravani() override;
  ZiveNahravani(const ZiveNahravani&) = delete;
  ZiveNahravani& operator=(const ZiveNahravani&) = delete;

  // Starts the live upload of `soubor` under `zaklad` ("/api/video" or "/api/n"), with `id` or else the file
  // name without its extension. A loop still running for an earlier file ends first. Without a login token
  // nothing starts. A screen video ("/api/video") gets its upload-pending marker. `org` is the recording's
  // organisation as its value carries it (ZaznamNahravky::org), sent with every piece; nothing: the file's
  // organisation side file (KusyVidea::orgSouboru). Returns at once. Main thread only.
  void spust(const std::filesystem::path& soubor, const std::optional<std::string>& id, const std::string& zaklad,
             const std::optional<std::string>& org = std::nullopt);

  // Stops the live upload; returns at once. The stopped loop is joined by the owner's own clean-up thread as
  // soon as it ends. Main thread only.
  void zastav();

  // Waits at most `limit` until every stopped loop has been joined; true when none is left. Any thread.
  bool pockejNaKoncici(std::chrono::milliseconds limit);

  // ---- the owner's steps (sys::VlastnikVlaken); any thread ----
  std::string nazevVlastnika() const override { return "živé nahrávání"; }
  // spust() starts nothing any more.
  void zastavPrijem() override;
  // The running loop is stopped (a request in flight is cancelled) and handed to the clean-up thread.
  void pozadejZastaveni() override;
  // Waits until every loop and the clean-up thread have ended, or `termin` passed.
  bool pockej(Hodiny::time_point termin) override;

  // The file being uploaded live; nothing when idle. Main thread only.
  const std::optional<std::filesystem::path>& video() const { return video_; }

  // Whether piece i of a file of this size is final: size ≥ (i + 1) × 4 MiB + 2 MiB.
  static bool kusHotovy(std::uint64_t velikost, std::int64_t i);

 private:
  // Stops the running loop and queues it for the clean-up thread.
  void zastavSmycku();

  Pauza pauza_;
  KusyVidea::Cekani cekaniPokusu_;
  const SluzbaTyrky sluzba_;
  std::atomic<bool> prijima_{true};
  std::optional<std::filesystem::path> video_;
  std::unique_ptr<std::jthread> ukol_;  // guarded by zamek_

  // Stopped loops wait here until the clean-up thread joins them; that thread starts with the first stop.
  void uklizej(std::stop_token stop);
  std::mutex zamek_;
  std::condition_variable_any zmena_;
  std::deque<std::jthread> koncici_;  // guarded by zamek_
  std::size_t zavira_ = 0;            // loops taken off koncici_ and being joined; guarded by zamek_
  std::mutex uklidZamek_;  // starts and joins of the clean-up thread
  std::jthread uklid_;
};

}  // namespace tyrka
