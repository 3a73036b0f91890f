#include "FalesnyNastroj.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tyrka::test {

fs::path skutecnyDeepFilter() {
  const char* b = std::getenv("TYRKA_BUNDLE");
  if (!b) throw std::runtime_error("TYRKA_BUNDLE is not set (run through ctest)");
  return fs::path(b) / "Contents" / "Helpers" / "deep-filter";
}

fs::path falesnyNastroj(const fs::path& slozka, const std::string& jmeno, const std::string& telo) {
  fs::create_directories(slozka);
  const fs::path p = slozka / jmeno;
  {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << "#!/bin/sh\n" << telo << "\n";
    if (!f) throw std::runtime_error("nejde zapsat " + p.string());
  }
  ::chmod(p.c_str(), 0755);
  return p;
}

fs::path kopirujiciNastroj(const fs::path& slozka) {
  return falesnyNastroj(slozka, "kopie", "cp \"$6\" \"$5/$(basename \"$6\")\"");
}

}  // namespace tyrka::test
