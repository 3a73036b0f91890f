#pragma once
// Self-test mode of the resumable piece upload and the catch-up of unsent videos, against the configured
// service with the stored login.
//
//   "--test-video-dohon" movie [MiB]   testVideoDohonu   the words after the option

#include <string>
#include <vector>

namespace tyrka::samotest {

// Copies the first MiB (default 20) of the movie as a fresh video in a private recordings root, makes its
// upload give up on a piece that always fails (A), lets the catch-up finish it with a piece that fails only
// in the first round (B), and checks that a video older than 7 days is not caught up (C). The working root
// "zrm-test-dohon-<UUID>" is deleted at the end. 0 when every check passed, else 1.
int testVideoDohonu(const std::vector<std::string>& argumenty);

}  // namespace tyrka::samotest
