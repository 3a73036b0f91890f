#pragma once
// The recording self-tests run inside the started application: a meeting with the weak-microphone watch
// ("--test-slaby-zive"), pause and resume of a meeting and of a video ("--test-pauza", "--test-pauza-video"),
// a plain video ("--test-video"), a video whose writer fails halfway ("--test-video-selhani") and a video
// whose capture is reconnected twice ("--test-video-obnov"). Each records with the application's recorder
// and returns one result text (a path and measured values, a log or an error) for the report file; the
// reader of the text judges it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tyrka {
class Nahravac;
struct VybranyRezimPoSpusteni;
}

namespace tyrka::samotest {

// Runs the mode on the calling thread (never the main thread: it blocks for the whole recording) and
// returns the result text. `spi` sleeps (default: the thread sleeps).
std::string samotestNahravani(Nahravac& nahravac, const VybranyRezimPoSpusteni& volba,
                              std::function<void(std::chrono::duration<double>)> spi = {});

// The end of "--test-slaby-zive" once the recorder stopped and returned `vracena`: the result text is the whole
// "mikrofon.log" in it, else "bez poplachu". The folder is then removed, but only when it is the meeting folder
// this run's recording made (`zalozena`, as the recorder named it at the start) directly in `koren`'s
// "schuzky" and a real folder: any other folder a stop hands back is left as it is.
std::string dokonciSlabyZive(const std::optional<std::filesystem::path>& vracena,
                             const std::optional<std::filesystem::path>& zalozena,
                             const std::filesystem::path& koren);

}  // namespace tyrka::samotest
