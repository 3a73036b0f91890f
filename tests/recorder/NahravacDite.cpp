// A recorder in a process of its own, for the test that ends it abruptly in the middle of a meeting: it
// starts a meeting under the recordings root given as its argument, prints "NAHRAVA " and the meeting
// folder, and records until it is killed. SIGTERM is ignored, so only SIGKILL ends it, as a crash would:
// nothing of the stop runs.

#include <csignal>
#include <exception>
#include <iostream>

#include <unistd.h>

#include "recorder/Nahravac.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "použití: " << argv[0] << " <kořen nahrávek>\n";
    return 2;
  }
  std::signal(SIGTERM, SIG_IGN);
  tyrka::Nahravac::Zavislosti zavislosti;
  zavislosti.koren = argv[1];
  tyrka::Nahravac nahravac(std::move(zavislosti));
  try {
    nahravac.spust(tyrka::Nahravac::Rezim::schuzka);
  } catch (const std::exception& e) {
    std::cerr << "start selhal: " << e.what() << "\n";
    return 1;
  }
  std::cout << "NAHRAVA " << nahravac.slozka()->string() << std::endl;
  for (;;) ::pause();
}
