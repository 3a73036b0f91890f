#pragma once
// The recording self-tests run inside the started application: a meeting with the weak-microphone watch
// ("--test-slaby-zive"), pause and resume of a meeting and of a video ("--test-pauza", "--test-pauza-video"),
// a plain video ("--test-video"), a video whose writer fails halfway ("--test-video-selhani") and a video
// whose capture is reconnected twice ("--test-video-obnov"). Each records with the application's recorder
// and returns one result text (a path and measured values, a log or an error) for the report file; the
// reader of the text judges it.

#include <chrono>
#include <functional>
#include <string>

#include "shell/Volby.h"

namespace tyrka {
class Nahravac;
}

namespace tyrka::samotest {

// Runs the mode on the calling thread (never the main thread: it blocks for the whole recording) and
// returns the result text. `spi` sleeps (default: the thread sleeps).
std::string samotestNahravani(Nahravac& nahravac, const VybranyRezimPoSpusteni& volba,
                              std::function<void(std::chrono::duration<double>)> spi = {});

}  // namespace tyrka::samotest
