#include "recorder/PulseZarizeni.h"

#include "platform/audio/PulseMikrofon.h"

namespace tyrka {

std::vector<audio::VstupniZarizeni> PulseZarizeni::vstupy() { return audio::vstupniZarizeni(); }

std::optional<std::string> PulseZarizeni::vychoziVstup() { return audio::vychoziVstup(); }

audio::HlasitostVstupu PulseZarizeni::hlasitost(const std::string& zdroj) { return audio::hlasitostVstupu(zdroj); }

void PulseZarizeni::nastavHlasitost(const std::string& zdroj, float hlasitost) {
  audio::nastavHlasitostVstupu(hlasitost, zdroj);
}

std::unique_ptr<audio::ZdrojZvuku> PulseZarizeni::mikrofon(const std::optional<std::string>& zdroj,
                                                           const audio::ParametryZaznamu& parametry) {
  return std::make_unique<audio::PulseMikrofon>(zdroj, parametry);
}

ZarizeniZvuku& systemovaZarizeni() {
  static PulseZarizeni zarizeni;
  return zarizeni;
}

}  // namespace tyrka
