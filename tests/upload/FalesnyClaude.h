#pragma once
// A stand-in for the user's `claude` tool inside a temporary home, and a stand-in login shell.
//
// The tool (a shell script) answers "--version" (counting its runs in "zaznam/verze") and
// "auth status --json" (a banner line, then {"loggedIn": true}); any other run is a summary run: it
// records its arguments (one "[arg]" per line), standard input, environment, working folder and nice
// value under "zaznam/", then behaves as the file "zaznam/rezim" says:
//   ok     prints text around a valid summary object and exits 0 (the default)
//   login  prints "Please run /LOGIN first" on standard error and exits 1
//   chyba  prints "something broke" on standard error and exits 1
//   spi    ignores SIGTERM, prints a partial line and keeps running
// The login shell answers "command -v claude" with a noise line and the tool's path, and "echo $PATH"
// with "/z/prihlasovaciho/shellu".

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DocasnyDomov.h"

namespace tyrka::test {

inline void zapisSkript(const std::filesystem::path& cesta, const std::string& text) {
  std::filesystem::create_directories(cesta.parent_path());
  std::ofstream(cesta) << text;
  ::chmod(cesta.c_str(), 0755);
}

inline std::string prectiSoubor(const std::filesystem::path& cesta) {
  std::ifstream f(cesta, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> radkySouboru(const std::filesystem::path& cesta) {
  std::vector<std::string> radky;
  std::ifstream f(cesta);
  for (std::string r; std::getline(f, r);) radky.push_back(r);
  return radky;
}

class FalesnyClaude {
 public:
  // The script lives in "<home>/nastroj/claude"; "<home>/.local/bin/claude" is a symbolic link to it.
  explicit FalesnyClaude(const DocasnyDomov& domov) : domov_(domov) {
    zapisSkript(skutecny(), R"SH(#!/bin/sh
Z="$HOME/zaznam"
mkdir -p "$Z"
case "$1" in
  --version)
    n=$(cat "$Z/verze" 2>/dev/null || echo 0)
    echo $((n + 1)) > "$Z/verze"
    echo "2.1.0 (Claude Code)"
    exit 0;;
  auth)
    echo "Přihlašovací stav:"
    echo '{"loggedIn": true, "authMethod": "claude.ai"}'
    exit 0;;
esac
printf '[%s]\n' "$@" > "$Z/argumenty"
cat > "$Z/vstup"
env > "$Z/prostredi"
pwd > "$Z/slozka"
cut -d' ' -f19 /proc/$$/stat > "$Z/nice"
case "$(cat "$Z/rezim" 2>/dev/null)" in
  login) echo "Please run /LOGIN first" >&2; exit 1;;
  chyba) echo "something broke" >&2; exit 1;;
  spi) trap '' TERM; echo "napůl"; while :; do sleep 1; done;;
esac
echo "Here is the summary:"
echo '{"nazev": "Porada o rozpočtu", "shrnuti": "Domluvili jsme rozpočet.", "klicove_body": ["a"], "datum": "2025-03-01"}'
echo "Done."
)SH");
    std::filesystem::create_directories(odkaz().parent_path());
    std::filesystem::create_symlink(skutecny(), odkaz());
    zapisSkript(shell(), R"SH(#!/bin/sh
case "$2" in
  'command -v claude') echo "Vítejte v shellu"; echo "$HOME/.local/bin/claude";;
  'echo $PATH') echo "/z/prihlasovaciho/shellu";;
esac
)SH");
  }

  std::filesystem::path skutecny() const { return domov_ / "nastroj" / "claude"; }
  std::filesystem::path odkaz() const { return domov_ / ".local" / "bin" / "claude"; }
  std::filesystem::path shell() const { return domov_ / "prihlasovaci-shell"; }
  std::filesystem::path zaznam(const std::string& nazev) const { return domov_ / "zaznam" / nazev; }

  void nastavRezim(const std::string& rezim) const {
    std::filesystem::create_directories(domov_ / "zaznam");
    std::ofstream(zaznam("rezim")) << rezim;
  }
  int behuVerze() const {
    const std::string t = prectiSoubor(zaznam("verze"));
    return t.empty() ? 0 : std::stoi(t);
  }

 private:
  const DocasnyDomov& domov_;
};

}  // namespace tyrka::test
