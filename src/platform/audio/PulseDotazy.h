#pragma once
// Questions to the sound server shared by the recorder and the device functions of this folder.
// Each waits for the answer until `konec` and throws ChybaZvuku. Any thread but the pulse thread;
// must not hold the lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AplikaceHovoru.h"
#include "platform/audio/DruhVstupu.h"
#include "platform/audio/PulseSpojeni.h"

namespace tyrka::audio::pulse {

struct InfoZdroje {
  uint32_t index = 0;
  std::string nazev;
  std::string popis;
  std::string ovladac;
  std::string mapaKanalu;  // as pa_channel_map_snprint writes it
  int kanaly = 0;
  int frekvence_hz = 0;
  bool monitorVystupu = false;
  bool bezi = false;       // the source is running (someone records from it)
  uint32_t hlasitost = 0;  // average of the channels, 0x10000 = 100 %
  bool ztlumeno = false;
  VlastnostiZarizeni vlastnosti;
};

struct InfoVystupu {
  std::string nazev;
  std::string popis;
  std::string monitor;
  std::string mapaKanalu;
  int kanaly = 0;
  int frekvence_hz = 0;
};

struct InfoServeru {
  std::optional<std::string> vychoziVstup;
  std::optional<std::string> vychoziVystup;
};

struct InfoVystupuZdroje {  // a source output: a stream recording from a source
  uint32_t index = 0;
  uint32_t zdroj = 0;  // index of the source
  bool korkovany = false;
  VlastnostiZarizeni vlastnosti;
};

InfoServeru infoServeru(PulseSpojeni& s, PulseSpojeni::Hodiny::time_point konec);
// `nazev` may be "@DEFAULT_SOURCE@".
InfoZdroje infoZdroje(PulseSpojeni& s, const std::string& nazev, PulseSpojeni::Hodiny::time_point konec);
std::vector<InfoZdroje> seznamZdroju(PulseSpojeni& s, PulseSpojeni::Hodiny::time_point konec);
// `nazev` may be "@DEFAULT_SINK@".
InfoVystupu infoVystupu(PulseSpojeni& s, const std::string& nazev, PulseSpojeni::Hodiny::time_point konec);
std::vector<InfoVystupuZdroje> seznamVystupuZdroju(PulseSpojeni& s, PulseSpojeni::Hodiny::time_point konec);

// Waits for a request whose callback reports success (1) or failure (0) with the server's text.
struct PozadavekUspech : PulseSpojeni::Pozadavek {
  bool uspech = false;
  std::string chyba;
};
// Callback for operations answered by pa_context_success_cb_t.
void naUspech(pa_context* c, int uspech, void* pozadavek);

}  // namespace tyrka::audio::pulse
