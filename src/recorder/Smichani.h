#pragma once
// The meeting mix: "mic.m4a" and "system.m4a" of a meeting folder levelled and summed into "smichano.m4a",
// the one audio file of the meeting. The recorder object's own smichej (Nahravac::smichej) forwards here;
// it lives apart so the mix can be built and tested before the recorder.

#include <filesystem>
#include <optional>
#include <stop_token>

namespace tyrka::media {
struct ZvukovyBlok;
}

namespace tyrka {

// Levels both tracks (microphone first), logs the mean gains, sums the computer sound and the microphone
// from their own start times at unit gain and encodes the sum as AAC (48 kHz, mono, 64 kbit/s) in
// "smichano.m4a". The new mix replaces an earlier one only once it is complete (written as
// "smichano.tmp.m4a", then renamed over it); a mix that cannot be made leaves the earlier one untouched.
// The levelled intermediates never survive the call. Never fails outwardly. Blocks; any thread, once per
// folder at a time.
// `stop` (by default the calling thread's current token, sys::aktualniZastaveni()) ends the reading threads
// and the sum early: the mix is then not written, an earlier one stays, and the call answers false so that
// the caller leaves the meeting unfinished for the next launch's recovery. True otherwise (also when the mix
// could not be made).
bool smichej(const std::filesystem::path& slozka, std::stop_token stop);
bool smichej(const std::filesystem::path& slozka);

// The level of one captured block of 32-bit float samples: RMS over samples 0, 4, 8, … of its data
// (the working format of the converter, read as one run of floats). Absent for a block without data
// or not in float. Any thread.
std::optional<float> rmsKousku(const media::ZvukovyBlok& blok);

}  // namespace tyrka
