#pragma once
// Recording of one server source as timed float32 blocks: the shared body of PulseMikrofon and
// PulseZvukPocitace. Used by the .cpp files of this folder only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/ZdrojZvuku.h"

namespace tyrka::audio {

class PulseZaznam final {
 public:
  enum class Cil {
    vychoziVstup,             // the default source, following it when the user picks another
    pojmenovanyVstup,         // the source named at construction
    monitorVychozihoVystupu,  // the monitor of the default sink at the time of the start
  };

  // `nazevProudu` names the stream on the server ("media.name") and in log lines.
  PulseZaznam(std::string nazevProudu, Cil cil, std::string zdroj, ParametryZaznamu parametry);
  ~PulseZaznam();
  PulseZaznam(const PulseZaznam&) = delete;
  PulseZaznam& operator=(const PulseZaznam&) = delete;

  // See ZdrojZvuku for each of these.
  void spust(ZdrojZvuku::NaBlok naBlok, ZdrojZvuku::NaChybu naChybu);
  void zastav();
  void dokonci();
  bool bezi() const;
  void presunNa(const std::string& zdroj);
  FormatZaznamu format() const;
  std::optional<std::chrono::steady_clock::time_point> posledniBlok() const;

 private:
  struct Stav;
  std::unique_ptr<Stav> stav_;
};

}  // namespace tyrka::audio
