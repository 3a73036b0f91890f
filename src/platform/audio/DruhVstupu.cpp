#include "platform/audio/DruhVstupu.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tyrka::audio {

namespace {

std::string malymi(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

std::string hodnota(const VlastnostiZarizeni& v, std::string_view klic) {
  auto it = v.find(klic);
  return it == v.end() ? std::string() : malymi(it->second);
}

bool zacina(std::string_view s, std::string_view zacatek) { return s.substr(0, zacatek.size()) == zacatek; }

// Server modules whose sources are made of other sources or of nothing (no hardware of their own).
constexpr std::array kVirtualniOvladace{
    std::string_view("module-null-sink.c"),    std::string_view("module-null-source.c"),
    std::string_view("module-remap-source.c"), std::string_view("module-virtual-source.c"),
    std::string_view("module-echo-cancel.c"),  std::string_view("module-ladspa-sink.c"),
    std::string_view("module-pipe-source.c"),  std::string_view("module-sine-source.c"),
    std::string_view("module-virtual-sink.c"), std::string_view("module-loopback.c"),
};

}  // namespace

bool jeMonitor(const VlastnostiZarizeni& vlastnosti, bool monitorVystupu) {
  return monitorVystupu || hodnota(vlastnosti, "device.class") == "monitor";
}

DruhVstupu druhVstupu(const VlastnostiZarizeni& vlastnosti, std::string_view ovladac, std::string_view popis) {
  const std::string sbernice = hodnota(vlastnosti, "device.bus");
  const std::string tvar = hodnota(vlastnosti, "device.form_factor");
  const std::string api = hodnota(vlastnosti, "device.api");
  const std::string trida = hodnota(vlastnosti, "device.class");
  const std::string trida_media = hodnota(vlastnosti, "media.class");

  // A phone lending its microphone: Bluetooth reports the device class "phone"; a phone that
  // only shows its name is recognised by it.
  if (tvar == "phone" || malymi(popis).find("iphone") != std::string::npos ||
      hodnota(vlastnosti, "device.description").find("iphone") != std::string::npos ||
      hodnota(vlastnosti, "device.product.name").find("iphone") != std::string::npos) {
    return DruhVstupu::telefon;
  }

  // Made by the server from other sources (null sinks, remapping, echo cancelling, filters):
  // checked before the bus because a filter may copy its master's hardware properties.
  const std::string ovl = malymi(ovladac);
  if (trida == "abstract" || trida == "filter" || hodnota(vlastnosti, "node.virtual") == "true" ||
      trida_media.find("virtual") != std::string::npos ||
      std::find(kVirtualniOvladace.begin(), kVirtualniOvladace.end(), ovl) != kVirtualniOvladace.end()) {
    return DruhVstupu::virtualni;
  }

  if (sbernice == "bluetooth" || zacina(api, "bluez")) return DruhVstupu::bluetooth;
  if (sbernice == "usb") return DruhVstupu::usb;
  if (tvar == "internal" || sbernice == "pci" || sbernice == "platform" || sbernice == "isa") {
    return DruhVstupu::vestaveny;
  }
  return DruhVstupu::jiny;
}

std::string_view text(DruhVstupu druh) {
  switch (druh) {
    case DruhVstupu::vestaveny:
      return "vestavěný";
    case DruhVstupu::bluetooth:
      return "bluetooth";
    case DruhVstupu::usb:
      return "usb";
    case DruhVstupu::telefon:
      return "telefon";
    case DruhVstupu::virtualni:
      return "virtuální";
    case DruhVstupu::jiny:
      return "jiný";
  }
  return "jiný";
}

}  // namespace tyrka::audio
