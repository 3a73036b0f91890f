#pragma once
// The kind of a sound input, read from the properties the sound server gives a source.
// Pure functions: no server involved.

#include <map>
#include <string>
#include <string_view>

namespace tyrka::audio {

// How an input is attached; decides which input is the computer's own microphone, which a phone
// offered as a microphone (never recorded when a built-in one exists) and which a Bluetooth headset.
enum class DruhVstupu { vestaveny, bluetooth, usb, telefon, virtualni, jiny };

// A source's property list ("device.bus" → "usb", …).
using VlastnostiZarizeni = std::map<std::string, std::string, std::less<>>;

// The source is the monitor of a sink (the sound a sink plays), never a microphone.
// `monitorVystupu`: the server names the sink it monitors.
bool jeMonitor(const VlastnostiZarizeni& vlastnosti, bool monitorVystupu);

// Kind of an input. `ovladac` is the server's driver of the source (e.g. "module-alsa-card.c",
// "module-null-sink.c"), `popis` its human name (a name containing "iPhone" makes it a phone).
DruhVstupu druhVstupu(const VlastnostiZarizeni& vlastnosti, std::string_view ovladac, std::string_view popis);

// "vestavěný", "bluetooth", "usb", "telefon", "virtuální", "jiný" for log lines.
std::string_view text(DruhVstupu druh);

}  // namespace tyrka::audio
