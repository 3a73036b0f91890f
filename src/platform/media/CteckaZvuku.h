#pragma once
// Decodes one audio track of any audio or movie file to 32-bit float, interleaved, at a chosen rate
// and channel count, in chunks of bounded size.
//
//   media::CteckaZvuku c("schuzka.mov", {.stopa = 1, .frekvence_hz = 48000, .kanaly = 1});
//   c.odhadSnimku();                          // estimate before reading (from the duration)
//   while (auto kus = c.dalsi()) zpracuj(kus->vzorky, kus->snimku, kus->cas_s);
//   c.precteno();                             // exact frame count once dalsi() returned nullopt
//
// Encoder priming and edit lists are honoured: an AAC file written from N frames reads as N frames
// (the priming removed at the start, the last frame's padding cut at the end of the track's packet timeline).
// A read or decode error throws ChybaMedia; it is never taken as the end of the file, and a whole (not
// fragmented) file that holds fewer packets than its sample table lists is an error too. A fragmented file
// cut off while it was being written (crash, copy of a growing file) reads up to its last complete fragment;
// should an undecodable packet still sit at the very end, reading stops there and zkracenyKonec() says so.
// Not thread-safe: one owner thread at a time ("owner thread only").

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tyrka::media {

struct VolbyCteniZvuku {
  int stopa = 0;                  // which audio track: 0 = first audio stream in container order
  int frekvence_hz = 48000;       // output rate; 0 = the track's own
  int kanaly = 1;                 // output channels; 0 = the track's own; 1 = downmix of all channels
  int64_t kus_snimku = 48000;     // a chunk holds at most this many frames
};

struct KusZvuku {
  std::vector<float> vzorky;      // snimku × kanaly floats, interleaved
  int64_t snimku = 0;
  double cas_s = 0;               // presentation time of the first frame on the file's timeline
};

class CteckaZvuku final {
 public:
  // Opens the file and the track's decoder. Throws ChybaMedia (file unreadable, no such audio track).
  explicit CteckaZvuku(const std::filesystem::path& soubor, const VolbyCteniZvuku& volby = {});
  ~CteckaZvuku();
  CteckaZvuku(CteckaZvuku&&) noexcept;
  CteckaZvuku& operator=(CteckaZvuku&&) noexcept;
  CteckaZvuku(const CteckaZvuku&) = delete;
  CteckaZvuku& operator=(const CteckaZvuku&) = delete;

  int frekvence_hz() const;        // output format
  int kanaly() const;
  int zdrojovaFrekvence_hz() const;  // the track's own format
  int zdrojoveKanaly() const;
  int pocetZvukovychStop() const;  // audio tracks in the file
  double zacatek_s() const;        // start of the track on the file's timeline

  // Frames the whole track will give at the output rate, estimated from the container's duration
  // (or a packet scan when the header does not know it). Known before reading.
  int64_t odhadSnimku() const;

  // The next chunk; nullopt at the end of the track. Throws ChybaMedia on a read or decode error.
  std::optional<KusZvuku> dalsi();
  // The same into `kus`, whose buffer is reused (a long read then allocates nothing per chunk); false at the
  // end of the track, `kus` then empty.
  bool dalsi(KusZvuku& kus);

  // Frames delivered so far; after dalsi() returned nullopt this is the exact length.
  int64_t precteno() const;
  bool naKonci() const;
  bool zkracenyKonec() const;      // reading ended at a torn tail of a cut-off file

 private:
  struct Stav;
  std::unique_ptr<Stav> s_;
};

// Whole track at once (tests, short files). Throws ChybaMedia.
std::vector<float> nactiZvuk(const std::filesystem::path& soubor, const VolbyCteniZvuku& volby = {});

}  // namespace tyrka::media
