#pragma once
// The background cleaning queue: finished meetings and screen videos are cleaned one at a time on the queue's
// own thread while nothing is recorded or dictated. Nothing of the queue is stored; what still needs cleaning
// is found again from each recording's own files. Also the cleaning state of a recording and its report.

#include <nlohmann/json.hpp>

#include "base/StavCisteni.h"
#include "base/ZaznamNahravky.h"
#include "platform/sys/Zivotnost.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tyrka {

namespace CisteniZvuku {
class Hlidac;
}

class CisteniFronta final : public sys::VlastnikVlaken {
 public:
  // One item of the queue: a meeting folder or a screen video's movie file, with the recording as it travels
  // on to the uploads once cleaned (poDokonceni). Equal when kind and file are: an equal item queued again
  // replaces the waiting one, value included.
  struct Polozka {
    enum class Druh { schuzka, video };
    Druh druh = Druh::schuzka;
    std::filesystem::path soubor;
    // The recording whose folder or movie `soubor` is. Queued by its path alone, its organisation is not
    // known (the uploads then read the recording's side file).
    ZaznamNahravky nahravka{};

    static Polozka schuzka(std::filesystem::path slozka) {
      ZaznamNahravky n{slozka, DruhNahravky::schuzka, slozka.filename().string(), std::nullopt};
      return {Druh::schuzka, std::move(slozka), std::move(n)};
    }
    static Polozka video(std::filesystem::path film) {
      ZaznamNahravky n{film, DruhNahravky::video, film.stem().string(), std::nullopt};
      return {Druh::video, std::move(film), std::move(n)};
    }
    // The item of a recording handed on by value.
    static Polozka z(ZaznamNahravky n) {
      const Druh druh = n.druh == DruhNahravky::video ? Druh::video : Druh::schuzka;
      std::filesystem::path soubor = n.cesta;
      return {druh, std::move(soubor), std::move(n)};
    }
    bool operator==(const Polozka& o) const { return druh == o.druh && soubor == o.soubor; }
  };

  // What the video job needs of a screen video's levelled audio side file ("<movie>.zvuk.m4a") and its
  // cleaning mark: the video assembly's, plugged in by the application. Empty members: the video job does
  // nothing (logged) and a video shows no cleaning state.
  struct ZvukFilmu {
    std::function<std::filesystem::path(const std::filesystem::path& film)> soubor;
    // The side file when it exists and is not older than the movie.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& film)> hotovy;
    // The side file carries a mark, whatever its value.
    std::function<bool(const std::filesystem::path& film)> vycisteny;
    std::function<void(const std::filesystem::path& film, std::string_view hodnota)> oznacCisteni;
    // The side file's cleaning mark, nothing when it has none.
    std::function<std::optional<std::string>(const std::filesystem::path& film)> hodnotaCisteni;
    // The side file is being made right now.
    std::function<bool(const std::filesystem::path& film)> rozpracovano;
    // Writes audio track `stopa` of the movie as a working-format file; false on any failure.
    std::function<bool(const std::filesystem::path& film, int stopa, const std::filesystem::path& cil)> vytahni;
    // Makes the side file anew once the movie is complete and queues it for cleaning (a movie that changed
    // while it was cleaned).
    std::function<void(const std::filesystem::path& film)> priprav;
  };

  // The queue's neighbours, filled by the application's core, and the seams tests replace. An empty member
  // keeps its default.
  struct Zavislosti {
    // The gate: may background cleaning run now. It is asked on the queue's thread and by a running
    // cleaning's watchdog, so it must only read state the main thread publishes (an atomic), never wait for
    // the main thread. Default: always.
    std::function<bool()> smiTed;
    // Called on the main thread after each item is handled (not after an interruption or a failed video),
    // with the item and so its recording's value.
    std::function<void(const Polozka&)> poDokonceni;
    ZvukFilmu zvukFilmu;
    // ---- seams ----
    std::function<void(const Polozka&, CisteniZvuku::Hlidac&)> uloha;  // default: the meeting or video job
    std::function<void(std::chrono::seconds)> spi;                      // sleeps the queue's thread (cut short
                                                                        // by the end of the queue)
    std::function<bool()> zapnuto;                                      // the setting "cisteniZvuku"
    std::function<bool()> maNastroj;                                    // the noise-suppression tool is found
    std::function<void(std::function<void()>)> naHlavnim;              // runs later on the main thread
    std::function<std::filesystem::path()> koren;                       // the recordings root
  };

  // An empty, idle queue with its own thread "cz.zubrovnik.tyrka.cisteni".
  CisteniFronta();
  explicit CisteniFronta(Zavislosti zavislosti);
  // Ends the queue (as ukonci()) and joins its thread: a running job is interrupted, nothing is counted.
  ~CisteniFronta() override;
  CisteniFronta(const CisteniFronta&) = delete;
  CisteniFronta& operator=(const CisteniFronta&) = delete;

  // Queues an item (at the front with `prednost`; an equal waiting item is moved, never doubled) and starts
  // the worker when none runs. Ignored while the setting "cisteniZvuku" is off; with the noise-suppression
  // tool missing nothing is queued and one line per queue is logged. Returns at once; any thread.
  void zarad(const Polozka& polozka, bool prednost);

  // Schedules the catch-up on the queue's thread: the meetings of the last 30 days that still need cleaning,
  // newest first, queued at the end. Returns at once; any thread.
  void dohon();

  // The application ends: no item starts any more and a running job is interrupted through its watchdog; a
  // job that stops or fails now is neither counted as failed nor done (the next launch's catch-up takes it
  // again). Waits up to `cekat` for the running job to leave; false when it did not. Any thread; blocks.
  // The three steps below in one call.
  bool ukonci(std::chrono::milliseconds cekat);

  // ---- the owner's steps (sys::VlastnikVlaken); any thread, never the queue's own ----
  std::string nazevVlastnika() const override { return "fronta čištění"; }
  // Nothing more is queued (zarad() and dohon() are ignored) and the waiting items are dropped; a running
  // job goes on.
  void zastavPrijem() override;
  // The running job is interrupted at its watchdog's next question and a wait for quiet or a pause is cut
  // short; what it leaves is neither counted as failed nor done.
  void pozadejZastaveni() override;
  // Waits until no job runs and the queue's thread has ended, or `termin` passed; false when something still
  // runs. Only after zastavPrijem(): an open queue's thread waits for work.
  bool pockej(Hodiny::time_point termin) override;

  // Where a meeting stands: "právě se čistí", "čeká, až skončí nahrávání nebo diktování", "čeká ve frontě"
  // or "není ve frontě (zkusí se při hodinovém dohonu)". Any thread.
  std::string mistoVeFronte(const std::filesystem::path& slozka) const;
  // The item is being handled now or waits. Any thread.
  bool jeVeFronte(const Polozka& polozka) const;
  // Waits until what was already handed to the queue's thread has run, then the number of waiting items and
  // whether a worker runs (also one a catch-up started). Only without a gate that needs the main thread
  // (self-tests, tests). Blocks.
  std::pair<int, bool> stavProTest();

  // The side-file functions the queue was given. Any thread.
  const ZvukFilmu& zvukFilmu() const;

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

  // A new work folder "zrm-cisteni-<UUID>" in the per-user temporary folder of the recordings' file system,
  // so the work is not held in memory by a RAM-backed /tmp and the finished files move into place by rename.
  // Created and marked as this process's work (a killed cleaning's folder goes at the next start); the
  // cleaning removes it. Any thread.
  static std::filesystem::path pracovniSlozka();

  // Cleans a meeting whose metadata says it needs it: "mic.m4a" and "system.m4a" (when present) into
  // "smichano.m4a", replaced in one rename, then the keys "cisteni", "cisteni_cas", "cisteni_popis" and
  // "cisteni_trvani" merged into "metadata.json" and one log line. Returns without doing anything for a
  // meeting that needs no cleaning, and without recording anything when "mic.m4a" vanished meanwhile.
  // Throws the pipeline's errors, Preruseno, and Chyba "nejde přepsat smichano.m4a". Blocks.
  static void vycistiSchuzku(const std::filesystem::path& slozka, CisteniZvuku::Hlidac& hlidac);

  // Cleans a screen video's audio side file with the queue's side-file functions: its first two audio tracks (the second is the microphone) into
  // the side file, replaced in one rename, then marked "1". Returns without doing anything when the movie
  // is gone, its side file is not ready or already marked. A movie touched while it was being cleaned
  // (its modification time changed) keeps its side file, which is queued again for a fresh cleaning.
  // Throws the pipeline's errors, Preruseno, Chyba "video nemá zvuk", "nejde vytáhnout zvukovou stopu <i>",
  // "nejde přepsat zvuk videa". Removes its work folder however it ends. Blocks.
  void vycistiVideo(const std::filesystem::path& film, CisteniZvuku::Hlidac& hlidac);

  // ---- the cleaning state, derived on demand from the recording's files; pure reads, any thread ----

  // A meeting's state for the library (`datum`: the meeting's date); nothing when none is shown.
  static std::optional<StavCisteni> stav(const std::filesystem::path& slozka, const std::optional<nlohmann::json>& meta,
                                         std::chrono::system_clock::time_point datum);
  // A screen video's state; nothing when none is shown.
  std::optional<StavCisteni> stavVidea(const std::filesystem::path& film) const;
  // The cleaning report the uploader sends for a meeting ("verze", "chyby", "cpu", "zapnuto", …, "stav",
  // "duvod_kod", "duvod").
  // Uses where the meeting stands in this queue. Any thread.
  nlohmann::json stavProServer(const std::filesystem::path& slozka, const nlohmann::json& meta) const;
  // The report's change key: "stav|chyby|duvod_kod" — a move within the queue is not a change.
  static std::string klicStavu(const nlohmann::json& zprava);
  // The upload should still wait for cleaning: setting on, tool found, meeting eligible and its mix written
  // less than 20 minutes ago.
  static bool maOdesilaniCekat(const std::filesystem::path& slozka, const nlohmann::json& meta);

 private:
  struct Vnitrek;
  std::shared_ptr<Vnitrek> v_;
};

}  // namespace tyrka