#pragma once
// A microphone recorded through the sound server: the default input (following the user's
// choice of default while it runs) or one input named by its server name.

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/ZdrojZvuku.h"

namespace tyrka::audio {

class PulseZaznam;

class PulseMikrofon final : public ZdrojZvuku {
 public:
  // Without `zdroj`: the default input. Nothing connects until spust().
  explicit PulseMikrofon(std::optional<std::string> zdroj = std::nullopt, ParametryZaznamu parametry = {});
  ~PulseMikrofon() override;
  PulseMikrofon(const PulseMikrofon&) = delete;
  PulseMikrofon& operator=(const PulseMikrofon&) = delete;

  void spust(NaBlok naBlok, NaChybu naChybu) override;
  void zastav() override;
  void dokonci() override;
  bool bezi() const override;
  void presunNa(const std::string& zdroj) override;
  FormatZaznamu format() const override;
  std::optional<std::chrono::steady_clock::time_point> posledniBlok() const override;

 private:
  std::unique_ptr<PulseZaznam> zaznam_;
};

}  // namespace tyrka::audio
