#pragma once
// Our own audio sample block: what capture delivers, converters take and writers consume.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tyrka::media {

enum class FormatVzorku { float32, int16 };

// A block of audio frames in any rate, channel count and layout.
// Interleaved: one plane holding frames × channels samples. Planar: one plane per channel.
// `cas` is the presentation time of the first frame on the host clock (CLOCK_MONOTONIC,
// the same clock as std::chrono::steady_clock), corrected for device latency by whoever captured it.
struct ZvukovyBlok {
  FormatVzorku format = FormatVzorku::float32;
  bool prokladany = true;
  int frekvence_hz = 48000;
  int kanaly = 1;
  int64_t snimku = 0;  // frames (samples per channel)
  std::vector<std::vector<std::byte>> roviny;
  std::chrono::nanoseconds cas{0};

  size_t bajtuNaVzorek() const { return format == FormatVzorku::float32 ? 4 : 2; }

  std::chrono::nanoseconds delka() const {
    if (frekvence_hz <= 0) return std::chrono::nanoseconds{0};
    return std::chrono::nanoseconds(snimku * 1'000'000'000LL / frekvence_hz);
  }

  // One sample as float in [-1, 1] (int16 divided by 32768).
  float vzorek(int kanal, int64_t snimek) const {
    const size_t index = prokladany ? static_cast<size_t>(snimek * kanaly + kanal) : static_cast<size_t>(snimek);
    const auto& r = roviny[prokladany ? 0 : static_cast<size_t>(kanal)];
    if (format == FormatVzorku::float32) {
      float f;
      std::memcpy(&f, r.data() + index * 4, 4);
      return f;
    }
    int16_t s;
    std::memcpy(&s, r.data() + index * 2, 2);
    return static_cast<float>(s) / 32768.0f;
  }

  // Mono float32 block from samples.
  static ZvukovyBlok monoFloat(std::span<const float> vzorky, int frekvence_hz, std::chrono::nanoseconds cas) {
    ZvukovyBlok b;
    b.format = FormatVzorku::float32;
    b.prokladany = true;
    b.frekvence_hz = frekvence_hz;
    b.kanaly = 1;
    b.snimku = static_cast<int64_t>(vzorky.size());
    b.roviny.emplace_back(vzorky.size() * sizeof(float));
    if (!vzorky.empty()) std::memcpy(b.roviny[0].data(), vzorky.data(), vzorky.size() * sizeof(float));
    b.cas = cas;
    return b;
  }

  // Pointer to float samples of an interleaved float32 block (or of plane k of a planar one).
  const float* floaty(size_t rovina = 0) const { return reinterpret_cast<const float*>(roviny[rovina].data()); }
  float* floaty(size_t rovina = 0) { return reinterpret_cast<float*>(roviny[rovina].data()); }
};

}  // namespace tyrka::media
