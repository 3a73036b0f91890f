#pragma once
// Live cleaning of one meeting as the recorder sees it: the cleaner fed with both tracks, finished at the stop
// into the meeting's mix, its result stored in the meeting's "metadata.json" (the cleaning's keys, "cisteni_zive"
// and the transcript made from cleaned audio). A finish without result hands the meeting to the cleaning queue.
// The application's core makes one per meeting when live cleaning is wanted and keeps it until it has run.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "cleaning/CisteniZive.h"
#include "recorder/Sousede.h"

namespace tyrka {

class CisteniZiveSchuzky final : public CisteniZiveNahravky {
 public:
  // `cisteni` already runs (its 10 s clock started); `zaradCisteni` queues a meeting for whole-file cleaning.
  CisteniZiveSchuzky(std::shared_ptr<CisteniZive> cisteni, std::function<void(const std::filesystem::path&)> zaradCisteni);
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet) override;
  void pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds od) override;
  void dokonci(const std::filesystem::path& slozka) override;
  void zrus() override;

  // The finish has stored its result or handed the meeting on, or the cleaning was cancelled before a finish.
  // Any thread.
  bool dobehlo() const { return dobehlo_.load(); }
  // The finish was asked for (the meeting stopped). Any thread.
  bool dokoncuje() const { return dokoncuje_.load(); }
  // Waits until the cleaner's queued work has run (after zrus(), the finish returns soon). Any thread but the
  // cleaner's queue; blocks.
  void pockej() { cisteni_->pockej(); }

  // Stores a finish's result in the meeting's "metadata.json" (the cleaned mix is already in place).
  static void ulozVysledek(const std::filesystem::path& slozka, const CisteniZive::Vysledek& v);

 private:
  std::shared_ptr<CisteniZive> cisteni_;
  std::function<void(const std::filesystem::path&)> zaradCisteni_;
  std::atomic<bool> dokoncuje_{false};
  std::atomic<bool> dobehlo_{false};
};

}  // namespace tyrka
