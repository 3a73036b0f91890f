#pragma once
// The settings keys of the shell and the recorder, read and written through typed accessors with their
// defaults in this one place. A key that is absent or holds a value of another type reads as its
// default. All accessors work on the shared settings store and may be called from any thread; setters
// block briefly on the store's file.

#include "base/Hrana.h"

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

// Settings keys: camel-case Czech words without a prefix; the notice switches "oznameni." + kind.
namespace klic {
inline constexpr std::string_view klavesa = "klavesa";                      // string, DiktovaciKlavesa
inline constexpr std::string_view prepisDiktovani = "prepisDiktovani";      // string, PrepisDiktovani
inline constexpr std::string_view cisteniZvuku = "cisteniZvuku";            // Boolean, on
inline constexpr std::string_view samoZastavitPoHovoru = "samoZastavitPoHovoru";  // Boolean, on
inline constexpr std::string_view automatickyUklid = "automatickyUklid";    // Boolean, on
inline constexpr std::string_view shrnutiPresClaude = "shrnutiPresClaude";  // Boolean, off
inline constexpr std::string_view ucetEmail = "ucetEmail";                  // string, none
inline constexpr std::string_view predponaOznameni = "oznameni.";           // + kind: Boolean, on
inline constexpr std::string_view hovoryUrl = "hovoryUrl";                  // string, none
inline constexpr std::string_view novaCestaSchuzek = "novaCestaSchuzek";    // Boolean, off
inline constexpr std::string_view cisteniZiveSchuzek = "cisteniZiveSchuzek";  // Boolean, off
inline constexpr std::string_view jedenZaznamKnihovny = "jedenZaznamKnihovny";  // Boolean, off
inline constexpr std::string_view kameraVidea = "kameraVidea";              // Boolean, off
inline constexpr std::string_view obrazovkaVidea = "obrazovkaVidea";        // string, main display
inline constexpr std::string_view posledniDiktaty = "posledniDiktaty";      // array of strings, empty
inline constexpr std::string_view posledniUklid = "posledniUklid";          // date, long ago
inline constexpr std::string_view hrana = "hrana";                          // string, Hrana, vlevo
inline constexpr std::string_view kodNabidnut = "kodNabidnut";              // Boolean, off
inline constexpr std::string_view pruvodcePokracovat = "pruvodcePokracovat";  // integer, none
inline constexpr std::string_view soukromeNahravani = "soukromeNahravani";  // Boolean, removed at launch
inline constexpr std::string_view ramecOkna = "NSWindow Frame ZRMTyrka";    // string, no saved frame
inline constexpr std::string_view ramecKnihovny = "ZRMKnihovna";            // string, no saved frame
inline constexpr std::string_view puvodniKnihovna = "puvodniKnihovna";      // Boolean, off
inline constexpr std::string_view pruvodceUkazan = "pruvodceUkazan";        // Boolean, off
}  // namespace klic

// The notice posted (on the main thread) whenever recording-only mode may have changed (the calls page address
// stored or removed); the main window and its library listen to it.
inline constexpr std::string_view zmenaJenNahravani = "cz.zubrovnik.tyrka.jenNahravani";
// The notice posted when the user chose between the native and the web library ("puvodniKnihovna").
inline constexpr std::string_view zmenaPuvodniKnihovny = "cz.zubrovnik.tyrka.puvodniKnihovna";

// Reads a Boolean switch that is on until the user turns it off: the stored Boolean, else true.
bool zapnutoVychozi(std::string_view klic);

// ---- Dictation key ----------------------------------------------------------------------------------

enum class DiktovaciKlavesa { levyOption, fn, vypnuto };
inline constexpr std::array<DiktovaciKlavesa, 3> vsechnyDiktovaciKlavesy{
    DiktovaciKlavesa::levyOption, DiktovaciKlavesa::fn, DiktovaciKlavesa::vypnuto};

std::string_view surovaHodnota(DiktovaciKlavesa k);               // "levyOption", "fn", "vypnuto"
std::optional<DiktovaciKlavesa> diktovaciKlavesaZ(std::string_view text);
std::uint16_t keyCode(DiktovaciKlavesa k);                         // 58, 63, 0xFFFF (no key)

// "klavesa": any other text or type reads as levyOption.
DiktovaciKlavesa diktovaciKlavesa();
void nastavDiktovaciKlavesu(DiktovaciKlavesa k);

// ---- Dictation transcription mode --------------------------------------------------------------------

enum class PrepisDiktovani { pocitac, server, automaticky };
inline constexpr std::array<PrepisDiktovani, 3> vsechnyPrepisyDiktovani{
    PrepisDiktovani::pocitac, PrepisDiktovani::server, PrepisDiktovani::automaticky};

std::string_view surovaHodnota(PrepisDiktovani p);                // "pocitac", "server", "automaticky"
std::optional<PrepisDiktovani> prepisDiktovaniZ(std::string_view text);

// "prepisDiktovani": any other text or type reads as automaticky.
PrepisDiktovani prepisDiktovani();
void nastavPrepisDiktovani(PrepisDiktovani p);

// ---- Switches on by default ------------------------------------------------------------------------------

bool cisteniZvuku();
void nastavCisteniZvuku(bool zapnuto);
bool samoZastavitPoHovoru();
void nastavSamoZastavitPoHovoru(bool zapnuto);
bool automatickyUklid();
void nastavAutomatickyUklid(bool zapnuto);

// ---- Notice kinds, each with its own switch "oznameni." + raw value (on by default) -------------------

class Oznameni final {
 public:
  enum Druh { zacalaSchuzka, konecHovoru, ulozeno, zvuk, video, spojeni };

  constexpr Oznameni(Druh druh) : druh_(druh) {}  // NOLINT: a kind converts implicitly
  constexpr Druh druh() const { return druh_; }
  auto operator<=>(const Oznameni&) const = default;

  // The raw value equals the case name.
  std::string_view surovaHodnota() const;
  static std::optional<Oznameni> z(std::string_view text);
  // "oznameni." + raw value.
  std::string klic() const;

  // Whether notices of this kind are shown (zapnutoVychozi of the key) / store the switch.
  bool zapnuto() const;
  void nastavZapnuto(bool zapnuto) const;

  // The kind under which a failed-link message is shown; nothing for messages that are always shown
  // (the service does not know the user).
  static std::optional<Oznameni> proChybu(std::string_view text);

 private:
  Druh druh_;
};

inline constexpr std::array<Oznameni, 6> vsechnaOznameni{Oznameni::zacalaSchuzka, Oznameni::konecHovoru,
                                                         Oznameni::ulozeno,       Oznameni::zvuk,
                                                         Oznameni::video,         Oznameni::spojeni};

// ---- The remaining keys --------------------------------------------------------------------------------

bool shrnutiPresClaude();                           // off
std::optional<std::string> ucetEmail();             // none
void nastavUcetEmail(const std::optional<std::string>& email);  // none removes
std::optional<std::string> ulozenaAdresaHovoru();   // "hovoryUrl" as stored; JenNahravani judges it
bool novaCestaSchuzek();                            // off
bool cisteniZiveSchuzek();                          // off
bool jedenZaznamKnihovny();                         // off
bool kameraVidea();                                 // off
void nastavKameraVidea(bool zapnuto);
std::optional<std::string> obrazovkaVidea();        // none = the main display
void nastavObrazovkaVidea(const std::optional<std::string>& id);
std::vector<std::string> posledniDiktaty();         // empty (also when an entry is not a string)
void nastavPosledniDiktaty(const std::vector<std::string>& texty);
// Long ago (the start of 1970) when never run.
std::chrono::system_clock::time_point posledniUklid();
void nastavPosledniUklid(std::chrono::system_clock::time_point kdy);
Hrana hrana();                                      // vlevo
void nastavHranu(Hrana h);
bool kodNabidnut();                                 // off
void nastavKodNabidnut(bool nabidnut);
std::optional<std::int64_t> pruvodcePokracovat();   // nothing to resume
void nastavPruvodcePokracovat(const std::optional<std::int64_t>& krok);
std::optional<std::string> ramecOkna();             // no saved frame
void nastavRamecOkna(const std::optional<std::string>& ramec);
// The main window's saved geometry (Qt's own form, Base64); nothing when none was saved.
std::optional<std::string> ramecKnihovny();
void nastavRamecKnihovny(const std::string& ramec);
bool puvodniKnihovna();                             // off: the web library is preferred
// Stores the choice, then posts zmenaPuvodniKnihovny (main thread).
void nastavPuvodniKnihovnu(bool puvodni);
bool pruvodceUkazan();                              // off: the onboarding was never shown
// The launch removes "soukromeNahravani" every time.
void odstranSoukromeNahravani();

}  // namespace tyrka
