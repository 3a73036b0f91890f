#pragma once
// The errors of the speech engines: a Czech description (what()) with the error domain and code.
//   "tyrka" 3  no login token;  "tyrka" 4  an unusable answer of the service
//   "sherpa" 1 every failure of the run-time speech library engine

#include <stdexcept>
#include <string>
#include <utility>

namespace tyrka {

class ChybaDiktatu : public std::runtime_error {
 public:
  ChybaDiktatu(std::string domena, int kod, const std::string& popis)
      : std::runtime_error(popis), domena_(std::move(domena)), kod_(kod) {}
  const std::string& domena() const noexcept { return domena_; }
  int kod() const noexcept { return kod_; }

 private:
  std::string domena_;
  int kod_;
};

// An error of the run-time speech library engine: domain "sherpa", code 1.
inline ChybaDiktatu chybaSherpa(const std::string& popis) { return ChybaDiktatu("sherpa", 1, popis); }

}  // namespace tyrka
