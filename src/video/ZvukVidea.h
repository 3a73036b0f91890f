#pragma once
// The audio side file of a screen video: every audio track of the movie extracted, levelled and summed into
// one mono AAC file named by the movie's full path with ".zvuk.m4a" appended. The library plays it in place
// of the movie's own sound; the cleaning queue takes it as its input, replaces it with the cleaned audio
// and records the outcome in the side file's cleaning mark.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

namespace sys {
class Vlakna;
}

class ZvukVidea final {
 public:
  ZvukVidea() = delete;

  // The outcome of one making.
  struct Vysledek {
    std::vector<float> stopy;    // loudness in dB of each extracted track, unlevelled, in track order
    float vysledek = -91.0f;     // loudness in dB of the finished side file
    std::vector<float> zesileno; // mean levelling gain in dB of each track, 0 where levelling failed
    // "stopy -20.1 / -30.0 dB, výsledek -14.2 dB, zesíleno +3 / +12 dB"
    std::string popis() const;
  };

  // The side file's path (formed from the path alone). Any thread.
  static std::filesystem::path soubor(const std::filesystem::path& film);

  // The side file when it exists and is not older than the movie. Any thread.
  static std::optional<std::filesystem::path> hotovy(const std::filesystem::path& film);

  // The cleaning queue a side file is handed to (the movie, at the front with `prednost`).
  using Cisteni = std::function<void(const std::filesystem::path& film, bool prednost)>;

  // The making of side files in the background; the application's core owns one.
  class Priprava final {
   public:
    // `zaradCisteni`: the cleaning queue (empty: side files are made but not queued, logged); `ulohy` runs the
    // makings (a making stops when its job is asked to stop).
    Priprava(Cisteni zaradCisteni, sys::Vlakna& ulohy);
    ~Priprava();
    Priprava(const Priprava&) = delete;
    Priprava& operator=(const Priprava&) = delete;

    // Quick: queues a current, uncleaned side file for cleaning, or, once the movie is complete (its
    // finished marker exists or it has not changed for 120 s), starts making the side file in the
    // background — at most one making per movie at a time — and queues the result for cleaning with
    // priority. Any thread.
    void priprav(const std::filesystem::path& film);
    // True while a making started by priprav() runs for this movie (the cleaning queue reports it as
    // cleaning in progress). Any thread.
    bool rozpracovano(const std::filesystem::path& film) const;

   private:
    void zaradKCisteni(const std::filesystem::path& film, bool prednost) const;

    Cisteni zarad_;
    sys::Vlakna& ulohy_;
    mutable std::mutex zamek_;
    std::set<std::string> cesty_;  // the movies whose side file is being made now
  };

  // Makes the side file now. Absent when it could not be made or the thread's current stop token was asked
  // to stop (within a block of the work); an existing side file is then left as it was (a new one replaces
  // it only once complete) and no temporary file stays. No guard against a parallel making of the same movie.
  // Blocks; any thread.
  static std::optional<Vysledek> vytvor(const std::filesystem::path& film);


  // ---- the cleaning mark (of the side file, never of the movie) ----
  // Stored as the extended attribute "user.cz.zubrovnik.cisteni"; where the file system refuses user
  // attributes, in the hidden file "." + side file name + ".cisteni" beside it, so a cleaned video is
  // never cleaned again and again. Values: "1" cleaned, "chyba" cleaning failed; none: not yet cleaned.

  // Writes the mark (the text up to its first zero byte). A missing side file stays unmarked without
  // notice. Any thread.
  static void oznacCisteni(const std::filesystem::path& film, std::string_view hodnota);
  // The mark's value; absent when there is none, it is empty or longer than 15 bytes. Any thread.
  static std::optional<std::string> hodnotaCisteni(const std::filesystem::path& film);
  // The mark is present with a non-empty value, whatever the value ("chyba" counts too). Any thread.
  static bool vycisteny(const std::filesystem::path& film);

  // ---- the side file's audio tools ----

  // Writes audio track `stopa` (0-based among the movie's audio tracks) to `cil` in the working format
  // (48 kHz mono float; the container follows the extension) keeping the track's timing: sample i belongs
  // to movie time i ÷ 48,000 s, silence stands in where the track delivered nothing for more than 10 ms.
  // True when the whole track was read and at least one sample written. Blocks; any thread. All four steps
  // look at the thread's current stop token (sys::aktualniZastaveni()) between blocks and end at once,
  // failed and with nothing written, when it is asked to stop.
  static bool vytahni(const std::filesystem::path& film, int stopa, const std::filesystem::path& cil);

  // Loudness in dB: 10·log10 of the mean square of all samples taken as one channel; −91 when it cannot be
  // measured (silence, unreadable file). Blocks; any thread.
  static float hlasitost(const std::filesystem::path& soubor);

  // Sums mono files sample by sample from their first samples on, through the soft limiter, into one AAC
  // file (1 channel, 96 kbit/s, at the first input's rate). True when every input was read to its end and
  // every block written. Blocks; any thread.
  static bool smichej(const std::vector<std::filesystem::path>& vstupy, const std::filesystem::path& cil);

  // ---- the video played with its side file's sound ----

  // A movie for the player: the movie's first video stream (with its rotation, at its own start time) and the
  // audio file's first sound stream (from time zero) copied without re-encoding into a new file in the user's
  // cache folder ("zrm-tyrka/polozky"), named by both files' identity (path, size, modification time).
  // Absent when either file lacks such a stream or the copy fails (disk full, unreadable file, `zastavit`):
  // logged with its reason, and no partial file is left. The caller removes the file with odstranPolozku()
  // when it no longer plays it. Blocks (a stream copy of both files); never on the main thread.
  static std::optional<std::filesystem::path> polozka(const std::filesystem::path& video,
                                                      const std::filesystem::path& zvuk,
                                                      std::stop_token zastavit = {});
  // Removes an item that polozka() made; any other path is left alone. Any thread.
  static void odstranPolozku(const std::filesystem::path& polozka);
  // Removes every item an earlier run of the program left behind (it was killed while playing); this run's own
  // items stay. Called once at launch. Blocks briefly (a folder listing); any thread.
  static void uklidPolozky();
  // The folder of the items (made when missing). Throws std::runtime_error when it cannot be made. Any thread.
  static std::filesystem::path slozkaPolozek();

  // The name of the mark's attribute (without the "user." prefix the platform layer adds).
  static constexpr std::string_view kAtributCisteni = "cz.zubrovnik.cisteni";

  // Seam for tests: how the mark's attribute is written and read (by default sys::Xattr, which throws
  // sys::XattrNepodporovano where the file system refuses user attributes). Empty members restore the
  // default. Not for use while marks are being read or written on other threads.
  struct Atributy {
    std::function<void(const std::filesystem::path&, std::string_view jmeno, std::string_view hodnota)> nastav;
    std::function<std::optional<std::string>(const std::filesystem::path&, std::string_view jmeno)> precti;
  };
  static void nahradAtributy(Atributy atributy);
};

}  // namespace tyrka
