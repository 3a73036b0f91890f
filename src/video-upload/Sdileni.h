#pragma once
// What every video upload shares: its error type `Sdileni::Chyba`, the Czech sentence shown to the user for
// any upload error, and the reader of a video's stored share link. No state; any thread.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tyrka {

class Sdileni final {
 public:
  Sdileni() = delete;

  // An upload failure of ours (network failures are net::ChybaSite, file failures the file system's).
  // what() is the Czech description shown to the user.
  class Chyba final : public std::runtime_error {
   public:
    enum class Druh {
      prevod,   // preparing the file failed; `zprava` is a short Czech reason
      server,   // the service refused: `stav` is the HTTP status (0: no HTTP answer), `zprava` its message
      odpoved,  // the service's answer carried no link
    };

    static Chyba prevod(std::string duvod);
    static Chyba server(int stav, std::string zprava);
    static Chyba odpoved();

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
};

}  // namespace tyrka
