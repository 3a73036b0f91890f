#pragma once
// A media engine that plays nothing: the test sets its position, length and rate, and reads the seeks and
// replacements the player asked for.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "library/MotorPrehravace.h"

namespace tyrka::test {

class FalesnyMotor final : public MotorPrehravace {
 public:
  void nastavUdalosti(Udalosti u) override { udalosti = std::move(u); }
  double cas_s() const override { return cas; }
  std::optional<double> delka_s() const override { return delka; }
  float rychlost() const override { return rate; }
  void hraj(float r) override { rate = r; }
  void pauza() override { rate = 0; }
  void skoc(double t, std::function<void()> hotovo) override {
    skoky.push_back(t);
    cas = t;
    ceka = std::move(hotovo);
  }
  void nahrad(const std::filesystem::path& soubor, std::function<void()> hotovo) override {
    nahrady.push_back(soubor);
    rate = 0;
    cas = 0;
    nahrano = std::move(hotovo);
  }

  Udalosti udalosti;
  double cas = 0;
  std::optional<double> delka;
  float rate = 0;
  std::vector<double> skoky;
  std::function<void()> ceka;
  std::vector<std::filesystem::path> nahrady;
  std::function<void()> nahrano;
};

}  // namespace tyrka::test
