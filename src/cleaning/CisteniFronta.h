#pragma once
// The cleaning queue's entry point. For now it only records each request: the real queue (the worker on its
// own serial thread, the settings gate, the noise-suppression check, moving an equal waiting item to the
// front) comes with the cleaning subsystem and keeps this signature.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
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

  // ---- a recording's "metadata.json" ----
  // Sets the keys of `nove` (an object) in the folder's "metadata.json", leaving every other key as it is.
  // Only an existing file holding a JSON object is changed; a missing, unreadable or damaged file stays as
  // it is. One locked read-modify-write (threads and processes), replaced atomically, so merges from the
  // queue, the uploader and the library never lose each other's keys. Never throws; a failure is silent
  // (read the file again with meta() to know). Any thread; blocks on the lock and disk I/O.
  static void doplnMeta(const std::filesystem::path& slozka, const nlohmann::json& nove);
  // The folder's "metadata.json" object; nothing when it is missing, unreadable, not JSON or not an
  // object. Any thread.
  static std::optional<nlohmann::json> meta(const std::filesystem::path& slozka);
};

}  // namespace tyrka
