#pragma once
// A failure of the sound layer told to the user: its texts carry the sound server's own English words
// (pa_strerror: "Connection terminated", "Connection refused", …), which belong in the program log, not in
// front of the user. This gives the Czech cause for a sentence the caller builds around it.

#include <string>

namespace tyrka::audio {

// The cause of a sound-layer failure (a ChybaZvuku's what(), a capture's end report) as a short Czech phrase
// without a capital or a full stop, for example "zvukový server se odpojil (nejspíš se restartoval)".
// A text it does not know gives "zvukový server ohlásil chybu". Any thread.
std::string popisChybyZvuku(const std::string& text);

}  // namespace tyrka::audio
