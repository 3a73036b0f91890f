/*
 * Keeps at most one microphone capture: each start stops the old one, opens the chosen input and
 * holds the new one.
 */
#include "recorder/ZvukovyMotor.h"

#include "recorder/ZarizeniZvuku.h"

namespace tyrka {

ZvukovyMotor::ZvukovyMotor(ZarizeniZvuku& zarizeni, audio::ParametryZaznamu parametry)
    : zarizeni_(zarizeni), parametry_(parametry) {}

ZvukovyMotor::~ZvukovyMotor() { zastav(); }

std::optional<std::string> ZvukovyMotor::aktualniZarizeni() const {
  if (zaznam_ && zaznam_->bezi()) {
    // A running capture with no source name falls through to the chosen input.
    std::string zdroj = zaznam_->format().zdroj;
    if (!zdroj.empty()) return zdroj;
  }
  if (zvolene_) return zvolene_;
  try {
    return zarizeni_.vychoziVstup();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ZvukovyMotor::spust(audio::ZdrojZvuku::NaBlok naBlok, audio::ZdrojZvuku::NaChybu naChybu) {
  zastav();
  auto zaznam = zarizeni_.mikrofon(zvolene_, parametry_);
  // Stored only once started: if this throws, the new capture is dropped and the engine holds
  // none.
  zaznam->spust(std::move(naBlok), std::move(naChybu));
  zaznam_ = std::move(zaznam);
}

void ZvukovyMotor::zastav() {
  if (!zaznam_) return;
  zaznam_->zastav();
  zaznam_.reset();
}

bool ZvukovyMotor::bezi() const { return zaznam_ && zaznam_->bezi(); }

}  // namespace tyrka
