#pragma once
// The cleaning queue's entry point. For now it only records each request: the real queue (the worker on its
// own serial thread, the settings gate, the noise-suppression check, moving an equal waiting item to the
// front) comes with the cleaning subsystem and keeps this signature.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

namespace CisteniZvuku {
class Hlidac;
}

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

  // ---- the cleaning jobs: one recording each, synchronously on the queue's thread ----

  // Whether a meeting still needs cleaning: "status" "completed", no "cisteni", fewer than 3 failures
  // ("cisteni_chyba"), audio not cleaned away ("zvuk_uklizen"), and "mic.m4a" present.
  static bool maBytCisteno(const std::filesystem::path& slozka, const nlohmann::json& meta);

  // A new work folder "zrm-cisteni-<UUID>" (not created) in the per-user temporary folder of the
  // recordings' file system, so the work is not held in memory by a RAM-backed /tmp and the finished files
  // move into place by rename. Any thread.
  static std::filesystem::path pracovniSlozka();

  // Cleans a meeting whose metadata says it needs it: "mic.m4a" and "system.m4a" (when present) into
  // "smichano.m4a", replaced in one rename, then the keys "cisteni", "cisteni_cas", "cisteni_popis" and
  // "cisteni_trvani" merged into "metadata.json" and one log line. Returns without doing anything for a
  // meeting that needs no cleaning, and without recording anything when "mic.m4a" vanished meanwhile.
  // Throws the pipeline's errors, Preruseno, and Chyba "nejde přepsat smichano.m4a". Blocks.
  static void vycistiSchuzku(const std::filesystem::path& slozka, CisteniZvuku::Hlidac& hlidac);

  // What the video job needs of a screen video's levelled audio side file ("<movie>.zvuk.m4a") and its
  // cleaning mark. The application plugs in the video-assembly code; until then the video job does nothing.
  struct ZvukFilmu {
    std::function<std::filesystem::path(const std::filesystem::path& film)> soubor;
    // The side file when it exists and is not older than the movie.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& film)> hotovy;
    // The side file carries a mark, whatever its value.
    std::function<bool(const std::filesystem::path& film)> vycisteny;
    std::function<void(const std::filesystem::path& film, std::string_view hodnota)> oznacCisteni;
    // Writes audio track `stopa` of the movie as a working-format file; false on any failure.
    std::function<bool(const std::filesystem::path& film, int stopa, const std::filesystem::path& cil)> vytahni;
    // Makes the side file anew once the movie is complete and queues it for cleaning (a movie that changed
    // while it was cleaned).
    std::function<void(const std::filesystem::path& film)> priprav;
  };
  // Installs the side-file functions (the application at launch, the self-tests). Any thread.
  static void nastavZvukFilmu(ZvukFilmu zvuk);

  // Cleans a screen video's audio side file: its first two audio tracks (the second is the microphone) into
  // the side file, replaced in one rename, then marked "1". Returns without doing anything when the movie
  // is gone, its side file is not ready or already marked. A movie touched while it was being cleaned
  // (its modification time changed) keeps its side file, which is queued again for a fresh cleaning.
  // Throws the pipeline's errors, Preruseno, Chyba "video nemá zvuk", "nejde vytáhnout zvukovou stopu <i>",
  // "nejde přepsat zvuk videa". Removes its work folder however it ends. Blocks.
  static void vycistiVideo(const std::filesystem::path& film, CisteniZvuku::Hlidac& hlidac);
};

}  // namespace tyrka