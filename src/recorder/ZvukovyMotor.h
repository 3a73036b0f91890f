#pragma once
// The capture engine of one microphone path: which input it records from (a named input, or the default
// input followed as the user changes it) and the running capture of it. nastavVstup() points it at an input;
// the next spust() records from there. No lock: one owner queue uses it ("owner queue only").

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/ZdrojZvuku.h"

namespace tyrka {

class ZarizeniZvuku;

class ZvukovyMotor final {
 public:
  ZvukovyMotor(ZarizeniZvuku& zarizeni, audio::ParametryZaznamu parametry);
  ~ZvukovyMotor();
  ZvukovyMotor(const ZvukovyMotor&) = delete;
  ZvukovyMotor& operator=(const ZvukovyMotor&) = delete;

  ZarizeniZvuku& zarizeni() const { return zarizeni_; }

  // The input of the next start: a server name, or nothing for the default input.
  void nastavZarizeni(std::optional<std::string> zdroj) { zvolene_ = std::move(zdroj); }
  const std::optional<std::string>& zvoleneZarizeni() const { return zvolene_; }

  // The input recorded now (the running capture's source), else the chosen one, else the default input;
  // nothing when none is known.
  std::optional<std::string> aktualniZarizeni() const;

  // Starts recording the chosen input (a running capture is stopped first). Throws when it cannot start.
  void spust(audio::ZdrojZvuku::NaBlok naBlok, audio::ZdrojZvuku::NaChybu naChybu);
  // Stops; no callback runs after it returns.
  void zastav();
  // Hands the running capture over (nothing when none runs), so that its owner can drain it elsewhere
  // (ZdrojZvuku::dokonci) while the owner queue takes its last blocks; the engine itself then records nothing.
  std::unique_ptr<audio::ZdrojZvuku> odeber() { return std::move(zaznam_); }
  bool bezi() const;

 private:
  ZarizeniZvuku& zarizeni_;
  audio::ParametryZaznamu parametry_;
  std::optional<std::string> zvolene_;
  std::unique_ptr<audio::ZdrojZvuku> zaznam_;
};

}  // namespace tyrka
