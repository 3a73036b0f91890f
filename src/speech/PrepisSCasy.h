#pragma once
// What a transcription engine gives for 16 kHz mono samples: the text and the time of each word.

#include <string>
#include <vector>

namespace tyrka {

struct SlovoSCasem {
  std::string slovo;
  double zacatek_s = 0;  // from the first sample
  double konec_s = 0;
  bool operator==(const SlovoSCasem&) const = default;
};

struct PrepisSCasy {
  std::string text;                // trimmed
  std::vector<SlovoSCasem> slova;  // empty when the model gives no timings
  // The engine gave text without any word timings at all, as opposed to an empty list of them.
  bool bezCasu = false;
};

// Words from the tokens of a transducer model with their start times: a token that begins with a blank
// or with "▁" begins a word. A word ends where the next one begins; the last one at `delka_s` (the length
// of the samples), or at its start when that is later.
std::vector<SlovoSCasem> slovaZTokenu(const std::vector<std::string>& tokeny, const std::vector<float>& casy_s,
                                      double delka_s);

}  // namespace tyrka
