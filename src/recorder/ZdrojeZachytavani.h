#pragma once
// Where the capture stream takes its content from: the displays and windows it may show, and the picture and
// sound sources it runs. One interface, chosen by construction: SystemoveZdroje (the X server and the sound
// server); tests put generated frames and tone in its place.

#include "platform/audio/ZdrojZvuku.h"
#include "platform/capture/X11Displeje.h"
#include "platform/capture/X11Okna.h"
#include "platform/capture/X11Okno.h"
#include "platform/capture/ZdrojObrazu.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

class ZdrojeZachytavani {
 public:
  virtual ~ZdrojeZachytavani() = default;

  // The connected displays, the main one first. Throws (std::exception, the platform's text) when they
  // cannot be read. Any thread; blocks for a few round trips.
  virtual std::vector<capture::Displej> displeje() = 0;

  // Every top-level application window, frontmost first, hidden and minimised ones included (see
  // naObrazovce). Throws when the list cannot be read. Any thread; blocks.
  virtual std::vector<capture::InfoOkna> okna() = 0;

  // Whether the window still exists (minimised counts). Throws when the server cannot be asked. Any thread.
  virtual bool oknoExistuje(uint32_t okno) = 0;

  // Picture sources, not started. Any thread.
  virtual std::unique_ptr<capture::ZdrojObrazu> obrazovka(const capture::Displej& displej,
                                                          const capture::NastaveniSnimani& nastaveni,
                                                          capture::ZdrojObrazu::NaSnimek naSnimek,
                                                          capture::ZdrojObrazu::NaChybu naChybu) = 0;
  virtual std::unique_ptr<capture::ZdrojObrazu> okno(uint32_t okno, const capture::NastaveniSnimani& nastaveni,
                                                     capture::ZdrojObrazu::NaSnimek naSnimek,
                                                     capture::X11Okno::NaZmizeni naZmizeni,
                                                     capture::ZdrojObrazu::NaChybu naChybu) = 0;

  // Sound sources, not started: the computer's sound, and a microphone (the default input without a name).
  // Any thread.
  virtual std::unique_ptr<audio::ZdrojZvuku> zvukPocitace(const audio::ParametryZaznamu& parametry) = 0;
  virtual std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& zdroj,
                                                      const audio::ParametryZaznamu& parametry) = 0;
};

}  // namespace tyrka
