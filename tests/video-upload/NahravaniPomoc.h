#pragma once
// A temporary home pointed at a FakeService with the piece routes, waits recorded instead of slept, and a
// deterministic movie of any size in the home's "videa" folder.

#include "base/Koren.h"
#include "support/FakeService.h"
#include "support/NastaveniTestPomoc.h"
#include "support/SluzbaKusu.h"
#include "video-upload/KusyVidea.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka::test {

// Bytes that differ from piece to piece (xorshift), so a misplaced piece never passes for another.
inline std::string bajtyFilmu(std::uint64_t velikost, std::uint64_t semeno = 1) {
  std::string data(velikost, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ULL ^ semeno;
  for (std::uint64_t k = 0; k < velikost; k += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    for (std::uint64_t b = 0; b < 8 && k + b < velikost; ++b) data[k + b] = static_cast<char>(x >> (8 * b));
  }
  return data;
}

class NahravaniTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    domov.nastavServer(sluzba.adresa());
  }

  // Waits recorded instead of slept: the uploads' seam, passed to each upload (KusyVidea::Zavislosti::cekani).
  KusyVidea::Cekani zaznamCekani() {
    return [this](double s, std::stop_token stop) {
      std::lock_guard l(mutex_);
      cekani_.push_back(s);
      return !stop.stop_requested();
    };
  }
  // The program's timing with the waits recorded.
  KusyVidea::Zavislosti kz() {
    KusyVidea::Zavislosti z;
    z.cekani = zaznamCekani();
    return z;
  }

  std::vector<double> cekani() {
    std::lock_guard l(mutex_);
    return cekani_;
  }

  // Writes a movie into koren()/"videa" and returns its path.
  std::filesystem::path film(const std::string& jmeno, const std::string& data) {
    const auto slozka = koren() / "videa";
    std::filesystem::create_directories(slozka);
    const auto cesta = slozka / jmeno;
    std::ofstream(cesta, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
    return cesta;
  }

  // Log lines that begin with the prefix.
  std::vector<std::string> radkyLogu(const std::string& predpona) {
    std::vector<std::string> vysledek;
    for (const auto& r : logy())
      if (r.rfind(predpona, 0) == 0) vysledek.push_back(r);
    return vysledek;
  }

  FakeService sluzba;
  SluzbaKusu kusy{sluzba};

 private:
  std::mutex mutex_;
  std::vector<double> cekani_;
};

}  // namespace tyrka::test
