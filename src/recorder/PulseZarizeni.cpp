#include "recorder/PulseZarizeni.h"

#include "platform/audio/PulseMikrofon.h"
#include "platform/audio/SledovaniVstupu.h"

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

namespace {

class PulseSledovani final : public SledovaniZmen {
 public:
  explicit PulseSledovani(std::function<void()> naZmenu) : sledovani_(std::move(naZmenu)) {}

 private:
  audio::SledovaniVstupu sledovani_;
};

}  // namespace

std::unique_ptr<SledovaniZmen> PulseZarizeni::sledujZmeny(std::function<void()> naZmenu) {
  return std::make_unique<PulseSledovani>(std::move(naZmenu));
}

ZarizeniZvuku& systemovaZarizeni() {
  static PulseZarizeni zarizeni;
  return zarizeni;
}

}  // namespace tyrka
