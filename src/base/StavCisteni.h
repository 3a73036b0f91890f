#pragma once
// A recording's cleaning state as the library shows it. The cleaning queue computes it; the library and the web
// library only show it.

namespace tyrka {

enum class StavCisteni {
  vycisteno,  // its audio has been cleaned
  cisti,      // cleaning runs, waits, or is still expected
  puvodni,    // the uncleaned audio stays
};

}  // namespace tyrka
