// The shared connection to the sound server while the process ends: a thread still at work or another static's
// destructor may ask the server after the connection's own static is gone. A program of its own, so that the
// connection is first made inside the child process the test watches.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "PulseTestPomoc.h"
#include "platform/audio/ZvukovaZarizeni.h"

namespace tyrka::audio {
namespace {

using namespace std::chrono_literals;

void zeptejSePriKonci() {
  try {
    const auto vystup = vychoziVystup(5s);
    std::_Exit(vystup.nazev.empty() ? 4 : 0);
  } catch (...) {
    std::_Exit(3);
  }
}

TEST(KonecProcesu, sdileneSpojeniOdpovidaIPoZanikuStatickychObjektu) {
  if (!test::vTestovacimProstredi()) GTEST_SKIP() << "potřebuje pulseaudio ze scripts/test-env";
  EXPECT_EXIT(
      {
        // A connection used after it was freed may hang instead of failing: the child does not wait forever.
        ::alarm(60);
        // Registered before the connection exists, so it runs after everything static made later is destroyed.
        std::atexit(zeptejSePriKonci);
        (void)vychoziVystup(5s);
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tyrka::audio
