#pragma once
// The live transcript of a running recording. For now only its entry points, which record what they are
// given: the transcription passes (the shared on-device engine, the go-ahead gate, writing the transcript
// file) come with the transcription subsystem and keep these signatures.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka {

// One line of a live transcript: seconds from the start of the recording and the text.
struct RadekPrepisu {
  double t = 0;
  std::string text;
  bool operator==(const RadekPrepisu&) const = default;
};

class ZivyPrepis final {
 public:
  // Will write the transcript to `cil` for the recording `nahravka`; nothing runs before spust().
  ZivyPrepis(std::filesystem::path cil, std::filesystem::path nahravka);
  ZivyPrepis(const ZivyPrepis&) = delete;
  ZivyPrepis& operator=(const ZivyPrepis&) = delete;

  // New lines of a pass; the live transcript's own queue. Set before spust().
  std::function<void(const std::vector<RadekPrepisu>& radky)> naRadky;
  // Called once after the last round. Set before spust().
  std::function<void()> naKonec;

  // Starts the transcription timer. Any thread.
  void spust();
  // Appends 48 kHz mono samples of one track (0 the microphone, 1 the computer's sound) starting `cas`
  // seconds after the start of the recording. Any thread; the samples are copied during the call.
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet);
  // Ends the timer and runs the last round, after which naKonec is called; returns at once. Any thread.
  void dokonci();

  // What was received so far. Any thread.
  struct Zaznam {
    bool spusteno = false;
    bool dokonceno = false;
    int64_t vzorku[2] = {0, 0};    // per track
    double konec_s[2] = {0, 0};    // end of the last block per track, seconds from the start
  };
  Zaznam zaznam() const;
  const std::filesystem::path& cil() const { return cil_; }
  const std::filesystem::path& nahravka() const { return nahravka_; }

 private:
  std::filesystem::path cil_;
  std::filesystem::path nahravka_;
  mutable std::mutex zamek_;
  Zaznam zaznam_;  // guarded by zamek_
};

}  // namespace tyrka
