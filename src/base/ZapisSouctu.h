#pragma once
// Writes the sum of several mono sources as one AAC file: each block is the sum of what every source still
// has, passed through the soft limiter. Used by the meeting mix and the video's audio side file.

#include "platform/media/ZapisZvuku.h"
#include "base/VyrovnaniMikrofonu.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace tyrka {

// `Zdroj` has `int64_t pricti(float* mix, int64_t n)`: adds up to n next frames onto mix and returns how many
// it still had (0 at its end). The sum ends with the longest source. Throws what the sources or the writer throw.
// `stop` is looked at before each block: once it is asked to stop, the writing ends with std::runtime_error and
// `cil` is not written (the writer's temporary goes). The meeting mix passes its owner's token.
template <class Zdroj>
void zapisSoucet(std::vector<std::unique_ptr<Zdroj>>& zdroje, const std::filesystem::path& cil, int frekvence_hz,
                 int bitovyTok_bps, int64_t blok, std::stop_token stop = {}) {
  media::VolbyZapisuZvuku volby;
  volby.format = media::FormatZvukovehoSouboru::aacM4a;
  volby.frekvence_hz = frekvence_hz;
  volby.kanaly = 1;
  volby.bitovyTok_bps = bitovyTok_bps;
  media::ZapisZvuku zapis(cil, volby);
  std::vector<float> mix(static_cast<size_t>(blok));
  for (;;) {
    if (stop.stop_requested()) throw std::runtime_error("zastaveno");
    std::fill(mix.begin(), mix.end(), 0.0f);
    int64_t delka = 0;
    for (auto& z : zdroje) delka = std::max(delka, z->pricti(mix.data(), blok));
    if (delka == 0) break;  // the longest source has ended
    // The sum beyond full scale goes through the same soft limiter as the levelling.
    for (int64_t i = 0; i < delka; ++i) mix[static_cast<size_t>(i)] = VyrovnaniMikrofonu::omez(mix[static_cast<size_t>(i)]);
    zapis.zapis(std::span<const float>(mix.data(), static_cast<size_t>(delka)));
  }
  zapis.dokonci();
}

}  // namespace tyrka
