#pragma once
// Collects what a picture source delivers, for the tests.

#include "platform/capture/ZdrojObrazu.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace tyrka::test {

class SberacSnimku {
 public:
  capture::ZdrojObrazu::NaSnimek naSnimek() {
    return [this](const media::SnimekVidea& s) {
      std::lock_guard l(m_);
      casy_.push_back(s.cas);
      velikosti_.emplace_back(s.sirka, s.vyska);
      posledni_ = s;
    };
  }
  size_t pocet() {
    std::lock_guard l(m_);
    return casy_.size();
  }
  media::SnimekVidea posledni() {
    std::lock_guard l(m_);
    return posledni_;
  }
  std::vector<std::chrono::nanoseconds> casy() {
    std::lock_guard l(m_);
    return casy_;
  }
  std::vector<std::pair<int, int>> velikosti() {
    std::lock_guard l(m_);
    return velikosti_;
  }
  // Frames delivered between two host-clock instants.
  size_t pocetMezi(std::chrono::steady_clock::time_point od, std::chrono::steady_clock::time_point do_) {
    std::lock_guard l(m_);
    size_t n = 0;
    for (auto c : casy_)
      if (c >= od.time_since_epoch() && c < do_.time_since_epoch()) ++n;
    return n;
  }

 private:
  std::mutex m_;
  std::vector<std::chrono::nanoseconds> casy_;
  std::vector<std::pair<int, int>> velikosti_;
  media::SnimekVidea posledni_;
};

// 0xRRGGBB of the pixel (the frame is BGRA); 0xFF000000 is added when the pixel is opaque.
inline uint32_t bod(const media::SnimekVidea& s, int x, int y) {
  if (!s.platny() || x < 0 || y < 0 || x >= s.sirka || y >= s.vyska) return 0xDEADBEEF;
  const uint8_t* p = s.pixely->data() + size_t(y) * s.radek_bajtu + size_t(x) * 4;
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}
inline uint32_t nepruhledna(uint32_t rgb) { return 0xFF000000u | rgb; }

}  // namespace tyrka::test
