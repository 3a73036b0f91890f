#pragma once
// Screen-video parts for the joining tests, made at test time: by ffmpeg (HEVC + two AAC tracks, like the
// recorder's movies) or by our own fragmented movie writer, as the recorder writes them.

#include <filesystem>
#include <string>

namespace tyrka::test {

struct CastVidea {
  double delka_s = 2.0;
  int sirka = 320;
  int vyska = 240;
  int zvuku = 2;          // AAC tracks (tones 300, 600, … Hz)
  int snimkovaFrekvence = 24;
  int frekvence_hz = 48000;  // of the sound tracks (our writer only)
};

// By ffmpeg (testsrc2 picture, sine tones), an ordinary QuickTime movie. Throws when ffmpeg fails.
std::filesystem::path castFfmpeg(const std::filesystem::path& slozka, const std::string& nazev, const CastVidea& c = {});

// By the media layer's movie writer, in fragments like a recording. Throws when the writer fails.
std::filesystem::path castZapisovacem(const std::filesystem::path& slozka, const std::string& nazev,
                                      const CastVidea& c = {});

// A file of `bajtu` zero bytes (no media file at all; sparse, so large sizes cost nothing).
std::filesystem::path nesmysl(const std::filesystem::path& slozka, const std::string& nazev, std::uintmax_t bajtu);

}  // namespace tyrka::test
