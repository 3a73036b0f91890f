#pragma once
// A recording that could not start, told to the user: what is wrong and where, in Czech, and what to check.
// The platform's own text (the file system's, FFmpeg's, the sound server's English words) stays in the log.
// A full or read-only recordings folder is never reported as a microphone problem.

#include <exception>
#include <filesystem>
#include <string>

namespace tyrka {

// The alert's text for a start that failed with `chyba`; `koren` is the recordings root, named when the
// failure does not name its own folder. Any thread.
std::string textChybyStartu(const std::exception& chyba, const std::filesystem::path& koren);

}  // namespace tyrka
