#pragma once
// The cleanup of old recordings: frees disk space by deleting the heavy media of recordings that are more
// than 7 days old and safely on the service, and nothing else. Of a meeting folder under "schuzky" it deletes
// the audio files and the meeting movie (`zvukySchuzky`); of a screen video under "videa" the movie and its
// levelled audio side file ("<movie>.zvuk.m4a"). Metadata, titles, transcripts, share links and every other
// file stay, so the library keeps listing the recording. Each deleted file is appended to ".uklid.log" in the
// recordings root; each cleaned meeting gets "zvuk_uklizen" and "zvuk_uklizen_po_dnech" in its
// "metadata.json".
//
// What qualifies, and nothing else:
//   a meeting: a real folder (not a link) whose "metadata.json" is a non-empty JSON object, not "soukroma"
//     true, "server" exactly "odeslano", dated ("created_at", else the folder's name) strictly before the
//     threshold, and not in use;
//   a video: "<yyyy-MM-dd_HH-mm-ss>.mov", not hidden, not a part file (".cast"), dated by its name strictly
//     before the threshold, a regular file, with a stored "https://" share link whose movie the service
//     confirms (`videoNaServeru`), and not in use.
// Deletion walks from the opened root, folder by folder, and removes only regular files relative to their
// opened folder, so no link (of a file or a folder, made before or during the run) leads it outside; a root
// that is empty or "/" deletes nothing.
//
// One run is one value of `Uklid`, built field by field by its caller, and one call of proved().

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

namespace sys {
class OtevrenaSlozka;
}

struct Uklid {
  using Cesta = std::filesystem::path;

  // One deleted file (in a dry run: one that would be deleted).
  struct Smazany {
    Cesta soubor;
    std::int64_t velikost = 0;  // bytes allocated on disk, else the logical size
  };
  struct Vysledek {
    // All meetings first, then all videos; within a meeting in the order of `zvukySchuzky`; a video's movie
    // before its audio side file.
    std::vector<Smazany> smazane;
    int hraniceDni = 7;
  };
  // The limits of the video check.
  struct LimityOvereni {
    double pozadavek_s = 20.0;  // no byte moves for this long
    double celkem_s = 25.0;     // the whole exchange
  };

  // The media files of a meeting folder, in the order they are deleted.
  static constexpr std::array<std::string_view, 5> zvukySchuzky{"system.m4a", "mic.m4a", "smichano.m4a",
                                                               "server.m4a", "schuzka.mov"};
  static constexpr int kHraniceDni = 7;
  static constexpr std::chrono::seconds kHranice{604'800};

  // ---- the run's parameters ----
  Cesta koren;             // the recordings root
  bool nanecisto = false;  // dry run: report what would go, change nothing (no deletion, log line or mark)
  // Free space on the recordings volume as the caller knows it. It does not change what is deleted: little
  // space makes no exception to the 7 days.
  std::optional<std::int64_t> volno;
  // Whether the service really holds the video behind a share link. Empty: the real check, overVideo().
  std::function<bool(const std::string& odkaz)> videoNaServeru;
  std::chrono::system_clock::time_point ted = std::chrono::system_clock::now();
  // Ends the run between recordings and any running video check; what was deleted stays deleted.
  std::stop_token zastaveni;

  // ---- what the cleanup asks of the rest of the program (the application fills it) ----
  // The share link stored beside a video; empty: no video has one.
  std::function<std::optional<std::string>(const Cesta& film)> odkaz;
  // A meeting folder or a movie that must not be touched now: the recorder writes it or the cleaning queue
  // holds it. Asked just before the recording's files go. Empty: nothing is in use.
  std::function<bool(const Cesta& nahravka)> vPouziti;

  // Runs the cleanup once on the calling thread; throws nothing, a failure skips only the item concerned.
  // Blocks, with the real video check up to 25 s for each qualifying video. Never on the main thread.
  Vysledek proved() const;

  // True when the service answers a HEAD request for "<odkaz>.mp4" (client header, no token) with 200, a
  // stated length above 0 and a type that is no web page; false on anything else, also past the limits or
  // when stopped. Blocks; any thread but the main one.
  static bool overVideo(const std::string& odkaz, std::stop_token zastaveni = {});
  // The same within other limits (tests).
  static bool overVideo(const std::string& odkaz, LimityOvereni limity, std::stop_token zastaveni = {});

  // Bytes available on the volume holding `misto` or its nearest existing parent; nothing when unknown.
  static std::optional<std::int64_t> volneMisto(const Cesta& misto);

  // A byte count as a short text in decimal units, with a decimal point whatever the locale: "%.0f MB"
  // below 1,000,000,000 bytes, "%.1f GB" from there ("48 MB", "1000 MB", "1.0 GB").
  static std::string lidsky(std::int64_t bajty);

  // One line of ".uklid.log": "<local yyyy-MM-dd HH:mm:ss>\tsmazáno\t<path>\t<bytes> B (<lidsky>)\n".
  static std::string radekLogu(std::chrono::system_clock::time_point kdy, const Cesta& soubor,
                               std::int64_t velikost);

  // The path test every deletion passes first: the file's folder, links resolved, lies inside the root
  // (links resolved), the root is neither empty nor "/", and the file's own name holds no "..".
  bool uvnitrKorene(const Cesta& soubor) const;

 private:
  // Deletes one regular file of an opened folder (or, in a dry run, only measures it); nothing when it is
  // refused, no regular file or cannot be removed.
  std::optional<Smazany> smaz(const sys::OtevrenaSlozka& slozka, const Cesta& soubor,
                              const sys::OtevrenaSlozka& korenovaSlozka) const;
  // Appends the deletion's line to ".uklid.log" of the opened root; a failure is logged once per run.
  void zaloguj(const sys::OtevrenaSlozka& korenovaSlozka, const Cesta& soubor, std::int64_t velikost) const;

  mutable bool logSelhal_ = false;  // the cleanup log's failure of this run is reported (once per run)
};

}  // namespace tyrka
