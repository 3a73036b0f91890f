// "--test-vyrovnani": levels a microphone file and a computer-sound file and reports the two mean gains.

#include <cstdio>
#include <string>
#include <vector>

#include "base/VyrovnaniMikrofonu.h"
#include "selftest/Samotest.h"
#include "selftest/ZvukoveTesty.h"

namespace tyrka::samotest {

int testVyrovnani(const std::vector<std::string>& argumenty) {
  if (argumenty.size() < 4) return 1;
  const auto mikrofon = VyrovnaniMikrofonu::zapis(argumenty[0], argumenty[2]);
  const auto system = VyrovnaniMikrofonu::zapis(argumenty[1], argumenty[3]);
  char radek[96];
  std::snprintf(radek, sizeof radek, "zesileni mikrofon %.1f system %.1f", static_cast<double>(mikrofon.value_or(0.0f)),
                static_cast<double>(system.value_or(0.0f)));
  vypis(radek);
  zapisZpravu(std::string_view(radek));
  return 0;
}

}  // namespace tyrka::samotest
