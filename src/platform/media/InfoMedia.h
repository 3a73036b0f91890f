#pragma once
// What a media file holds, read without decoding.
//   auto info = media::zjistiInfo("a.mov");            // throws ChybaMedia when the file cannot be opened
//   for (int i : info.zvukoveStopy()) info.stopy[i].kodek ...
//   std::optional<double> s = media::delkaSouboru("mic.m4a");   // nullopt when unreadable
// Durations also work for a fragmented file that is still being written (or was cut off by a crash):
// such a file is read only up to the end of its last complete fragment, and when the container does not
// know a stream's length the packets are scanned (no decoding) and the end of the last packet counts.
// Before its first complete fragment a file has nothing readable (zjistiInfo throws, delkaSouboru is nullopt).
// Blocking; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::media {

enum class DruhStopy { zvuk, video, jine };

struct InfoStopy {
  int index = 0;                  // stream index in the container
  DruhStopy druh = DruhStopy::jine;
  std::string kodek;              // FFmpeg codec name: "aac", "hevc", "h264", "pcm_f32le", ...
  std::string kodekTag;           // container fourcc as text ("hvc1", "mp4a"), may be empty
  int frekvence_hz = 0;           // audio
  int kanaly = 0;                 // audio
  long long bitovyTok_bps = 0;    // 0 when unknown
  int sirka = 0, vyska = 0;       // video
  double snimkovaFrekvence = 0;   // video: average frames per second, 0 when unknown
  double zacatek_s = 0;           // first presentation time on the file's timeline (never below 0: encoder
                                  // priming before time 0 is not part of the stream)
  std::optional<double> konec_s;  // end of the last packet on the file's timeline
  std::optional<double> delka_s;  // konec_s − zacatek_s; from the packets when the header does not know it
  long long paketu = -1;          // packets counted by a scan, -1 when not scanned
};

struct InfoSouboru {
  std::string kontejner;          // demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2", "wav", "caf"
  std::optional<double> delka_s;  // longest stream end (file timeline), nullopt when nothing is readable
  long long bitovyTok_bps = 0;
  std::vector<InfoStopy> stopy;   // in container order

  // Positions in `stopy` of the audio (video) streams, in container order.
  std::vector<int> zvukoveStopy() const;
  std::vector<int> videoStopy() const;
};

struct VolbyInfa {
  // Scan every packet even when the header gives durations (exact ends, packet counts). Off: scan only
  // when a duration is missing.
  bool projitPakety = false;
};

// Throws ChybaMedia when the file cannot be opened or is not a media file.
InfoSouboru zjistiInfo(const std::filesystem::path& soubor, const VolbyInfa& volby = {});

// Duration in seconds (longest stream end), nullopt when the file cannot be read. Never throws.
std::optional<double> delkaSouboru(const std::filesystem::path& soubor);

}  // namespace tyrka::media
