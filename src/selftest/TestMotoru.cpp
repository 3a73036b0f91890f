// "--test-motor": which engine dictation uses on this build and machine.

#include "base/Nastaveni.h"
#include "selftest/DiktatTesty.h"
#include "selftest/Samotest.h"
#include "speech/Prepisovac.h"

namespace tyrka::samotest {

namespace {

// The branch is picked by the preprocessor, so the name is that of the build's target: an x86_64
// build run under translation on an arm64 machine still reports x86_64.
constexpr const char* architektura() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "i386";
#else
  return "neznámá";
#endif
}

}  // namespace

// Puts the build, the local engine and the stored dictation choice on one line; the last part is
// fixed text.
std::string radekMotoru() {
  return std::string("arch ") + architektura() + ", v Macu: " + (mistniMotorJeSherpa() ? "sherpa-onnx" : "parakeet") +
         ", přepis diktování: " + std::string(surovaHodnota(prepisDiktovani())) + ", teď: parakeet";
}

// Returns 0 whatever the line says.
int testMotoru() {
  vypis(radekMotoru());
  return 0;
}

}  // namespace tyrka::samotest
