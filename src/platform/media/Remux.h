#pragma once
// Stream copies without re-encoding: pick streams out of files into a new file, and join parts one after another.
//
//   media::remux({{"video.mov", {2}}}, "mikrofon.m4a");                    // stream 2 only, as stored
//   media::remux({{"obraz.mov", {0}}, {"zvuk.m4a", {}}}, "spojene.mov");  // video of one + all of the other
//   auto r = media::spoj({{"B.mov"}, {"B.cast2.mov", 12.5}}, "B.spojene.mov", {.zastavit = token});
//
// The output is written under a temporary name in its folder and renamed into place only when complete;
// a failure or cancellation removes the temporary and throws ChybaMedia (the target is left untouched).
// Blocking; any thread (no shared state).

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace tyrka::media {

struct VstupRemuxu {
  std::filesystem::path soubor;
  std::vector<int> stopy = {};  // container stream indexes to copy, in this order; empty = every audio and video stream
};

struct VolbyRemuxu {
  // Output container: "" = by the output's extension (.mov → QuickTime, .m4a/.mp4 → MPEG-4, .caf, .wav, ...).
  const char* kontejner = "";
  std::stop_token zastavit;
};

// Copies the chosen streams, in the order given, keeping their timestamps. Throws ChybaMedia.
void remux(const std::vector<VstupRemuxu>& vstupy, const std::filesystem::path& vystup, const VolbyRemuxu& volby = {});

struct CastSpojeni {
  std::filesystem::path soubor;
  // The part's length on the output timeline: packets at or after it are not taken and the next part starts
  // exactly there. nullopt = the end of its first video stream, else of its longest stream.
  std::optional<double> delka_s = std::nullopt;
};

struct VolbySpojeni {
  const char* kontejner = "";               // as in VolbyRemuxu ("" = by extension)
  std::stop_token zastavit;
  std::function<void(double hotovo_0_1)> prubeh;  // after each part; may be empty
  // A part whose H.264/HEVC picture differs from the output track (another size, another codec header) is
  // taken anyway: its parameter sets are written in front of each of its key frames, so a decoder switches
  // to them where the part begins. Audio must still match.
  bool parametryVPaketech = false;
};

struct VysledekSpojeni {
  double delka_s = 0;        // sum of the parts' lengths = the output's timeline length
  int zvukovychStop = 0;     // N = the most audio tracks of any part
  bool video = false;
};

// Joins parts one after another. Output layout: the first video stream (when the parts have video), then N
// audio tracks; audio track j of every part goes to output audio track j (a part with fewer tracks leaves a gap).
// Each part starts at the sum of the previous parts' lengths; its packets are shifted by that offset.
// Every part's stream must have the same codec parameters as the output track it goes to (codec, sample rate,
// channels, picture size, codec header), except a picture carried as VolbySpojeni::parametryVPaketech says;
// otherwise ChybaMedia names the part and what differs. Some parts having
// video and others not is refused too. Throws ChybaMedia; an empty list is refused.
VysledekSpojeni spoj(const std::vector<CastSpojeni>& casti, const std::filesystem::path& vystup,
                     const VolbySpojeni& volby = {});

}  // namespace tyrka::media
