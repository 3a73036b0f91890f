#pragma once
// Synthetic samples of the recording self-tests: a tone and a plain frame made up on the spot, stamped with
// the host time they stand for.

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/media/SnimekVidea.h"
#include "platform/media/ZvukovyBlok.h"

namespace tyrka::samotest {

// A 440 Hz sine of amplitude 0.2 in every channel, interleaved float, `sekund` long at `frekvence` from
// `zacatek`; continuous across buffers that start where the previous one ended. Nothing for a bad request.
std::optional<media::ZvukovyBlok> testZvuk(std::chrono::nanoseconds zacatek, double frekvence, int kanaly,
                                           double sekund);

// A uniform w × h BGRA frame whose every byte is `jas`; nothing for a bad size.
std::optional<media::SnimekVidea> testSnimek(int sirka, int vyska, std::chrono::nanoseconds cas, uint8_t jas);

}  // namespace tyrka::samotest
