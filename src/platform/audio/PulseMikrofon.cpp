/*
 * Presents one PulseZaznam as a microphone: the constructor picks its target, and all later calls
 * go straight to it, so state and threading are those of the recorder.
 */
#include "platform/audio/PulseMikrofon.h"

#include "platform/audio/PulseZaznam.h"

namespace tyrka::audio {

// Only an absent name selects the default input; a present but empty string still counts as a
// named one.
PulseMikrofon::PulseMikrofon(std::optional<std::string> zdroj, ParametryZaznamu parametry)
    : zaznam_(std::make_unique<PulseZaznam>("mikrofon",
                                            zdroj ? PulseZaznam::Cil::pojmenovanyVstup : PulseZaznam::Cil::vychoziVstup,
                                            zdroj.value_or(std::string()), parametry)) {}

// Defined here because unique_ptr needs the complete PulseZaznam to delete it.
PulseMikrofon::~PulseMikrofon() = default;

void PulseMikrofon::spust(NaBlok naBlok, NaChybu naChybu) { zaznam_->spust(std::move(naBlok), std::move(naChybu)); }
void PulseMikrofon::zastav() { zaznam_->zastav(); }
void PulseMikrofon::dokonci() { zaznam_->dokonci(); }
bool PulseMikrofon::bezi() const { return zaznam_->bezi(); }
void PulseMikrofon::presunNa(const std::string& zdroj) { zaznam_->presunNa(zdroj); }
FormatZaznamu PulseMikrofon::format() const { return zaznam_->format(); }
std::optional<std::chrono::steady_clock::time_point> PulseMikrofon::posledniBlok() const {
  return zaznam_->posledniBlok();
}

}  // namespace tyrka::audio
