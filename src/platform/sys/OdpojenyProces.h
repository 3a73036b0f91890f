#pragma once
// Starting a program that outlives us: in a session of its own (setsid), by argument list, with chosen
// descriptors of ours handed to it under chosen numbers. For helpers that must go on after the program
// ends (the self-update's swap). Unlike spust() in Proces.h nothing waits or reads here; the caller keeps
// the process id and may wait for it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tyrka::sys {

struct OdpojenySpusteni {
  // argumenty[0] is the program: a path when it contains '/', otherwise looked up in PATH.
  std::vector<std::string> argumenty;
  // (our descriptor, its number in the child), e.g. {{konecRoury, 3}}. Standard input is /dev/null unless
  // given here as 0; standard output and error are ours unless given here as 1 or 2. Everything else of
  // ours is closed in the child (our descriptors are opened close-on-exec).
  std::vector<std::pair<int, int>> deskriptory;
  // A session and process group of its own, so that nothing aimed at ours (a terminal's hang-up, a kill
  // of our group) reaches it.
  bool novaRelace = true;
};

// Starts it and returns its process id. Throws ChybaSpusteni (Proces.h) when it cannot start. Any thread.
pid_t spustOdpojene(const OdpojenySpusteni& s);

// Waits for a child of ours started above; its exit code, or nothing when a signal ended it. Blocks. Any
// thread.
std::optional<int> pockejNaKonec(pid_t pid);

}  // namespace tyrka::sys
