#pragma once
// The computer's sound recorded through the sound server: the monitor of the default output
// (chosen at each start), in the output's own channel count unless the parameters say otherwise.
// The monitor carries everything the output plays, this program's own sound included.

#include <memory>
#include <string>

#include "platform/audio/ZdrojZvuku.h"

namespace tyrka::audio {

class PulseZaznam;

class PulseZvukPocitace final : public ZdrojZvuku {
 public:
  // Nothing connects until spust().
  explicit PulseZvukPocitace(ParametryZaznamu parametry = {});
  ~PulseZvukPocitace() override;
  PulseZvukPocitace(const PulseZvukPocitace&) = delete;
  PulseZvukPocitace& operator=(const PulseZvukPocitace&) = delete;

  void spust(NaBlok naBlok, NaChybu naChybu) override;
  void zastav() override;
  bool bezi() const override;
  void presunNa(const std::string& zdroj) override;
  FormatZaznamu format() const override;
  std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override;

 private:
  std::unique_ptr<PulseZaznam> zaznam_;
};

}  // namespace tyrka::audio
