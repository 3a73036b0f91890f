#pragma once
// Sound devices as the sound server sees them: the inputs with their kinds, the default input and
// output, input volume, and which streams record from inputs (to tell a running call).
// Every function asks the server afresh and waits for the answer at most `limit`; it throws
// ChybaZvuku when there is no server, the answer is late or the device does not exist.
// Any thread but the sound layer's own (callbacks of a capture); blocks up to the limit.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AplikaceHovoru.h"
#include "platform/audio/DruhVstupu.h"

namespace tyrka::audio {

inline constexpr std::chrono::milliseconds kLimitDotazu{2000};

// One input (a source that is not a monitor).
struct VstupniZarizeni {
  std::string nazev;  // the server's name: the stable id used to record or select it
  std::string popis;  // the human name
  DruhVstupu druh = DruhVstupu::jiny;
  bool vychozi = false;
  int kanaly = 0;
  int frekvence_hz = 0;
  // Someone records from it now (the source runs, or a stream that is not corked records from
  // it; our own recording included).
  bool pouzivano = false;
};

// The default output: its monitor is the computer's sound.
struct VystupniZarizeni {
  std::string nazev;
  std::string popis;
  std::string monitor;  // name of the source that carries what the output plays
  int kanaly = 0;
  int frekvence_hz = 0;
};

struct HlasitostVstupu {
  float hlasitost = 0.0f;  // 0…1, the average of the channels (1 = 100 % on the server)
  bool ztlumeno = false;
};

// Ends this process's connection to the sound server once the streams and queries still holding it let go
// (its thread stopped and joined); the next query connects anew. The program calls it at its end, after the
// application's core has stopped everything that records or asks. Any thread.
void ukonciSpojeni();

// Every input, monitors left out, in the server's order.
std::vector<VstupniZarizeni> vstupniZarizeni(std::chrono::milliseconds limit = kLimitDotazu);

// Name of the default input; nothing when the server has none.
std::optional<std::string> vychoziVstup(std::chrono::milliseconds limit = kLimitDotazu);

// The default output with its format.
VystupniZarizeni vychoziVystup(std::chrono::milliseconds limit = kLimitDotazu);

// Every stream that records from a source and is not corked, with the application that owns it.
std::vector<DrzitelVstupu> drziteleVstupu(std::chrono::milliseconds limit = kLimitDotazu);

// Volume and mute of an input (without a name: the default input).
HlasitostVstupu hlasitostVstupu(const std::optional<std::string>& zdroj = std::nullopt,
                                std::chrono::milliseconds limit = kLimitDotazu);

// Sets every channel of an input to `hlasitost` (clamped to 0…1; without a name: the default input).
void nastavHlasitostVstupu(float hlasitost, const std::optional<std::string>& zdroj = std::nullopt,
                           std::chrono::milliseconds limit = kLimitDotazu);

}  // namespace tyrka::audio
