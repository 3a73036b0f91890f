#pragma once
// The meeting uploader: the one object that brings finished meetings to the service. It owns three
// background jobs, each guarded by its own running flag so that it never runs twice at once: the
// meeting-movie loop, the audio-now loop and the catch-up pass. Nothing else is kept in memory: every
// step decides from each recording's own files what is still to be done.
//
// Neighbours it needs (the shared on-device transcription, the track decoder of the video subsystem, the
// cleaning queue's view of a meeting) come in through `Zavislosti`, which the application fills at launch.

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Sluzba.h"
#include "base/ZaznamNahravky.h"

namespace tyrka {

namespace sys {
class Vlakna;
}

class Odesilac final {
 public:
  // Writes audio track `stopa` (0-based among the movie's audio tracks) of a movie to `cil` as 48 kHz
  // mono float samples; true when the whole track was read and at least one sample written. Blocks.
  using VytahniStopu =
      std::function<bool(const std::filesystem::path& film, int stopa, const std::filesystem::path& cil)>;

  // How a job is started off the caller's thread.
  enum class Priorita { uzitkova, uzivatelska };
  // False when the job was not started (its owner takes no more jobs: the program ends).
  using SpustNaPozadi = std::function<bool(Priorita priorita, std::function<void()> prace)>;

  // What the uploader needs to know of a meeting's audio cleaning. Any thread; they read settings and files
  // only and never fail. Empty members: no cleaning is known (nothing waits, no report is made).
  struct Cisteni {
    // The upload should still wait for the cleaning of this meeting (folder, its metadata).
    std::function<bool(const std::filesystem::path& slozka, const nlohmann::json& meta)> maOdesilaniCekat;
    // The cleaning report the service keeps for the meeting, ready for JSON.
    std::function<nlohmann::json(const std::filesystem::path& slozka, const nlohmann::json& meta)> stavProServer;
    // The report's change key: equal keys mean the service needs no new report.
    std::function<std::string(const nlohmann::json& zprava)> klicStavu;
  };

  struct Zavislosti {
    // Transcribes an audio file on the shared on-device engine and gives its text; throws when the
    // engine cannot be prepared or the file not transcribed. Blocks; any worker thread.
    std::function<std::string(const std::filesystem::path& zvuk)> prepisSoubor;
    // The video subsystem's track decoder, for the per-source tracks.
    VytahniStopu vytahniStopu;
    // Starts a job; by default a job of the uploader's own owner of background work (stopped and joined when
    // the uploader goes), at a lowered priority for utility jobs.
    SpustNaPozadi naPozadi;
    // The cleaning queue's view of a meeting.
    Cisteni cisteni;
    // The wall clock of every step (ages, windows, the times written); by default the system clock.
    std::function<std::chrono::system_clock::time_point()> hodiny;
    // The video subsystem's piece upload, for the meeting movie: brings a complete file onto the service
    // under `zaklad`/`id`, commits it with the query items and returns the commit's reply body; throws when
    // it gives up. Blocks. Unset: no movie is uploaded (every movie stays waiting).
    std::function<std::string(const std::filesystem::path& soubor, const std::string& id, const std::string& zaklad,
                              const std::vector<std::pair<std::string, std::string>>& dotaz, const std::string& token)>
        dorovnej;
    // Tells the user that a meeting's sound did not reach the service right after the meeting (`duvod`: "HTTP
    // 500", "síť 7", …); called once per meeting, on the loop's thread, with the log line. Unset: the log only.
    std::function<void(const std::string& id, const std::string& duvod)> zvukHnedSelhal;
    // The short text of a failed piece upload ("HTTP 503", "síť 7", …). Unset: the exception's own text.
    std::function<std::string(const std::exception_ptr& chyba)> popisChyby;

    // ---- the screen videos' steps ----
    // The video subsystem's levelled-audio side file of a movie: the file when it exists and is not older
    // than the movie (reads only); makes it now, true when made (blocks); starts its making and cleaning
    // in the background (returns at once); its cleaning mark ("1" cleaned, "chyba"), nothing when none.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& film)> zvukVidea;
    std::function<bool(const std::filesystem::path& film)> vytvorZvukVidea;
    std::function<void(const std::filesystem::path& film)> pripravZvukVidea;
    std::function<std::optional<std::string>(const std::filesystem::path& film)> cisteniVidea;

    // Lists the meeting folders of a recordings root (the catch-up pass and the rescanning loops); by default
    // slozkySchuzek. A recording handed in by value (movHned(ZaznamNahravky)) is never looked for through it.
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path& koren)> vypisSchuzky;

    // The service every step talks to; its token is asked when a job starts (and again by the catch-up pass for
    // each step). Unset token: nothing is uploaded.
    SluzbaTyrky sluzba;
  };

  // The runner that starts each job as a job of `vlakna` (the application's owner of background work), a
  // utility job at a lowered priority.
  static SpustNaPozadi naPozadiV(sys::Vlakna& vlakna);

  explicit Odesilac(Zavislosti zavislosti = {});
  // Stops the jobs of its own runner and waits for them.
  ~Odesilac();
  Odesilac(const Odesilac&) = delete;
  Odesilac& operator=(const Odesilac&) = delete;

  // Starts, in this order, the meeting-movie loop, the audio-now loop and the catch-up pass, each only
  // when it is not running and a login token exists. Returns at once. Any thread (the application
  // calls it on the main thread).
  void dohon(const std::filesystem::path& koren);
  // Starts only the meeting-movie loop over every meeting of the root, under the same rule. Any thread.
  void movHned(const std::filesystem::path& koren);
  // The meeting movie of this one recording, as the recorder handed it over at the stop: its movie goes up
  // when it waits (as the loop decides), then its sound right away when no movie carried it. Nothing lists
  // the recordings root. A recording handed in while the movie job runs is taken by that job or by one
  // started right after it. Screen videos are left to their own upload. Any thread; returns at once.
  void movHned(const ZaznamNahravky& nahravka);
  // The catch-up of this one recording (a kept meeting after its stop, an item the cleaning queue finished):
  // a meeting's movie and sound right away as movHned(nahravka), then the pass's steps for its folder only
  // (the organisation the service files it under, the upload, the transcript of the cleaned audio, the
  // cleaning report, its per-source tracks); a screen video's cleaned sound when it is shared. Nothing lists
  // the recordings root, and the one-time list of meetings cleaned before their upload stays the whole
  // pass's. A recording handed in while the catch-up job runs is taken by it or by one started right after
  // it. Any thread; returns at once.
  void dohon(const ZaznamNahravky& nahravka);
  // Starts only the audio-now loop, under the same rule. Any thread.
  void zvukHned(const std::filesystem::path& koren);

  // The running flags. Any thread.
  bool bezi() const { return bezi_.load(); }
  bool zvukHnedBezi() const { return zvukHnedBezi_.load(); }
  bool movBezi() const { return movBezi_.load(); }

  // The meeting folders under "schuzky" of the root (hidden ones too, plain files left out), sorted by
  // their full path; empty when the folder cannot be listed. Any thread.
  static std::vector<std::filesystem::path> slozkySchuzek(const std::filesystem::path& koren);

  // ---- shared helpers of the meeting steps (no state; any thread; they block) ----

  // Encodes `zdroj` (its first audio track) as the compact upload copy: AAC-LC, 24 kHz, mono,
  // 32 kbit/s in an M4A file. The target is deleted first and appears only once complete; false on any
  // failure (then no target exists).
  static bool zmensi(const std::filesystem::path& zdroj, const std::filesystem::path& cil);
  // The folder's "metadata.json" as an object; nothing when missing, unreadable or not an object.
  static std::optional<nlohmann::json> meta(const std::filesystem::path& slozka);
  // Writes back what a step changed in its copy: every key whose value differs between `precteno` (what
  // the step read, {} when nothing) and `upraveno` is set, every key the step removed is removed; keys
  // beginning "cisteni" are never removed. Everything else in the file, also what other writers set
  // meanwhile ("soukroma", "zvuk_hned", the cleaning's keys), stays. One locked merge; a file that is
  // missing or not an object gets `upraveno` whole. Failures are ignored.
  static void ulozMeta(const std::filesystem::path& slozka, const nlohmann::json& precteno,
                       const nlohmann::json& upraveno);
  // "soukroma" as the file says right now (read from disk on every call): true only for JSON true.
  static bool soukroma(const std::filesystem::path& slozka);
  // The file's modification time; nothing when it cannot be read.
  static std::optional<std::filesystem::file_time_type> zmeneno(const std::filesystem::path& soubor);
  // Applies the organisation an upload reply named (`org`) to the recording's side file, unless the
  // side file changed on the computer while the upload with `cekana` ran. Returns the organisation
  // the recording now belongs to on the computer.
  static std::optional<std::string> srovnejOrg(const std::filesystem::path& slozka,
                                               const std::optional<std::string>& org,
                                               const std::optional<std::string>& cekana);

  // The meeting's title: "nazev.txt" trimmed of white space and line breaks; "Schůzka" when the file is
  // missing, unreadable or blank.
  static std::string nazevSchuzky(const std::filesystem::path& slozka);
  // Splits a movie's sound into one AAC file per source in `slozka` ("mic" for a single track,
  // "system" and "mic" for the first two of several): AAC, 48 kHz, mono, 96 kbit/s, through work
  // files "stopa<i>.caf" that are deleted once converted. Empty on any failure. Blocks; any thread.
  static std::vector<std::pair<std::string, std::filesystem::path>> vytahniStopy(const std::filesystem::path& film,
                                                                                 const std::filesystem::path& slozka,
                                                                                 const VytahniStopu& vytahniStopu);

  // ---- the steps of the catch-up pass, in its order (each reports nothing to the pass) ----
  void srovnejOrgZeServeru(const std::vector<std::filesystem::path>& slozky);
  void odesli(const std::filesystem::path& slozka);
  void prepisZnovuZVycisteneho(const std::filesystem::path& slozka);
  void dohonStavCisteni(const std::vector<std::filesystem::path>& slozky);
  void doplnVycisteno(const std::vector<std::filesystem::path>& slozky);
  void shrnVidea(const std::filesystem::path& koren);
  void posliZvukyVidei(const std::filesystem::path& koren);
  void posliStopyVidei(const std::filesystem::path& koren);
  void posliStopySchuzek(const std::vector<std::filesystem::path>& slozky);

  // Sends the meeting's current cleaning report and, when the service answered 200 or 404, records its key
  // under "cisteni_stav_server"; true then. Also used after the movie and audio-now uploads.
  bool posliStavCisteni(const std::filesystem::path& slozka, const std::string& token);
  // Whether the folder's meeting movie is still expected: "mov.json" says "stav" "ok" and has no "server",
  // and the folder's name is a local time stamp less than 7 days before `ted` (a later one counts as young).
  // False on every failure. Any thread.
  static bool movCeka(const std::filesystem::path& slozka, std::chrono::system_clock::time_point ted);

 private:
  // The three jobs' bodies; each runs on its own background thread.
  void dohonPruchod(const std::filesystem::path& koren);
  void movSmycka(const std::filesystem::path& koren, const std::string& token);
  void zvukHnedSmycka(const std::filesystem::path& koren, const std::string& token);
  // One meeting of either loop.
  void movSchuzky(const std::filesystem::path& slozka, const std::string& token);
  void zvukHnedSchuzky(const std::filesystem::path& slozka, const std::string& token);
  // Starts the movie job (the audio-now job): the root's loop when `koren` is given, then every recording
  // queued for it. When the job ends and recordings wait, it starts again.
  void spustMov(const std::optional<std::filesystem::path>& koren);
  void spustZvukHned(const std::optional<std::filesystem::path>& koren);
  // The catch-up job: the whole pass over `koren` when given, then every recording queued for it.
  void spustDohon(const std::optional<std::filesystem::path>& koren);
  // The pass's steps for one recording handed in by value.
  void dohonNahravky(const ZaznamNahravky& nahravka);
  // The cleaned sound of one shared screen video (a step of posliZvukyVidei).
  void posliZvukVidea(const std::filesystem::path& film, const std::string& token);
  // Takes the first recording queued in `fronta`, under frontyZamek_.
  std::optional<ZaznamNahravky> vezmi(std::vector<ZaznamNahravky>& fronta);
  bool ceka(const std::vector<ZaznamNahravky>& fronta);
  // Starts `prace` with the token when `vlajka` was clear and a token exists; when it ends the flag is
  // cleared, then `potom` runs.
  void spustUlohu(std::atomic<bool>& vlajka, Priorita priorita, std::function<void(const std::string& token)> prace,
                  std::function<void()> potom = {});
  // One PUT of a meeting's part ("zvuk", "prepis") with its body, content type and organisation header,
  // 600 s of inactivity allowed; the reply's body when the service answered 200, else nothing, with the
  // reason ("HTTP 500", the transport's text) in `duvod` when given. Blocks.
  std::optional<std::string> nahrajCast(const std::filesystem::path& slozka, const std::string& cast,
                                        std::string telo, const std::string& typ,
                                        const std::optional<std::string>& org, const std::string& token,
                                        std::string* duvod = nullptr) const;

  // Notes in "metadata.json" (when it exists) which cleaning report the service now holds, so the report
  // catch-up sends only a change. Nothing without the cleaning queue's key. Any thread; blocks on the lock.
  void zapamatujStavCisteni(const std::filesystem::path& slozka, const nlohmann::json& zprava) const;

  Zavislosti zavislosti_;
  std::unique_ptr<sys::Vlakna> vlakna_;  // the default runner's owner
  std::atomic<bool> bezi_{false};
  std::atomic<bool> zvukHnedBezi_{false};
  // Meetings whose audio-now upload failed and was logged: a failure is logged once per meeting, not at
  // every run (the loop runs one at a time; guarded all the same).
  std::mutex zvukHnedZamek_;
  std::set<std::string> zvukHnedSelhal_;
  std::atomic<bool> movBezi_{false};
  // Recordings handed in by value, waiting for the movie job and then for the audio-now job.
  std::mutex frontyZamek_;
  std::vector<ZaznamNahravky> movFronta_;
  std::vector<ZaznamNahravky> zvukFronta_;
  std::vector<ZaznamNahravky> dohonFronta_;
};

}  // namespace tyrka
