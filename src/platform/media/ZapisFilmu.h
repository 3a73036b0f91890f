#pragma once
// Movie writer (what an asset writer does): QuickTime ".mov" or MPEG-4 audio ".m4a" with an optional HEVC
// video track and any number of AAC tracks, written in fragments while it is fed in real time.
//
//   media::ZapisFilmu w(cesta, {.kontejner = media::KontejnerFilmu::quickTime});
//   auto* v   = w.pridejVideo({.sirka = 1920, .vyska = 1080});      // tracks in the order added
//   auto* sys = w.pridejZvuk({});                                  // AAC 48 kHz mono 64 kbit/s
//   auto* mic = w.pridejZvuk({});
//   if (!w.zacni()) log(w.chyba()->text());                         // opens the encoders and the file
//   w.zacniRelaci(prvniSnimek.cas);                                // host time that becomes movie time 0
//   if (v->pripravenNaData()) v->pripoj(snimek);                   // false: refused (queue full, not writing...)
//   if (sys->pripravenNaData()) sys->pripoj(blok);
//   if (w.stav() == media::StavZapisu::selhalo) ...                // any thread
//   bool ok = w.dokonci();                                         // blocks: flushes encoders, writes the end
//
// Timestamps: a frame's time is its `cas` minus the session start; frames earlier than the session start are
// refused, and a frame whose time is not later than the previous one makes the writer fail (as an asset writer
// does; the recorder's time guard drops such frames before they get here). Audio: the first block's `cas`
// places the track's start; every later block follows the previous one's last frame — the encoder is fed
// contiguous frames, so a caller with a hole in its audio fills it with silence (its `cas` is not looked at).
// A block must have the track's rate and channel count (any sample format/layout) or it is refused.
// Frames of another size than the track are scaled to it. Video: HEVC (libx265, real-time preset), yuv420p.
//
// Fragmented output (the default): the header goes out with the first fragment, then a fragment at each video
// key frame and at least every `fragment`, written straight to the final name through a non-seekable output and
// never rewritten, so a copy taken at any moment, or the file left by kill -9, reads up to its last complete
// fragment. With `fragmenty` = false the movie is written whole under a temporary name in the same folder and
// renamed into place by a successful dokonci().
//
// Encoding and muxing run on the writer's own threads (pictures are converted on one, encoded on another,
// sound on a third); each input has a bounded queue and pripravenNaData() turns false while it is full (the
// sample should then be dropped, not waited for). A picture's pixels are let go once it is converted.
// A failure (encoder, disk, bad timestamps) sets stav() = selhalo and chyba(); the writer then refuses all input.
// Threads: stav(), chyba(), pripravenNaData() any thread; everything else owner queue only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/SnimekVidea.h"
#include "platform/media/ZvukovyBlok.h"

namespace tyrka::media {

// Numbers as an asset writer's status: 0 not started, 1 writing, 2 completed, 3 failed, 4 cancelled.
enum class StavZapisu { nezahajeno = 0, zapisuje = 1, dokonceno = 2, selhalo = 3, zruseno = 4 };

enum class KontejnerFilmu { quickTime, m4a };

struct VolbyZapisuFilmu {
  KontejnerFilmu kontejner = KontejnerFilmu::quickTime;
  bool fragmenty = true;                     // false: written whole under a temporary name, renamed when done
  std::chrono::milliseconds fragment{1000};  // a fragment is cut at least this often (and at each video key frame)
  // Called on the picture encoder's thread before each frame is encoded; may block (tests stand in for a
  // slow encoder with it). Sound is encoded on a thread of its own and never waits for the picture.
  std::function<void()> predSnimkem;
  // Called on the muxing thread when a write finds the disk full: see VolbyZapisuZvuku::dosloMisto.
  std::function<bool()> dosloMisto = {};
};

struct VolbyVidea {
  int sirka = 0;                   // the track's picture size; frames of another size are scaled
  int vyska = 0;
  int snimkovaFrekvence = 24;      // expected frames per second (rate control); timestamps come from the frames
  int bitovyTok_bps = 1'000'000;
  int maxIntervalKlicovych = 48;   // frames
  const char* predvolba = "ultrafast";  // x265 speed preset
  int frontaSnimku = 8;            // frames queued for the encoder before pripravenNaData() turns false
  // x265's worker threads; 0: one per core the thread calling zacni() may run on. The stream is the same
  // whatever the number; the encoder's threads stay on those cores.
  int vlaknaPoolu = 0;
};

struct VolbyZvukoveStopy {
  int frekvence_hz = 48000;
  int kanaly = 1;
  int bitovyTok_bps = 64000;
  std::chrono::milliseconds fronta{3000};  // audio queued for the encoder before pripravenNaData() turns false
};

// Why the writer failed: domain ("FFmpeg" for the libraries' own errors, "tyrka.media" for ours),
// the code (an AVERROR, or ours), what we were doing and the library's text.
struct ChybaZapisu {
  std::string domena;
  int kod = 0;
  std::string popis;   // e.g. "kódování videa selhalo"
  std::string duvod;   // the library's own text (av_err2str), may be empty
  // The errors beneath it, nearest first: an FFmpeg code that stands for a system error gives
  // {"POSIX", errno} (a full disk: {"POSIX", 28}); errors nested in the exception follow.
  struct Pricina {
    std::string domena;
    int kod = 0;
    bool operator==(const Pricina&) const = default;
  };
  std::vector<Pricina> priciny;
  std::string text() const { return duvod.empty() ? popis : popis + " (" + duvod + ")"; }
};

class ZapisFilmu final {
 public:
  class Jadro;  // internal

  class VstupVidea final {
   public:
    // True while the writer is writing, this input is not finished and its queue has room. Any thread.
    bool pripravenNaData() const;
    // Queues one frame. False when refused: not ready, invalid frame, earlier than the session start, or
    // (which also fails the writer) not later than the previous frame. Owner queue only.
    bool pripoj(const SnimekVidea& snimek);
    // No more frames for this track. Owner queue only.
    void oznacHotovo();
    int sirka() const;  // the track's size (even); any thread
    int vyska() const;

   private:
    friend class ZapisFilmu;
    VstupVidea(Jadro* j, int stopa) : j_(j), stopa_(stopa) {}
    Jadro* j_;
    int stopa_;
  };

  class VstupZvuku final {
   public:
    bool pripravenNaData() const;  // any thread
    // Queues one block (rate and channel count of the track; timing as described above). Owner queue only.
    bool pripoj(const ZvukovyBlok& blok);
    void oznacHotovo();            // owner queue only
    // Movie time just after the last queued frame (session timeline), nullopt before the first block.
    // Owner queue only.
    std::optional<std::chrono::nanoseconds> konec() const;

   private:
    friend class ZapisFilmu;
    VstupZvuku(Jadro* j, int stopa) : j_(j), stopa_(stopa) {}
    Jadro* j_;
    int stopa_;
  };

  // Never throws; a file that cannot be prepared shows as selhalo at zacni().
  explicit ZapisFilmu(const std::filesystem::path& soubor, const VolbyZapisuFilmu& volby = {});
  // Without dokonci(): encoding stops, nothing more is written; what reached the file stays (a fragmented
  // movie reads up to its last complete fragment); a temporary (unfragmented) file is removed.
  ~ZapisFilmu();
  ZapisFilmu(const ZapisFilmu&) = delete;
  ZapisFilmu& operator=(const ZapisFilmu&) = delete;

  // Adds a track before zacni(); nullptr when it cannot be added (already started, bad parameters,
  // a second video track, video in ".m4a"). The input lives as long as the writer. Owner queue only.
  VstupVidea* pridejVideo(const VolbyVidea& volby);
  VstupZvuku* pridejZvuk(const VolbyZvukoveStopy& volby);

  // Opens the encoders and the file. False (stav selhalo, chyba set) on failure. Owner queue only.
  bool zacni();
  // Host time that becomes movie time 0 (before the first sample; later calls change nothing). Owner queue only.
  void zacniRelaci(std::chrono::nanoseconds cas0);

  // Finishes every input, flushes the encoders, writes the end of the file. Blocks until done.
  // True when completed; false when the writer failed (before or while finishing). Owner queue only.
  bool dokonci();
  // Stops without finishing (stav zruseno); the file stays as far as it was written. Owner queue only.
  void zrus();

  StavZapisu stav() const;                   // any thread
  std::optional<ChybaZapisu> chyba() const;  // any thread; nullopt while nothing failed
  const std::filesystem::path& soubor() const;

 private:
  std::unique_ptr<Jadro> j_;
  std::filesystem::path soubor_;
};

}  // namespace tyrka::media
