#pragma once
// The meeting uploader. For now only the entry point that a finished meeting movie is handed to, which
// records its calls: the upload loops, the catch-up pass and the summaries come with the meeting upload
// subsystem and keep this signature.

#include <filesystem>
#include <mutex>
#include <vector>

namespace tyrka {

class Odesilac final {
 public:
  Odesilac() = default;
  Odesilac(const Odesilac&) = delete;
  Odesilac& operator=(const Odesilac&) = delete;

  // Starts the meeting-movie upload loop over the recordings root unless it runs; returns at once.
  // Any thread.
  void movHned(const std::filesystem::path& koren);

  // Every root handed to movHned so far. Any thread.
  std::vector<std::filesystem::path> zadostiMov() const;

 private:
  mutable std::mutex zamek_;
  std::vector<std::filesystem::path> zadostiMov_;  // guarded by zamek_
};

}  // namespace tyrka
