#pragma once
// The sound devices the recorder asks about: the inputs with their kinds, the default input, an input's
// volume, and a capture of one microphone. One interface, one backend per technology: PulseZarizeni (the
// sound server); tests put devices and microphones of their own in its place.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/ZdrojZvuku.h"
#include "platform/audio/ZvukovaZarizeni.h"

namespace tyrka {

// A running watch of ZarizeniZvuku::sledujZmeny; it ends with the object.
class SledovaniZmen {
 public:
  virtual ~SledovaniZmen() = default;
};

class ZarizeniZvuku {
 public:
  virtual ~ZarizeniZvuku() = default;

  // Watches the inputs: `naZmenu` is called whenever the default input may have changed or an input came
  // or went, until the returned watch is destroyed (no call after its destructor returns). Called on the
  // devices' own thread: hand it over and return. Nothing when these devices cannot be watched. Throws
  // when the watch cannot be set up. Any thread; blocks briefly.
  virtual std::unique_ptr<SledovaniZmen> sledujZmeny(std::function<void()> naZmenu) {
    (void)naZmenu;
    return nullptr;
  }

  // Every input (monitors never), in the server's order; an input is named by its server name.
  // Throws (std::exception) when the list cannot be read. Any thread; blocks briefly.
  virtual std::vector<audio::VstupniZarizeni> vstupy() = 0;

  // Name of the default input; nothing when there is none. Throws when it cannot be read. Any thread.
  virtual std::optional<std::string> vychoziVstup() = 0;

  // Volume of the input named `zdroj`. Throws when it cannot be read. Any thread.
  virtual audio::HlasitostVstupu hlasitost(const std::string& zdroj) = 0;

  // Sets every channel of the input named `zdroj` to `hlasitost` (0…1). Throws when refused. Any thread.
  virtual void nastavHlasitost(const std::string& zdroj, float hlasitost) = 0;

  // A capture (not started) of the input named `zdroj`, or of the default input, followed when the user
  // picks another, when no name is given. Any thread.
  virtual std::unique_ptr<audio::ZdrojZvuku> mikrofon(const std::optional<std::string>& zdroj,
                                                      const audio::ParametryZaznamu& parametry) = 0;
};

// The devices of this computer (the sound server). Any thread.
ZarizeniZvuku& systemovaZarizeni();

}  // namespace tyrka
