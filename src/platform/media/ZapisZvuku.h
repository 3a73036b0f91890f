#pragma once
// Writes one audio file from float frames laid back to back (what an audio file writer does):
// AAC in ".m4a", 32-bit float PCM in ".caf", 16-bit PCM in ".wav".
//
//   media::ZapisZvuku z("mic.m4a", {.frekvence_hz = 48000, .kanaly = 1, .bitovyTok_bps = 64000,
//                                   .fragmenty = true});
//   z.zapis(std::span<const float>(vzorky));  // interleaved frames × kanaly
//   z.dokonci();                              // flushes the encoder, writes the end of the file
//
// Frames are written back to back from time 0: the file has no timestamps of its own, so a caller that
// wants silence for a gap writes the silence. A file written from N frames reads back as N frames
// (AAC priming and padding are recorded in the file and removed by CteckaZvuku).
// Fragmented (m4a only): 1 s fragments (the header goes out with the first one, so it can carry the edit
// list that hides the encoder priming), written straight to the final name through a non-seekable output and
// never rewritten, so a copy taken at any moment, or the file left by kill -9, reads up to its last
// complete fragment. Otherwise the file is written under a temporary name in the same folder and renamed
// into place by dokonci(); a writer destroyed without dokonci() (or after a failure) removes it.
// Errors throw ChybaMedia; after one, further writes throw again. Owner thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "platform/media/ZvukovyBlok.h"

namespace tyrka::media {

enum class FormatZvukovehoSouboru {
  podlePripony,  // ".m4a"/".mp4"/".aac" → aacM4a, ".caf" → cafFloat32, ".wav" → wavInt16
  aacM4a,
  cafFloat32,
  wavInt16,
  wavFloat32,    // 32-bit float PCM in a WAV container (never chosen by the extension)
};

struct VolbyZapisuZvuku {
  FormatZvukovehoSouboru format = FormatZvukovehoSouboru::podlePripony;
  int frekvence_hz = 48000;
  int kanaly = 1;
  int bitovyTok_bps = 64000;  // AAC only (total, all channels)
  bool fragmenty = false;     // AAC only: fragmented, readable while it grows (see above)
  // Called on the writing thread when a write finds the disk full (or the quota used up): true when it made
  // room (gave back a reserve), and the write then goes on with the rest of its bytes, so the file never
  // ends in a cut fragment while room can be made. Empty: the write fails at once.
  std::function<bool()> dosloMisto = {};
};

class ZapisZvuku final {
 public:
  // Creates the file (its header). Throws ChybaMedia.
  ZapisZvuku(const std::filesystem::path& soubor, const VolbyZapisuZvuku& volby = {});
  // Without dokonci(): a fragmented file is finished best effort; a temporary one is removed.
  ~ZapisZvuku();
  ZapisZvuku(ZapisZvuku&&) noexcept;
  ZapisZvuku& operator=(ZapisZvuku&&) noexcept;
  ZapisZvuku(const ZapisZvuku&) = delete;
  ZapisZvuku& operator=(const ZapisZvuku&) = delete;

  // Appends interleaved frames (size must be a multiple of kanaly). Throws ChybaMedia.
  void zapis(std::span<const float> prokladaneVzorky);
  // Appends a block that has the file's rate and channel count (any sample format/layout); throws otherwise.
  void zapis(const ZvukovyBlok& blok);
  // Appends n frames of silence.
  void zapisTicho(int64_t snimku);

  // Flushes and closes the file; renames a temporary into place. Throws ChybaMedia. Idempotent.
  void dokonci();

  int64_t zapsanoSnimku() const;
  const std::filesystem::path& soubor() const;

 private:
  struct Stav;
  std::unique_ptr<Stav> s_;
};

}  // namespace tyrka::media
