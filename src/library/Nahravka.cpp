#include "library/Nahravka.h"

#include <system_error>

#include "base/BocniSoubory.h"
#include "base/TextSouboru.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kShrnuti = "## Shrnutí";
constexpr std::string_view kPrepis = "## Přepis";

bool existujeSoubor(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The first line that begins with "# ", without those two characters.
std::optional<std::string> prvniNadpis(const std::string& text) {
  std::size_t od = 0;
  while (od <= text.size()) {
    std::size_t konec = text.find('\n', od);
    if (konec == std::string::npos) konec = text.size();
    std::string_view radek(text.data() + od, konec - od);
    if (!radek.empty() && radek.back() == '\r') radek.remove_suffix(1);
    if (radek.starts_with("# ")) return std::string(radek.substr(2));
    od = konec + 1;
  }
  return std::nullopt;
}

bool jeCislice(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Nahravka::jeZivy() const { return !vaultSoubor && zivyPrepis; }

std::string Nahravka::nadpis() const {
  const fs::path soubor = jeVideo() ? bocniSoubor(id, "nazev") : id / "nazev.txt";
  if (auto nazev = prectiOrezanyText(soubor)) return *nazev;
  if (vaultSoubor) {
    if (const auto text = prectiText(*vaultSoubor)) {
      if (auto n = prvniNadpis(*text)) return *n;
    }
  }
  return jeVideo() ? "Video" : "Schůzka";
}

std::string Nahravka::bezDataNaKonci(const std::string& nadpis) {
  // " (dddd-dd-dd)" at the very end.
  constexpr std::string_view vzor = " (dddd-dd-dd)";
  if (nadpis.size() < vzor.size()) return nadpis;
  const std::size_t od = nadpis.size() - vzor.size();
  for (std::size_t i = 0; i < vzor.size(); ++i) {
    const char c = nadpis[od + i];
    if (vzor[i] == 'd' ? !jeCislice(c) : c != vzor[i]) return nadpis;
  }
  return nadpis.substr(0, od);
}

std::string Nahravka::zobrazenyNadpis() const { return bezDataNaKonci(nadpis()); }

std::string Nahravka::stav() const {
  if (rozpracovana) return "Nahrává se";
  if (jeVideo() && !vaultSoubor && !bezReci && !existujeSoubor(bocniSoubor(id, "hotovo"))) return "";
  if (bezReci) return "Bez řeči";
  if (!vaultSoubor) return "Čeká na přepis";
  return "Přepsáno";
}

std::optional<std::string> Nahravka::textPrepisu() const {
  if (vaultSoubor) return prectiText(*vaultSoubor);
  if (zivyPrepis) return prectiText(*zivyPrepis);
  return std::nullopt;
}

std::optional<std::string> Nahravka::prepisZTextu(const std::string& text) {
  std::size_t od = text.find(kShrnuti);
  if (od == std::string::npos) od = 0;
  const std::size_t nadpis = text.find(kPrepis, od);
  if (nadpis == std::string::npos) return std::nullopt;
  return orizni(std::string_view(text).substr(nadpis + kPrepis.size()));
}

std::optional<std::string> Nahravka::shrnutiZTextu(const std::string& text) {
  const std::size_t nadpis = text.find(kShrnuti);
  if (nadpis == std::string::npos) return std::nullopt;
  const std::size_t od = nadpis + kShrnuti.size();
  std::size_t po = text.find(kPrepis, od);
  if (po == std::string::npos) po = text.size();
  std::string s = orizni(std::string_view(text).substr(od, po - od));
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<std::string> Nahravka::prepis() const {
  const auto text = textPrepisu();
  if (!text) return std::nullopt;
  return prepisZTextu(*text);
}

std::optional<std::string> Nahravka::shrnuti() const {
  const auto text = textPrepisu();
  if (!text) return std::nullopt;
  return shrnutiZTextu(*text);
}

}  // namespace tyrka
