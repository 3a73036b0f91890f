#pragma once
// The questions every capture path asks before it opens the microphone: which input is the computer's own
// microphone, is the default input a phone lending its microphone or a Bluetooth headset, and which input an
// engine records. One rule runs through them: a phone offered as the default input is never recorded when
// a built-in microphone exists; the built-in microphone is taken instead. Inputs are named by their sound
// server names. A failed device read makes the answer "no device", "not Bluetooth", "not a phone" or "leave
// the default input": nothing here throws. Any thread (each call asks the server afresh).

#include <optional>
#include <string>

#include "platform/media/ZvukovyBlok.h"
#include "recorder/ZarizeniZvuku.h"

namespace tyrka {

class VyberKanalu;
class ZvukovyMotor;

// The computer's built-in microphone: the first built-in input, in the server's order, that has channels.
std::optional<std::string> vestavenyMikrofon(ZarizeniZvuku& zarizeni = systemovaZarizeni());

// The default input is a Bluetooth device.
bool vychoziJeBluetooth(ZarizeniZvuku& zarizeni = systemovaZarizeni());

// The built-in microphone's name when the default input is a phone; nothing otherwise (use the default).
std::optional<std::string> uidMikrofonuMistoIphonu(ZarizeniZvuku& zarizeni = systemovaZarizeni());

// Points the engine at `zarizeni`; without one, at the built-in microphone when the default input is a
// phone and a built-in microphone exists, else at the default input. Takes effect at the engine's next start.
void nastavVstup(ZvukovyMotor& motor, const std::optional<std::string>& zarizeni);

// A mono float copy of the chosen channel of a multi-channel float block (channel 0 without a chooser).
// A block with one channel (or none), a block that is not float, or one whose data is short, is returned as
// it is. Channels are never mixed. Runs on every captured block: one pass, the chooser reads every 4th frame.
media::ZvukovyBlok naMono(const media::ZvukovyBlok& blok, VyberKanalu* vyber);

}  // namespace tyrka
