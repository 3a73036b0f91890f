#pragma once
// A recording's waveform: loudness values from 0 to 1 spread evenly over its length (600 of them when
// computed) and, for a recording of two sound sources, a speaker mark per value: 0 the user (the microphone),
// 1 the other side (the computer's sound). Stored as the compact JSON cache file beside the recording.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

struct Vlna {
  std::int64_t verze = 3;          // format version; a cache of any other version is never used
  std::int64_t zdroj = 0;          // total size in bytes of the source files when the computation began
  std::optional<double> zmena;     // their latest modification time (seconds since 1970), present in every cache
  double delka = 0;                // the length in seconds that the values span
  std::vector<float> hodnoty;      // slot i covers i × delka ÷ n … (i + 1) × delka ÷ n seconds
  std::optional<std::vector<std::uint8_t>> mluvci;  // one mark per value, only for two sources

  bool operator==(const Vlna&) const = default;

  // One compact JSON object with the keys "verze", "zdroj", "zmena", "delka", "hodnoty", "mluvci"; an absent
  // "zmena" or "mluvci" is left out, never written as null. "zmena" reads back exactly, and every value as the
  // same 32-bit float.
  std::string json() const;
  // The waveform a JSON text holds; nothing when it is no object, a required key ("verze", "zdroj", "delka",
  // "hodnoty") is missing, or any value has the wrong type or range. "zmena" and "mluvci" may be missing or
  // null.
  static std::optional<Vlna> zJson(std::string_view text);
};

}  // namespace tyrka
