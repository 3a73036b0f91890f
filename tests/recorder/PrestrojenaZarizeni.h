/*
 * Forwards each request to a single PulseZarizeni it owns and changes one thing on the way back:
 * the kind of inputs whose names a test has picked. Volume, recording and change notifications
 * therefore still act on the real server's devices under their real names.
 */
#pragma once
// The sound server's devices with chosen inputs posing as the built-in microphone and as a phone: the
// test server has neither.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recorder/PulseZarizeni.h"

namespace tyrka::test {

class PrestrojenaZarizeni final : public ZarizeniZvuku {
 public:
  // Both names are compared at each listing, so a test may set them after construction and the
  // next vstupy() call reflects it.
  std::string vestaveny;
  std::string telefon;
  std::vector<audio::VstupniZarizeni> vstupy() override {
    auto v = pulse_.vstupy();
    // The loop takes references because the kind is rewritten in the returned list itself. If one
    // input carries both names, the second test wins and it becomes a phone.
    for (auto& d : v) {
      if (d.nazev == vestaveny) d.druh = audio::DruhVstupu::vestaveny;
      if (d.nazev == telefon) d.druh = audio::DruhVstupu::telefon;
    }
    return v;
  }
  std::optional<std::string> vychoziVstup() override { return pulse_.vychoziVstup(); }
  audio::HlasitostVstupu hlasitost(const std::string& z) override { return pulse_.hlasitost(z); }
  void nastavHlasitost(const std::string& z, float h) override { pulse_.nastavHlasitost(z, h); }
  std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& z,
                                              const audio::ParametryZaznamu& p) override {
    return pulse_.mikrofon(z, p);
  }
  std::unique_ptr<SledovaniZmen> sledujZmeny(std::function<void()> naZmenu) override {
    return pulse_.sledujZmeny(std::move(naZmenu));
  }

 private:
  PulseZarizeni pulse_;
};

}  // namespace tyrka::test
