#pragma once
// The cleaning queue's entry point. For now it only records each request: the real queue (the worker on its
// own serial thread, the settings gate, the noise-suppression check, moving an equal waiting item to the
// front) comes with the cleaning subsystem and keeps this signature.

#include <filesystem>
#include <vector>

namespace tyrka {

class CisteniFronta final {
 public:
  CisteniFronta() = delete;

  // One item of the queue: a meeting folder or a screen video's movie file. Equal when kind and file are.
  struct Polozka {
    enum class Druh { schuzka, video };
    Druh druh = Druh::schuzka;
    std::filesystem::path soubor;

    static Polozka schuzka(std::filesystem::path slozka) { return {Druh::schuzka, std::move(slozka)}; }
    static Polozka video(std::filesystem::path film) { return {Druh::video, std::move(film)}; }
    bool operator==(const Polozka&) const = default;
  };

  // Queues an item (at the front with `prednost`). Returns at once; any thread.
  static void zarad(const Polozka& polozka, bool prednost);

  // One recorded request, in call order.
  struct Zadost {
    Polozka polozka;
    bool prednost = false;
    bool operator==(const Zadost&) const = default;
  };
  // Every request recorded so far (a copy). Any thread.
  static std::vector<Zadost> zadosti();
  // Forgets the recorded requests. Any thread.
  static void vymazZadosti();
};

}  // namespace tyrka
