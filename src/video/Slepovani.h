#pragma once
// Joining the part files of one screen video into one movie, by stream copy (nothing is re-encoded).
//
//   std::vector<std::filesystem::path> slepene;
//   double s = Slepovani::slep({"A.mov", "A.cast2.mov"}, ".slepovani-A.mov", log, &slepene);
//   catch (const std::exception& e) { zapisDoLogu("... (" + Slepovani::popis(e) + ")"); }
//
// The parts are loaded (unusable ones skipped, each with a "slepení: " log line), then two methods are tried
// in turn, each under a time limit that grows with the recording's length and each followed by a check of the
// written length. The parts are only read. The target is written under a temporary name and moved into place
// when complete; it is deleted before every attempt and after a failed last attempt.
// No shared state: joins of different videos with different targets may run at the same time; any thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/media/InfoMedia.h"

namespace tyrka {

class Slepovani final {
 public:
  Slepovani() = delete;

  // One line of text without a line feed (the program log, or a self-test's own sink).
  using Log = std::function<void(const std::string& radek)>;

  // One usable part: its first video stream, its audio streams in file order (may be none) and its length,
  // the end of the video stream (its start plus its duration) or, when that is unknown, the file's length.
  struct Cast {
    std::filesystem::path soubor;
    media::InfoStopy video;
    std::vector<media::InfoStopy> zvuky;
    double delka_s = 0;
  };

  // The error of joining. what() is the Czech description; domain "ZRMTyrka.Slepovani.Chyba", code = the case.
  // Not final, so that std::throw_with_nested can carry the error that caused it.
  class Chyba : public std::runtime_error {
   public:
    enum class Druh { limit = 0, kontrola = 1, zapis = 2, nic = 3 };
    static constexpr const char* domena = "ZRMTyrka.Slepovani.Chyba";

    static Chyba limit(std::int64_t sekund);                   // "nedoběhlo do <s> s"
    static Chyba kontrola(double namereno_s, double ocekavano_s);  // "výsledek má <a> s místo <b> s"
    static Chyba zapis(const std::string& text);                // the text itself
    static Chyba nic();                                         // "žádná část nemá video"

    Druh druh() const { return druh_; }
    int kod() const { return static_cast<int>(druh_); }

   private:
    Chyba(Druh druh, const std::string& text) : std::runtime_error(text), druh_(druh) {}
    Druh druh_;
  };

  // A joining method: writes one movie at the target from the parts; throws when it cannot; stops soon
  // (throwing) once the token asks it to.
  using Metoda = std::function<void(const std::vector<Cast>& casti, const std::filesystem::path& cil,
                                    std::stop_token zastavit)>;
  struct PojmenovanaMetoda {
    std::string nazev;  // as the log names it
    Metoda metoda;
  };

  // The methods in the order they are tried: "kompozice", then "přepis kousků".
  static std::vector<PojmenovanaMetoda> vychoziMetody();

  struct Volby {
    std::vector<PojmenovanaMetoda> metody = vychoziMetody();
    // How long one second of the time limit really lasts (tests shorten it; the texts keep whole seconds).
    std::chrono::nanoseconds sekundaLimitu = std::chrono::seconds(1);
  };

  // Joins the parts (in recording order) into a movie at `cil`, which must be none of them. Returns the
  // joined movie's length in seconds as read back from the target. `slepene`, when given, receives the parts
  // that went into the movie (the usable ones, in order); a part the loading skipped is not in it.
  // Throws Chyba::nic when no part is usable, the loading error when a large part cannot be read, else the
  // error of the last attempt. Blocking; any thread.
  static double slep(const std::vector<std::filesystem::path>& casti, const std::filesystem::path& cil,
                     const Log& log, std::vector<std::filesystem::path>* slepene = nullptr);
  static double slep(const std::vector<std::filesystem::path>& casti, const std::filesystem::path& cil,
                     const Log& log, const Volby& volby, std::vector<std::filesystem::path>* slepene = nullptr);

  // The usable parts, in the given order. Throws only when a part of at least 8,000,000 bytes cannot be read.
  // Blocking; any thread.
  static std::vector<Cast> nacti(const std::vector<std::filesystem::path>& casti, const Log& log);

  // One line for any error: its domain, its code and its description, then " / " and the domain and code of
  // the error nested inside it, when there is one. No side effects; any thread.
  static std::string popis(const std::exception& chyba);
  static std::string popis(const std::exception_ptr& chyba);

  // The joining methods. The composition places every part's streams one after another on one timeline and
  // needs them all encoded alike; the piece rewrite reads every part's samples and writes them, moved by the
  // part's offset, into one new movie, also when a part's picture was encoded with other parameters. Both copy
  // the compressed samples as stored (nothing is re-encoded). Blocking; any thread.
  static void exportKompozice(const std::vector<Cast>& casti, const std::filesystem::path& cil,
                              std::stop_token zastavit = {});
  static void prepisKousku(const std::vector<Cast>& casti, const std::filesystem::path& cil,
                           std::stop_token zastavit = {});

  // The rules, as plain functions.
  // A part's length from what its file holds; nothing when it cannot be told.
  static std::optional<double> delkaCasti(const media::InfoSouboru& info);
  // A part counts when its length is known and longer than half a second.
  static bool jePouzitelna(std::optional<double> delka_s);
  // The time allowed to one method: a quarter of the total, at least 120 s, in whole seconds.
  static std::int64_t limit_s(double celkem_s);
  // Whether a written length d matches the expected total within max(1 %, 3 s); a non-finite d never does.
  static bool sediDelka(double d_s, double celkem_s);
};

}  // namespace tyrka
