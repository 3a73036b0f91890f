#pragma once
// Self-test modes of the audio cleaning. Each takes the words that follow its option, prints its one text on
// standard output and returns the process's exit status (0 when the text begins with "OK", else 1).
//
//   "--test-cisteni" meeting out     testCisteni         the whole pipeline on a meeting's two tracks, into
//                                                        out/"smichano.m4a", work folder out/"prac", tracks
//                                                        out/"stopy"; "OK za …" with the steps, then the report
//   "--test-cisteni-schuzku" meeting testCisteniSchuzku  the meeting job as the queue runs it
//   "--test-cisteni-video" movie     testCisteniVideo    the video job (the side file made first when missing)
//   "--test-cisteni-stav"            testCisteniStavu    the cleaning report and state (TestCisteniStavu.cpp)
//   "--test-cisteni-zive" meeting out [minutes]           samotestCisteniZive (TestCisteniZive.cpp)

#include <string>
#include <vector>

namespace tyrka::samotest {

int testCisteni(const std::vector<std::string>& argumenty);
int testCisteniSchuzku(const std::vector<std::string>& argumenty);
int testCisteniVideo(const std::vector<std::string>& argumenty);
// "--test-cisteni-stav": the cleaning report and the cleaning state on fake meetings and a fake video, one
// line per check, then the summary; the setting "cisteniZvuku" is restored as it was. 0 when all passed.
int testCisteniStavu();
// "--test-cisteni-zive": the first minutes (8 unless a third word gives a number) of a meeting's two tracks
// fed to a live cleaner as a call delivers them, finished as after the stop, compared with the whole-file
// cleaning (length, loudness, transcribed words) and then the slow-block safeguard. Prints "      " info
// lines (each block's measurements, the description) and check lines, writes them all to the report file,
// then prints the summary. 0 when every check passed; 1 also when the live run gave no result or no
// noise-suppression tool exists ("CHYBA: chybí deep-filter (ZRM_DEEP_FILTER)").
int samotestCisteniZive(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
