/*
 * Decides between a dark and a light look, and makes the QApplication for drawing pictures.
 * plochaChceTmavy asks its sources in a fixed order and stops at the first that answers; podleGtk
 * returns an optional so that "no answer" stays distinct from a clear "light". Nothing is cached,
 * so a later call sees changed variables and settings files.
 */
#include "platform/ui/VzhledPlochy.h"

#include <QApplication>
#include <QPalette>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <string_view>

namespace tyrka::ui {

namespace {

std::string prostredi(const char* nazev) {
  const char* h = std::getenv(nazev);
  return h ? h : "";
}

bool konciNa(std::string_view text, std::string_view konec) {
  return text.size() >= konec.size() && text.substr(text.size() - konec.size()) == konec;
}

std::string oriznuty(std::string s) {
  const auto z = s.find_first_not_of(" \t\r");
  const auto k = s.find_last_not_of(" \t\r");
  return z == std::string::npos ? std::string() : s.substr(z, k - z + 1);
}

// gtk-3.0/settings.ini (then gtk-4.0): nothing when the file says nothing about darkness.
std::optional<bool> podleGtk() {
  std::filesystem::path konfigurace = prostredi("XDG_CONFIG_HOME");
  if (konfigurace.empty()) {
    const std::string domov = prostredi("HOME");
    if (domov.empty()) return std::nullopt;
    konfigurace = std::filesystem::path(domov) / ".config";
  }
  for (const char* verze : {"gtk-3.0", "gtk-4.0"}) {
    std::ifstream soubor(konfigurace / verze / "settings.ini");
    std::string radek;
    std::optional<bool> vysledek;
    while (std::getline(soubor, radek)) {
      const auto rovna = radek.find('=');
      if (rovna == std::string::npos) continue;
      const std::string klic = oriznuty(radek.substr(0, rovna));
      const std::string hodnota = oriznuty(radek.substr(rovna + 1));
      if (klic == "gtk-application-prefer-dark-theme") vysledek = hodnota == "1" || hodnota == "true";
      // A theme name fills in just when nothing was decided yet, and the explicit key overwrites
      // it in either order: Adwaita-dark with gtk-application-prefer-dark-theme=0 gives light.
      if (klic == "gtk-theme-name" && konciNa(hodnota, "-dark") && !vysledek) vysledek = true;
    }
    // An explicit false ends the search too, so gtk-4.0 is read only when gtk-3.0 gave no answer.
    if (vysledek) return vysledek;
  }
  return std::nullopt;
}

}  // namespace

bool plochaChceTmavy() {
  const std::string vlastni = prostredi("ZRM_VZHLED");
  if (vlastni == "tmavy") return true;
  if (vlastni == "svetly") return false;
  if (konciNa(prostredi("GTK_THEME"), ":dark")) return true;
  if (auto gtk = podleGtk()) return *gtk;
  if (qApp) return QApplication::palette().color(QPalette::Window).lightness() < 128;
  return false;
}

std::unique_ptr<QApplication> aplikaceProObrazky(int& argc, char** argv) {
  if (QApplication::instance()) return nullptr;
  // Qt picks its platform while the application is constructed, so the variable must be set before
  // that; a platform already chosen there is kept.
  if (prostredi("DISPLAY").empty() && prostredi("WAYLAND_DISPLAY").empty() && prostredi("QT_QPA_PLATFORM").empty())
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace tyrka::ui
