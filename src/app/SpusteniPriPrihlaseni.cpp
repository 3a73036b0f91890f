#include "app/SpusteniPriPrihlaseni.h"

#include <cstdlib>

#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Log.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "update/Balicek.h"

namespace tyrka {

namespace fs = std::filesystem;

fs::path SpusteniPriPrihlaseni::soubor() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path zaklad;
  if (config && *config && fs::path(config).is_absolute()) {
    zaklad = config;
  } else {
    const char* home = std::getenv("HOME");
    zaklad = fs::path(home ? home : "") / ".config";
  }
  return zaklad / "autostart" / "zrm-tyrka.desktop";
}

std::string SpusteniPriPrihlaseni::obsah(const fs::path& program) {
  // Inside a quoted argument the desktop-entry format escapes ", `, $ and \ with a backslash; a percent
  // sign is doubled because it would start a field code.
  std::string cesta = "\"";
  for (char c : program.string()) {
    if (c == '\\') {
      cesta += "\\\\\\\\";  // both escaping layers: four backslashes
    } else if (c == '"' || c == '`' || c == '$') {
      cesta += "\\\\";
      cesta += c;
    } else if (c == '%') {
      cesta += "%%";
    } else if (c == '\n' || c == '\r') {
      cesta += ' ';
    } else {
      cesta += c;
    }
  }
  cesta += "\"";
  // TryExec is a plain string: only the backslash and line breaks need care there.
  std::string zkus;
  for (char c : program.string()) {
    if (c == '\\') zkus += "\\\\";
    else if (c == '\n' || c == '\r') zkus += ' ';
    else zkus += c;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Uxo Týrka\n"
         "Exec=" + cesta + "\n"
         "TryExec=" + zkus + "\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool SpusteniPriPrihlaseni::zaregistruj(const fs::path& program) {
  auto& nastaveni = sys::UlozisteNastaveni::sdilene();
  const std::string klicText(klic::spusteniPriPrihlaseni);
  if (nastaveni.logicka(klicText).value_or(false)) return false;
  try {
    sys::zapisAtomicky(soubor(), obsah(program), {.vytvorSlozky = true});
  } catch (const std::exception&) {
    return false;  // silent: the next launch tries again
  }
  nastaveni.nastav(klicText, true);
  return true;
}

bool SpusteniPriPrihlaseni::zaregistrujBalicek(const std::optional<fs::path>& balicek) {
  if (!balicek || !jeNainstalovany(*balicek)) return false;
  return zaregistruj(programBalicku(balicek->parent_path() / std::string(nazevAppky)));
}

}  // namespace tyrka
