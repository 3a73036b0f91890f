#pragma once
// Self-test modes of the meeting upload. Each takes the words that follow its option on the command line,
// prints its report on standard output and returns the process's exit status (the caller ends the process).
//
//   "--test-shrnuti-cc" transcript     testShrnutiCc  1 word; writes the report file; 0 when a valid summary
//                                                     came back, else 1
//   "--test-stopy" movie folder        testStopy      2 words; no report file; 0 when a track was exported

#include <string>
#include <vector>

namespace tyrka::samotest {

// The summary path once, end to end: the tool judged afresh, the prompt from the service, one tool run.
int testShrnutiCc(const std::vector<std::string>& argumenty);

// Exports a movie's sound tracks into the folder; one line "<name> <path>" per track, or "CHYBA".
int testStopy(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
