#pragma once
// Which call application records from an input. The rest of the program names call applications
// by their macOS bundle identifiers; on Linux a recording stream shows its process binary, its
// application name and sometimes an application id, which an alias table translates.
// Pure functions: no server involved.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::audio {

// One stream recording from an input (a source output that is not corked).
struct DrzitelVstupu {
  uint32_t index = 0;         // the stream's index on the server
  std::string zdroj;          // name of the source it records from
  bool zMonitoru = false;     // that source is the monitor of a sink (computer sound, not a microphone)
  std::string binarka;        // "application.process.binary"
  std::string nazevAplikace;  // "application.name"
  std::string idAplikace;     // "application.id", else "pipewire.access.portal.app_id" (sandboxed apps)
  std::optional<int> pid;     // "application.process.id"
};

// The bundle identifier the holder stands for, when its binary, application name or application id
// is a known call application on Linux (e.g. binary "zoom" → "us.zoom.xos"). Only identifiers of
// the program's list of call applications are ever returned.
std::optional<std::string> idAplikaceHovoru(const DrzitelVstupu& drzitel);

// The entry of `seznam` (call applications in their order of preference) that a holder matches,
// walking the holders in order; nothing when none does. A holder matches an entry when its
// translated identifier or its own application id equals the entry or begins with the entry and
// ".". Streams of the process `vlastniPid` (our own recording) and streams recording a monitor
// never count.
std::optional<std::string> hovorovaAplikace(const std::vector<DrzitelVstupu>& drzitele,
                                            const std::vector<std::string>& seznam, int vlastniPid);

}  // namespace tyrka::audio
