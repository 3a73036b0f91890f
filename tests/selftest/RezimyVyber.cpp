// The rows this test program runs of the table of every self-test option; the build names the choice.
#include "RezimyProgramu.h"

namespace tyrka::rezimy {

extern const Vyber kVyber = Vyber::TYRKA_REZIMY_VYBER;

}  // namespace tyrka::rezimy
