#pragma once
// What the recorder hands to its neighbours, as the recorder sees them: the live transcript with its live
// delivery, live cleaning and the cleaning queue. The recorder links none of them; the application plugs the
// real ones into `Nahravac::Zavislosti` at launch, and tests plug in their own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "recorder/RezimNahravani.h"

namespace tyrka::media {
struct ZvukovyBlok;
}

namespace tyrka {

// The live transcript of one running recording, fed by the recorder.
class ZivyPrepisNahravky {
 public:
  virtual ~ZivyPrepisNahravky() = default;
  // 48 kHz mono samples of one track (0 the microphone, 1 the computer's sound) starting `cas` seconds after
  // the start of the recording. Any thread; the samples are copied during the call.
  virtual void pridej(int stopa, double cas, const float* vzorky, int64_t pocet) = 0;
  // Ends the transcript: its last round runs and then its live delivery ends. Returns at once; any thread.
  virtual void dokonci() = 0;
};

// What a recording's live transcript and its live delivery are started with.
struct ZacatekZivehoPrepisu {
  RezimNahravani rezim = RezimNahravani::schuzka;
  std::filesystem::path cil;           // the transcript file ("prepis-zivy.md" in the folder, or beside the movie)
  std::filesystem::path nahravka;      // the meeting folder or the movie
  std::string typ;                     // "schuzka" or "video"
  std::string recId;                   // the recording's id: the folder's name or the movie's stem
  std::filesystem::path nazevSoubor;   // the title file read while recording
  std::chrono::system_clock::time_point start;
};

// Live cleaning of a running meeting, fed by the recorder with both tracks.
class CisteniZiveNahravky {
 public:
  virtual ~CisteniZiveNahravky() = default;
  // 48 kHz mono samples of one track (0 the microphone) starting `cas` seconds after the start of the
  // recording; copied. Any thread.
  virtual void pridej(int stopa, double cas, const float* vzorky, int64_t pocet) = 0;
  // A block of the working format (48 kHz mono float) of one track (1 the computer's sound); `od` is the host
  // time where the recording's timeline begins. Any thread.
  virtual void pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds od) = 0;
  // The meeting stopped with its tracks, mix and "metadata.json" written: the cleaner finishes into the
  // folder's mix and its owner records the result, or has the meeting cleaned whole by the cleaning queue
  // when there is none. Returns at once; any thread; once.
  virtual void dokonci(const std::filesystem::path& slozka) = 0;
  // The recording is thrown away (a start that failed): nothing is finished or queued. Any thread.
  virtual void zrus() = 0;
};

}  // namespace tyrka
