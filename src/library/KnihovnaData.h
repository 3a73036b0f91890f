#pragma once
// The library's list of local recordings: a scan of the recordings root (meeting folders under "schuzky",
// screen videos and link-only videos under "videa"), newest first, and whether the library is shown as signed
// in. The scan only reads: it never creates, renames or deletes a file and reports no error (an unreadable folder
// is empty, a damaged file absent). Between scans it remembers only what cannot have changed: a movie's duration
// while the movie keeps its size and modification time (a rescan opens no unchanged movie), and which files a
// meeting folder holds while the folder keeps its modification time (not trusted within 2 s of a change), and
// what a meeting's "metadata.json" says while that file keeps its identity, size and times (likewise). Only the
// top-level members of "metadata.json" are kept (a nested object or array is kept empty): the list and the
// cleaning state read nothing deeper. With `souborDelek` the durations are kept across starts too.
//
//   KnihovnaData data({.stavSchuzky = …, .stavVidea = …});   // the application fills the neighbours
//   data.nacti();                                            // main thread; then data.nahravky()
//   data.nactiNaPozadi();                                    // main thread; zmeneno() once published

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include <QObject>
#include <nlohmann/json.hpp>

#include "base/StavCisteni.h"
#include "library/Nahravka.h"
#include "platform/sys/Sbernice.h"

namespace tyrka {

class KnihovnaData final : public QObject {
  Q_OBJECT

 public:
  using Cesta = std::filesystem::path;

  // What the scan uses of its neighbours and of the world; the application fills it. An empty member: no
  // cleaning state is shown / the real clock, media layer and bus.
  struct Sousede {
    // The cleaning state of a meeting whose audio is "smichano.m4a" (the cleaning queue's): the folder, its
    // "metadata.json" object or nothing, and the meeting's date. Any thread.
    std::function<std::optional<StavCisteni>(const Cesta& slozka, const std::optional<nlohmann::json>& meta,
                                             std::chrono::system_clock::time_point datum)>
        stavSchuzky;
    // The cleaning state of a finished screen video (the cleaning queue's). Any thread.
    std::function<std::optional<StavCisteni>(const Cesta& film)> stavVidea;
    // The wall clock.
    std::function<std::chrono::system_clock::time_point()> hodiny;
    // A movie's duration in seconds (not necessarily finite); nothing when it cannot be read. Blocks.
    std::function<std::optional<double>(const Cesta& film)> delkaFilmu;
    // The bus that carries the login notice; nullptr: the program's.
    sys::Sbernice* sbernice = nullptr;
    // The file that keeps the movies' durations between starts; empty or nothing: they are kept in memory
    // only. Asked once per root, on the scanning thread.
    std::function<std::optional<Cesta>()> souborDelek;
  };

  // The holder: no recordings, signed in when a login token is present, `slozka` = vychozi(). It listens to
  // the login notice for as long as it lives: each one updates `prihlaseno` and rescans. Main thread.
  explicit KnihovnaData(QObject* rodic = nullptr);
  explicit KnihovnaData(Sousede sousede, QObject* rodic = nullptr);
  ~KnihovnaData() override;
  KnihovnaData(const KnihovnaData&) = delete;
  KnihovnaData& operator=(const KnihovnaData&) = delete;

  // The default root: the recordings root (koren()) of the home the process has now, read on every call, so
  // a holder made after the home changed (each test's own home) scans its own root. Any thread.
  static Cesta vychozi();

  // Scans `jina` (a self-test's temporary tree), or `slozka()` without it, and publishes the sign-in flag,
  // then the list in one step, then emits zmeneno(). Reads the disk on the calling thread (file attributes
  // and small files; a movie only when it is new or changed). Main thread.
  void nacti(const std::optional<Cesta>& jina = std::nullopt);

  // As nacti() for `slozka()`, but the disk is read on this holder's own thread: the sign-in flag is published
  // at once, the list when the scan ends (then zmeneno()), unless a later nacti() or nactiNaPozadi() came
  // meanwhile (its own result wins). Requests made while one scan runs are served by one further scan.
  // Main thread.
  void nactiNaPozadi();

  // The scan itself, publishing nothing: the recordings under `koren`, newest first. Any thread; blocks.
  std::vector<Nahravka> skenuj(const Cesta& koren) const;

  // ---- the published state; main thread ----
  const std::vector<Nahravka>& nahravky() const { return nahravky_; }
  bool prihlaseno() const { return prihlaseno_; }
  // A recording the list selects the next time it is shown; the scan never touches it.
  const std::optional<Cesta>& vybrat() const { return vybrat_; }
  void nastavVybrat(std::optional<Cesta> vybrat);
  // The root this holder scans.
  const Cesta& slozka() const { return slozka_; }
  void nastavSlozku(Cesta slozka) { slozka_ = std::move(slozka); }
  // Every scan shows the library as signed out (self-test pictures).
  bool nahledOdhlaseno() const { return nahledOdhlaseno_; }
  void nastavNahledOdhlaseno(bool odhlaseno) { nahledOdhlaseno_ = odhlaseno; }

 signals:
  // After a scan was published or `vybrat` changed.
  void zmeneno();
  // After `vybrat` was set (to any value, also the same or none), before zmeneno().
  void vybratZmeneno();

 private:
  struct Delka {
    std::uintmax_t velikost = 0;
    std::int64_t zmena_ns = 0;
    std::optional<std::int64_t> sekund;
  };
  std::optional<std::int64_t> delkaFilmu(const Cesta& film, const struct stat& st,
                                         const std::unordered_map<std::string, Delka>& zname,
                                         std::unordered_map<std::string, Delka>& pouzite) const;
  std::chrono::system_clock::time_point ted() const;
  void nastavPrihlaseno(bool jina);
  // The durations known for `koren`: the last scan's, else (once per root) those kept on disk. Under the lock.
  std::unordered_map<std::string, Delka> vezmiDelky(const Cesta& koren) const;
  void ulozDelky(const Cesta& koren, const std::unordered_map<std::string, Delka>& delky) const;
  void pracujNaPozadi(std::stop_token stop);

  Sousede sousede_;
  std::vector<Nahravka> nahravky_;
  bool prihlaseno_ = false;
  std::optional<Cesta> vybrat_;
  Cesta slozka_;
  bool nahledOdhlaseno_ = false;
  sys::Odber prihlaseni_;

  // What a meeting folder held when its modification time was the one noted.
  struct ObsahSchuzky {
    ino_t ino = 0;
    struct timespec zmena {};
    std::optional<std::string> audio;   // "smichano.m4a", "mic.m4a" or "system.m4a"
    bool bezReci = false;
    bool zivyPrepis = false;            // "prepis-zivy.md" is there
    std::optional<std::string> hovory;  // the text of "hovory-soubor.txt"
  };

  // Per root, what the last scan learnt: the movies' durations by file name, the meeting folders' files by
  // folder name. Under the lock (scans may run on any thread); each scan takes its root's out and puts back what
  // it saw, so nothing of a removed recording stays.
  mutable std::mutex pametZamek_;
  mutable std::map<Cesta, std::unordered_map<std::string, Delka>> delky_;
  mutable std::map<Cesta, std::unordered_map<std::string, ObsahSchuzky>> slozky_;
  // Roots whose durations were looked for on disk already.
  mutable std::map<Cesta, bool> delkyZDisku_;

  // What a meeting's "metadata.json" held (its top level) while the file was the one noted.
  struct Metadata {
    ino_t ino = 0;
    off_t velikost = 0;
    struct timespec zmena {};
    struct timespec zmenaUzlu {};
    std::optional<nlohmann::json> meta;
    // The record built from it and the folder's files, while both stayed as they were.
    std::optional<Nahravka> zaznam{};
  };
  mutable std::map<Cesta, std::unordered_map<std::string, Metadata>> metadata_;

  // The background scan: one thread, started with the first request and joined by the destructor. `generace_`
  // counts requests on the main thread; a result is published only when no later request came.
  std::mutex pozadiZamek_;
  std::condition_variable_any pozadiPodminka_;
  std::optional<std::pair<Cesta, std::uint64_t>> pozadiZadano_;  // under pozadiZamek_
  std::atomic<std::uint64_t> generace_{0};
  std::shared_ptr<bool> zije_ = std::make_shared<bool>(true);
  std::jthread pozadi_;  // last: stopped and joined first
};

}  // namespace tyrka
