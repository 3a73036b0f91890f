// Transforms made while the process ends: after the statics made later than a function registered with atexit are
// destroyed, that function (like a thread still at work) may still make a transform of a length planned before.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/dsp/RealneFft.h"

namespace tyrka::dsp {
namespace {

void transformacePriKonci() {
  RealneFft fft(64);
  std::vector<float> x(64, 1.0f), re(32), im(32);
  fft.dopredu(x.data(), re.data(), im.data());
  std::_Exit(re[0] > 0.0f ? 0 : 4);
}

TEST(KonecProcesuFft, planySlouziIPoZanikuStatickychObjektu) {
  EXPECT_EXIT(
      {
        // Registered before the first plan, so it runs after everything static made later is destroyed.
        std::atexit(transformacePriKonci);
        RealneFft fft(64);
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tyrka::dsp
