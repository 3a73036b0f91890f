#pragma once
// What the self-update refused, remembered across runs of the bar and of the watcher in one small file,
// "~/.config/zrm-tyrka/aktualizace-odmitnuta" (one line: build, time in seconds since 1970, reason). It
// makes a refusal logged once: the same build refused for the same reason within 24 h is not logged
// again. And it makes a build that failed to install wait: after a failed swap or a build that did not
// start, that build is not downloaded again for 24 h.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tyrka {

// Reasons (the text after "aktualizace odmítnuta: ").
namespace duvodOdmitnuti {
inline constexpr std::string_view chybiPodpis = "chybí podpis";
inline constexpr std::string_view podpisNesedi = "podpis nesedí";
inline constexpr std::string_view stazeniSeNepovedlo = "stažení se nepovedlo";
inline constexpr std::string_view neniAplikace = "v archivu není aplikace";
inline constexpr std::string_view nespustilaSe = "nová verze se nespustila";
inline constexpr std::string_view vymenaSeNepovedla = "výměna se nepovedla";
inline constexpr std::string_view chybiKlic = "sestavení nemá klíč aktualizací";
inline constexpr std::string_view nelzeZapisovat = "do složky aplikace nejde zapisovat";
inline constexpr std::string_view prilisVelka = "aktualizace je větší než povolený limit";
inline constexpr std::string_view maloMista = "na disku aplikace je málo místa";
}  // namespace duvodOdmitnuti

class OdmitnutiAktualizace final {
 public:
  using Cas = std::chrono::system_clock::time_point;

  // The file in the home folder (read anew from HOME on each call).
  static std::filesystem::path vychoziSoubor();
  explicit OdmitnutiAktualizace(std::filesystem::path soubor = vychoziSoubor());

  // Records the refusal and logs "aktualizace odmítnuta: <duvod>" (program log) unless this build was refused
  // for this reason less than 24 h before `ted`. Returns whether it logged, so the watcher prints the line
  // too. Any thread; blocks on disk I/O.
  bool zaznamenej(std::int64_t verze, std::string_view duvod, Cas ted);

  // True while `verze` waits: it failed to start or to be swapped in less than 24 h before `ted`.
  bool ceka(std::int64_t verze, Cas ted) const;

 private:
  std::filesystem::path soubor_;
};

}  // namespace tyrka

namespace tyrka {

// A program started again by the swap helper after the new build did not start finds the build in
// "ZRM_AKTUALIZACE_NESPUSTILA": this records it (logged once, that build waits 24 h) and removes the
// variable, so nothing this process starts inherits it. Call first in main(), before any thread starts.
void prevezmiNezdarAktualizace();

}  // namespace tyrka
