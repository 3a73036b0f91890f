#pragma once
// One side of a recording on its way to the mix: a cleaned track file in the working format (48 kHz mono
// float) and its levelling gain curve, one linear gain per block of 12,000 samples (0.25 s). With two
// sides the microphone comes first and the computer's sound second.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tyrka::CisteniZvuku {

inline constexpr int64_t kBlokZesileni = 12'000;

struct Strana {
  std::filesystem::path soubor;
  std::vector<float> krivka;
  bool operator==(const Strana&) const = default;
};

}  // namespace tyrka::CisteniZvuku
