/*
 * Passes each call on to one PulseZaznam set up for the monitor of the default output, which does
 * the recording and keeps all of its state.
 */
#include "platform/audio/PulseZvukPocitace.h"

#include "platform/audio/PulseZaznam.h"

namespace tyrka::audio {

PulseZvukPocitace::PulseZvukPocitace(ParametryZaznamu parametry)
    : zaznam_(std::make_unique<PulseZaznam>("zvuk počítače", PulseZaznam::Cil::monitorVychozihoVystupu, std::string(),
                                            parametry)) {}

// Defined here because the header only forward-declares PulseZaznam, and unique_ptr needs the
// complete type to delete it.
PulseZvukPocitace::~PulseZvukPocitace() = default;

void PulseZvukPocitace::spust(NaBlok naBlok, NaChybu naChybu) { zaznam_->spust(std::move(naBlok), std::move(naChybu)); }
void PulseZvukPocitace::zastav() { zaznam_->zastav(); }
bool PulseZvukPocitace::bezi() const { return zaznam_->bezi(); }
void PulseZvukPocitace::presunNa(const std::string& zdroj) { zaznam_->presunNa(zdroj); }
FormatZaznamu PulseZvukPocitace::format() const { return zaznam_->format(); }
std::optional<std::chrono::steady_clock::time_point> PulseZvukPocitace::posledniBlok() const {
  return zaznam_->posledniBlok();
}

}  // namespace tyrka::audio
