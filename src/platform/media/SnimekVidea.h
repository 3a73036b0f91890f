#pragma once
// Our own video frame: what screen capture delivers and the video writer consumes.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace tyrka::media {

// One BGRA picture (8 bits per channel, byte order B, G, R, A) with its presentation time on the
// host clock (CLOCK_MONOTONIC). The pixels are shared and immutable, so frames copy cheaply
// (a frame repeater may hand the same picture on again with a later time).
struct SnimekVidea {
  int sirka = 0;
  int vyska = 0;
  int radek_bajtu = 0;  // bytes per row, at least sirka * 4
  std::shared_ptr<const std::vector<uint8_t>> pixely;
  std::chrono::nanoseconds cas{0};

  bool platny() const {
    return sirka > 0 && vyska > 0 && radek_bajtu >= sirka * 4 && pixely && pixely->size() >= size_t(radek_bajtu) * vyska;
  }
};

}  // namespace tyrka::media
