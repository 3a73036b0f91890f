#pragma once
// The crash recovery of meetings and screen videos: finishes every meeting folder that a crash (of this
// program or of the computer) left without its stop, and gives an interrupted screen video its finished
// marker so that its audio side file is made as after a stop. Such a folder has no "metadata.json"; the recovery writes the meeting
// movie's record when the movie is long enough, the mix and "metadata.json" when a track is, and queues the
// folder for cleaning. Folders older than 3 days, names that are not a meeting's time stamp, and meetings
// that a running recording holds (their lock, recorder/SlozkaSchuzky.h) are left alone.
//
// The recorder owns one and runs it from Nahravac::dokonciPrerusene(); it asks the recorder before each
// step that writes whether it is still idle, so a recording that starts meanwhile never races the
// recovery over the mix or the movie's upload.
//
// As a job it runs on its caller's thread (the application's recovery queue) and answers that thread's stop
// token (sys::aktualniZastaveni()): asked to stop, it begins no further folder, and a mix it cuts short
// leaves the meeting without "metadata.json", so the next launch takes it again.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tyrka {

class DokonceniPrerusenych final {
 public:
  using Cesta = std::filesystem::path;

  struct Napojeni {
    // The recorder neither records nor saves now. Empty: always idle. Called from the recovery's thread.
    std::function<bool()> necinny;
    // The wall clock. Empty: the system's.
    std::function<std::chrono::system_clock::time_point()> ted;
    // The meeting movie of this folder was taken over for upload (its record says so). Called on the
    // recovery's thread; the receiver hops where it needs to. Empty: nobody is told.
    std::function<void(const Cesta& slozka)> movHotov;
    // Queues a finished folder for cleaning. Empty: not queued.
    std::function<void(const Cesta& slozka)> zaradCisteni;
    // The meeting mix of a folder; false when it was stopped before its end. Empty: tyrka::smichej
    // (recorder/Smichani.h) with the thread's stop token.
    std::function<bool(const Cesta& slozka)> smichej;
    // A screen video was finished after an interruption (its finished marker written): its audio side file
    // is to be made. Called on the recovery's thread. Empty: nobody is told.
    std::function<void(const Cesta& film)> videoHotovo;
  };

  explicit DokonceniPrerusenych(Napojeni napojeni);

  // Finishes every interrupted meeting folder in `schuzky` (the recordings root's "schuzky") and removes the
  // disk reserve a crash left in any folder no running recording holds. Nothing when the recorder is not idle. Blocks for as long as the mixes take; never throws. Any thread but the main
  // thread.
  void dokonci(const Cesta& schuzky) const;

  // Finishes every screen video in `videa` (the recordings root's "videa") that an interruption left without
  // its finished marker: a movie named by its start time, younger than 3 days, at least 3 s long and not held
  // by a running recording gets the marker "<movie>.hotovo" and is handed to videoHotovo. A movie that does
  // not load yet is left for the next launch; a video's disk reserve a crash left is removed. Nothing when the
  // recorder is not idle. Blocks; never throws.
  // Any thread but the main thread.
  void dokonciVidea(const Cesta& videa) const;

  // Whether a meeting folder of that name ("yyyy-MM-dd_HH-mm-ss", local time) is young enough for the
  // recovery at `ted`: less than 3 days old, or in the future; false for any other name.
  static bool mladaSlozka(const std::string& nazev, std::chrono::system_clock::time_point ted);

 private:
  bool necinny() const { return !napojeni_.necinny || napojeni_.necinny(); }
  std::chrono::system_clock::time_point ted() const;
  void dokonciSlozku(const Cesta& slozka, std::chrono::system_clock::time_point kdy) const;

  Napojeni napojeni_;
};

}  // namespace tyrka
