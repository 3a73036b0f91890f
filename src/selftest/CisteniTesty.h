#pragma once
// Self-test modes of the audio cleaning. Each takes the words that follow its option, prints its one text on
// standard output and returns the process's exit status (0 when the text begins with "OK", else 1).
//
//   "--test-cisteni" meeting out     testCisteni         the whole pipeline on a meeting's two tracks, into
//                                                        out/"smichano.m4a", work folder out/"prac", tracks
//                                                        out/"stopy"; "OK za …" with the steps, then the report
//   "--test-cisteni-schuzku" meeting testCisteniSchuzku  the meeting job as the queue runs it
//   "--test-cisteni-video" movie     testCisteniVideo    the video job (the side file made first when missing)

#include <string>
#include <vector>

namespace tyrka::samotest {

int testCisteni(const std::vector<std::string>& argumenty);
int testCisteniSchuzku(const std::vector<std::string>& argumenty);
int testCisteniVideo(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
