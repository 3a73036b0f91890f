#pragma once
// Self-test mode of the screen-video writer. Takes the words that follow its option on the command line,
// prints its report on standard output, writes the report file and returns the process's exit status
// (the caller ends the process).
//
//   "--test-zapis-videa"   testZapisVidea   no words

#include <string>
#include <vector>

namespace tyrka::samotest {

// The writer fed with a seven-second script of synthetic frames and sound, once without and once with the
// time guard (A: the unguarded writer fails and the recording goes on in a new part; B: the guarded one
// does not, drops the frames that step back, repeats a static screen once and writes a readable 7 s movie
// with three tracks), then joining (C: a small unreadable part is skipped, a large one stops the join).
// The work folder "zrm-test-zapis-<UUID>" in the temporary folder stays. 0 when every check passed, else 1.
int testZapisVidea(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
