#include "recorder/VstupniZarizeni.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/media/VyberKanalu.h"
#include "recorder/ZvukovyMotor.h"

namespace tyrka {

namespace {

std::string malymi(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A phone lending its microphone: the kind the sound layer reads from the device, or "iphone" in its name
// in any letter case.
bool jeIphone(const audio::VstupniZarizeni& d) {
  return d.druh == audio::DruhVstupu::telefon || malymi(d.popis).find("iphone") != std::string::npos ||
         malymi(d.nazev).find("iphone") != std::string::npos;
}

// The default input as a device; nothing when there is none, it is not an input, or it cannot be read.
std::optional<audio::VstupniZarizeni> vychozi(ZarizeniZvuku& zarizeni) {
  try {
    const auto nazev = zarizeni.vychoziVstup();
    if (!nazev) return std::nullopt;
    for (auto& d : zarizeni.vstupy()) {
      if (d.nazev == *nazev) return d;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

bool maData(const media::ZvukovyBlok& b) {
  const size_t rovin = b.prokladany ? 1 : static_cast<size_t>(b.kanaly);
  if (b.snimku < 0 || b.roviny.size() < rovin) return false;
  const size_t bajtu = static_cast<size_t>(b.snimku) * 4 * (b.prokladany ? static_cast<size_t>(b.kanaly) : 1);
  for (size_t r = 0; r < rovin; ++r) {
    if (b.roviny[r].size() < bajtu) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> vestavenyMikrofon(ZarizeniZvuku& zarizeni) {
  try {
    for (const auto& d : zarizeni.vstupy()) {
      if (d.druh == audio::DruhVstupu::vestaveny && d.kanaly > 0) return d.nazev;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

bool vychoziJeBluetooth(ZarizeniZvuku& zarizeni) {
  const auto d = vychozi(zarizeni);
  return d && d->druh == audio::DruhVstupu::bluetooth;
}

std::optional<std::string> uidMikrofonuMistoIphonu(ZarizeniZvuku& zarizeni) {
  const auto d = vychozi(zarizeni);
  if (!d || !jeIphone(*d)) return std::nullopt;
  return vestavenyMikrofon(zarizeni);
}

void nastavVstup(ZvukovyMotor& motor, const std::optional<std::string>& zarizeni) {
  if (zarizeni) {
    motor.nastavZarizeni(zarizeni);
    return;
  }
  // With the built-in microphone in place of a phone, or the default input.
  motor.nastavZarizeni(uidMikrofonuMistoIphonu(motor.zarizeni()));
}

media::ZvukovyBlok naMono(const media::ZvukovyBlok& blok, VyberKanalu* vyber) {
  if (blok.kanaly <= 1 || blok.format != media::FormatVzorku::float32 || !maData(blok)) return blok;
  const int kanaly = blok.kanaly;
  const int64_t n = blok.snimku;
  // Sample `i` of channel `k`, wherever the layout keeps it.
  auto vzorek = [&](int k, int64_t i) {
    float x;
    if (blok.prokladany) {
      std::memcpy(&x, blok.roviny[0].data() + (static_cast<size_t>(i) * kanaly + k) * 4, 4);
    } else {
      std::memcpy(&x, blok.roviny[static_cast<size_t>(k)].data() + static_cast<size_t>(i) * 4, 4);
    }
    return x;
  };
  int kanal = 0;
  if (vyber) {
    const double sekund = blok.frekvence_hz > 0 ? static_cast<double>(n) / blok.frekvence_hz : 0.0;
    kanal = vyber->vyber(kanaly, sekund, [&](int k) {
      return VyberKanalu::energie(n, [&](long long i) { return vzorek(k, i); });
    });
    kanal = std::clamp(kanal, 0, kanaly - 1);
  }
  media::ZvukovyBlok mono;
  mono.format = media::FormatVzorku::float32;
  mono.prokladany = false;
  mono.frekvence_hz = blok.frekvence_hz;
  mono.kanaly = 1;
  mono.snimku = n;
  mono.cas = blok.cas;
  mono.roviny.emplace_back(static_cast<size_t>(n) * 4);
  float* ven = mono.floaty();
  for (int64_t i = 0; i < n; ++i) ven[i] = vzorek(kanal, i);
  return mono;
}

}  // namespace tyrka
