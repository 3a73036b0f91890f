#pragma once
// A program running in the background for the length of a test (a bus daemon, a window of another
// application): its output lines are collected, and it is ended (its whole process group) when the object goes.

#include "platform/sys/Proces.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tyrka::test {

class ProgramNaPozadi final {
 public:
  explicit ProgramNaPozadi(sys::Prikaz p) {
    p.naRadek = [this](std::string_view r) {
      std::lock_guard l(m_);
      radky_.emplace_back(r);
    };
    p.milost = std::chrono::seconds(2);
    vlakno_ = std::jthread([this, p = std::move(p)](std::stop_token stop) {
      try {
        sys::spust(p, stop);
      } catch (const std::exception& e) {
        std::lock_guard l(m_);
        radky_.emplace_back(std::string("chyba: ") + e.what());
      }
      konec_ = true;
    });
  }
  ~ProgramNaPozadi() {
    vlakno_.request_stop();
    vlakno_.join();
  }
  ProgramNaPozadi(const ProgramNaPozadi&) = delete;
  ProgramNaPozadi& operator=(const ProgramNaPozadi&) = delete;

  std::optional<std::string> radek(size_t i) {
    std::lock_guard l(m_);
    if (i < radky_.size()) return radky_[i];
    return std::nullopt;
  }
  std::vector<std::string> radky() {
    std::lock_guard l(m_);
    return radky_;
  }
  bool skoncil() const { return konec_; }

 private:
  std::mutex m_;
  std::vector<std::string> radky_;
  std::atomic<bool> konec_{false};
  std::jthread vlakno_;  // last: joined before the members it uses go
};

}  // namespace tyrka::test
