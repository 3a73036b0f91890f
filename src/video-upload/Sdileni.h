#pragma once
// Share links of screen videos. The share action uploads a recorded video (the finishing upload), stores the
// link beside it, puts it on the clipboard and publishes per video a progress text and the last error text
// for the views. Besides, what every video upload shares: its error type `Sdileni::Chyba`, the Czech sentence
// shown to the user for any upload error, and the reader of a video's stored share link (static, any thread).
//
// The application's core owns the one instance and fills its neighbours:
//   Sdileni sdileni({.doSchranky = [](const std::string& t) { … QClipboard … }, .ulohy = &ulohy});
//   sdileni.sdilej(video, "Video", delka, [](const std::optional<std::string>& chyba) { … });

#include "base/Sluzba.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "video-upload/KusyVidea.h"

namespace tyrka {

namespace sys {
class Vlakna;
}

class Sdileni final {
 public:
  using Cesta = std::filesystem::path;

  // What the share action needs of the application; the first two run on the main thread.
  struct Okoli {
    // Replaces the clipboard's content with this plain text. Unset: the link is stored but not copied.
    std::function<void(const std::string&)> doSchranky;
    // Runs `krok` on the main thread after the delay. Unset: a Qt single-shot timer on the application.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> pozdeji;
    // The clock of the trouble watch. Unset: steady_clock.
    std::function<std::chrono::steady_clock::time_point()> ted;
    // The owner the uploads run as jobs of (the application's). Unset: one of the share's own, joined when
    // it goes.
    sys::Vlakna* ulohy = nullptr;
    // Whether the summary tool will write a video's summary ("prepis"="mac" at the finish). Any thread.
    std::function<bool()> shrnutiPripraveno;
    // The upload's timing and fault seams, its waits included (KusyVidea::Zavislosti). Default: the program's.
    ZavislostiKusu kusy{};
    // The service the uploads go to; its token is asked when a share starts (none: "Přihlas se").
    SluzbaTyrky sluzba{};
  };

  // Progress texts arrive from the upload; a text after the share ended is dropped.
  using Prubeh = std::function<void(const std::string&)>;
  // Called once per share on the main thread: nothing on success, the Czech error text on failure. A share
  // asked while the same video's share runs gets the running one's outcome.
  using Hotovo = std::function<void(const std::optional<std::string>& chyba)>;
  // Called at most once per accepted share, on the main thread, when the service is in trouble while the
  // upload goes on (its retries take minutes): a Czech notice that names the cause and says the upload goes
  // on in the background. `hotovo` still follows when the share ends.
  using Potiz = std::function<void(const std::string& text)>;

  static constexpr std::chrono::milliseconds kDobaZkopirovano{2000};
  // How often a running share is checked for trouble: a failure since its last progress, or no progress at
  // all for this long, is told through Potiz at the next check.
  static constexpr std::chrono::milliseconds kKontrolaPotizi{15000};

  // Main thread only, like every member below.
  Sdileni();
  explicit Sdileni(Okoli okoli);
  // A share still uploading is asked to stop and waited for (its own owner only).
  ~Sdileni();
  Sdileni(const Sdileni&) = delete;
  Sdileni& operator=(const Sdileni&) = delete;

  void nastavOkoli(Okoli okoli);

  // Shares a video: uploads what the service lacks, finishes it under `nazev` (and `delka` in whole seconds
  // when known), stores the link, copies it and calls `hotovo`. Returns at once; the upload runs as a job of
  // the share's owner. While a share of the same video runs, it starts nothing and its `hotovo` gets that share's
  // outcome. Without a login token it reports
  // "Přihlas se (menu týrky)." and starts nothing. The video gets its upload-pending marker, so that the
  // catch-up finishes it when this share does not. When the catch-up is finishing the same video right now,
  // the share waits for it and takes the link it stored instead of uploading again.
  // With `potiz`, trouble on the way is told once (see Potiz) while the upload keeps trying.
  void sdilej(const Cesta& video, const std::string& nazev, std::optional<std::int64_t> delka, Hotovo hotovo = {},
              Potiz potiz = {});

  // The upload step: progress "Nahrávám 0 %", then "Nahrávám N %" as pieces go out; returns the link.
  // `naChybu` gets each failure the upload tries again (any thread). Throws the upload's errors. Blocking;
  // any thread.
  static std::string prevedANahraj(const Cesta& video, const std::string& nazev, std::optional<std::int64_t> delka,
                                   const std::string& adresa, const std::string& token, const Prubeh& prubeh,
                                   std::stop_token stop = {},
                                   const std::function<void(const std::exception&)>& naChybu = {},
                                   const std::function<bool()>& shrnutiPripraveno = {},
                                   const ZavislostiKusu& kusy = {});

  // The notice of trouble while the upload goes on: the cause (`chyba`; nothing: no progress for a while)
  // and that the upload goes on in the background. Any thread.
  static std::string textPotize(const std::exception* chyba);

  // Copies the stored link to the clipboard and marks the video as copied for 2 s. Nothing without a stored
  // link, or with one that is not an acceptable address.
  void kopiruj(const Cesta& video);

  // Per video (as the caller passed it): the progress text of a running share.
  const std::map<Cesta, std::string>& stav() const;
  // Per video: the error text of its last failed share.
  const std::map<Cesta, std::string>& chyba() const;
  // The video whose link went to the clipboard in the last 2 s.
  const std::optional<Cesta>& zkopirovano() const;
  // The keys of stav() as the catch-up's skip set (DohanecVidei::klicVidea).
  std::set<std::string> sdilenaVidea() const;

  // Called after every change of stav(), chyba() or zkopirovano(). Returns an id for prestanPozorovat.
  int pozoruj(std::function<void()> pozorovatel);
  void prestanPozorovat(int id);

  // Whether a link may be stored and put on the clipboard: an https address with a host and without line
  // breaks or control characters; plain http only while the service itself is on this computer (tests).
  static bool odkazPrijatelny(std::string_view odkaz);

  // An upload failure of ours (network failures are net::ChybaSite, file failures the file system's).
  // what() is the Czech description shown to the user.
  class Chyba final : public std::runtime_error {
   public:
    enum class Druh {
      prevod,   // preparing the file failed; `zprava` is a short Czech reason
      server,   // the service refused: `stav` is the HTTP status (0: no HTTP answer), `zprava` its message
      odpoved,  // the service's answer carried no link
      ulozeni,  // the link came but could not be stored on this computer; `zprava` is the file system's reason
    };

    static Chyba prevod(std::string duvod);
    static Chyba server(int stav, std::string zprava);
    static Chyba odpoved();
    static Chyba ulozeni(std::string duvod);

    Druh druh() const noexcept { return druh_; }
    int stav() const noexcept { return stav_; }
    const std::string& zprava() const noexcept { return zprava_; }

   private:
    Chyba(Druh druh, int stav, std::string zprava);
    Druh druh_;
    int stav_;
    std::string zprava_;
  };

  // One Czech sentence for the user about any upload error.
  static std::string lidsky(const std::exception& chyba);
  static std::string lidsky(const std::exception_ptr& chyba);

  // The link stored beside a video ("<full file name>.odkaz"), trimmed of white space at both ends; nothing
  // when the file is missing, unreadable, not UTF-8 or blank.
  static std::optional<std::string> odkaz(const std::filesystem::path& video);

  // "<full file name>.odkaz" beside the video.
  static std::filesystem::path souborOdkazu(const std::filesystem::path& video);

 private:
  struct Vnitrek;
  static void kopirujVnitrek(const std::shared_ptr<Vnitrek>& v, const Cesta& video);
  std::shared_ptr<Vnitrek> v_;
  std::unique_ptr<sys::Vlakna> vlastni_;  // the uploads' owner when the application gave none
};

}  // namespace tyrka
