#pragma once
// The self-tests that run inside the started application, driven from main() over the application's core:
// after the launch handed over at step 6 (the recording and sharing self-tests, the sample-conversion check),
// and "--test-pauza-ui", whose timed steps run beside the normal launch. Each ends the application through
// the core's ordered shutdown once its report is written.

#include <string>

#include "shell/Volby.h"

namespace tyrka {
class Jadro;
}

namespace tyrka::samotest {

// Runs the self-test the launch handed over to as a job of the core; the report goes to the report file and
// the application ends with status 0 (the reader of the report judges it). The sample-conversion check ends
// the process at once with its own status. Main thread; returns at once.
void spustPoSpusteni(Jadro& jadro, const VybranyRezimPoSpusteni& volba);

// "--test-pauza-ui" (`slovo` "video": a screen video, else a meeting): starts a recording through the core,
// writes the bar's window id at 1.5 s, pauses at 3 s, reports whether the message panel shows at 6 s, then
// stops, moves the recording to the Trash and ends the application at 12 s. Main thread; returns at once.
void spustTestPauzyUi(Jadro& jadro, const std::string& slovo);

}  // namespace tyrka::samotest
