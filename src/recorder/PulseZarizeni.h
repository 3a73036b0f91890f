#pragma once
// The sound server's devices and microphones behind ZarizeniZvuku.

#include "recorder/ZarizeniZvuku.h"

namespace tyrka {

class PulseZarizeni final : public ZarizeniZvuku {
 public:
  std::vector<audio::VstupniZarizeni> vstupy() override;
  std::optional<std::string> vychoziVstup() override;
  audio::HlasitostVstupu hlasitost(const std::string& zdroj) override;
  void nastavHlasitost(const std::string& zdroj, float hlasitost) override;
  std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& zdroj,
                                              const audio::ParametryZaznamu& parametry) override;
  // The server's change events (default input, inputs added or removed) through a connection of its own.
  std::unique_ptr<SledovaniZmen> sledujZmeny(std::function<void()> naZmenu) override;
};

}  // namespace tyrka
