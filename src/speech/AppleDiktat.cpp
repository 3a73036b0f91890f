/*
 * Reports no recogniser and returns empty text; only the time limit is computed.
 */
#include "speech/AppleDiktat.h"

namespace tyrka {

bool AppleDiktat::jdePouzit() { return false; }

std::string AppleDiktat::prepisNahrane(const std::vector<float>&) { return {}; }

// 160000 samples give 2 + 5 = 7 s.
double AppleDiktat::limit_s(std::size_t vzorku) { return 2.0 + 0.5 * static_cast<double>(vzorku) / 16000.0; }

}  // namespace tyrka
