#pragma once
// While a movie is still being written, the live upload sends every piece the writer has left behind for good,
// so that little remains to send when the recording stops. A piece counts as final once the file reaches 2 MiB
// beyond its end; the pieces go out one after another, in order, with the single-piece send. It never asks
// what the service holds and never finishes the upload: the resumable upload after the recording compares
// every piece's digest with the service's and sends whatever is still missing or differs.
//
// The application owns one for the life of the process, starts it when a recording begins writing its movie
// and stops it before asking the recorder to finish the file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tyrka {

class ZiveNahravani final {
 public:
  static constexpr std::uint64_t kOkraj = 2'097'152;  // 2 MiB beyond a piece's end before it is sent
  static constexpr double kPauza_s = 10.0;            // before each look at the file

  // The wait before each pass: false when the stop came first. Default: KusyVidea::cekej (cut short by the
  // stop).
  using Pauza = std::function<bool(double sekund, std::stop_token stop)>;

  ZiveNahravani();
  explicit ZiveNahravani(Pauza pauza);
  // Stops the loop and waits for it to end (a request in flight is cancelled).
  ~ZiveNahravani();
  ZiveNahravani(const ZiveNahravani&) = delete;
  ZiveNahravani& operator=(const ZiveNahravani&) = delete;

  // Starts the live upload of `soubor` under `zaklad` ("/api/video" or "/api/n"), with `id` or else the file
  // name without its extension. A loop still running for an earlier file ends first. Without a login token
  // nothing starts. A screen video ("/api/video") gets its upload-pending marker. Returns at once.
  // Main thread only.
  void spust(const std::filesystem::path& soubor, const std::optional<std::string>& id, const std::string& zaklad);

  // Stops the live upload; returns at once. Main thread only.
  void zastav();

  // The file being uploaded live; nothing when idle. Main thread only.
  const std::optional<std::filesystem::path>& video() const { return video_; }

  // Whether piece i of a file of this size is final: size ≥ (i + 1) × 4 MiB + 2 MiB.
  static bool kusHotovy(std::uint64_t velikost, std::int64_t i);

 private:
  Pauza pauza_;
  std::optional<std::filesystem::path> video_;
  std::unique_ptr<std::jthread> ukol_;
  std::vector<std::jthread> koncici_;  // stopped loops, joined on destruction
};

}  // namespace tyrka
