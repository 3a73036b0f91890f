#include "platform/sys/Pocitac.h"

#include "platform/sys/Utf8.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

namespace tyrka::sys {

namespace {

constexpr const char* kInformace = "/etc/machine-info";

// Without control characters and blanks at the ends; nothing when that leaves nothing or the text is not UTF-8.
std::optional<std::string> ocisteny(std::string_view text) {
  if (!jePlatneUtf8(text)) return std::nullopt;
  std::string vysledek;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    vysledek.push_back(c);
  }
  const auto od = vysledek.find_first_not_of(' ');
  if (od == std::string::npos) return std::nullopt;
  const auto po = vysledek.find_last_not_of(' ');
  return vysledek.substr(od, po - od + 1);
}

std::string_view orizniMezery(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One value after "=": quoted pieces and bare pieces may follow each other, as in a shell word.
std::string prectiHodnotu(std::string_view s) {
  s = orizniMezery(s);
  std::string v;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'') {
      const auto konec = s.find('\'', i + 1);
      v.append(s.substr(i + 1, konec == std::string_view::npos ? std::string_view::npos : konec - i - 1));
      i = konec == std::string_view::npos ? s.size() : konec + 1;
    } else if (c == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
          const char dalsi = s[i + 1];
          // Inside double quotes only these are escaped; any other backslash stays.
          if (dalsi == '"' || dalsi == '\\' || dalsi == '`' || dalsi == '$') {
            v.push_back(dalsi);
            i += 2;
            continue;
          }
        }
        v.push_back(s[i++]);
      }
      ++i;  // the closing quote
    } else if (c == '\\' && i + 1 < s.size()) {
      v.push_back(s[i + 1]);
      i += 2;
    } else {
      v.push_back(c);
      ++i;
    }
  }
  return v;
}

}  // namespace

std::optional<std::string> hodnotaZPromennych(std::string_view text, std::string_view klic) {
  std::optional<std::string> vysledek;
  std::size_t zacatek = 0;
  while (zacatek <= text.size()) {
    auto konec = text.find('\n', zacatek);
    if (konec == std::string_view::npos) konec = text.size();
    const auto radek = orizniMezery(text.substr(zacatek, konec - zacatek));
    zacatek = konec + 1;
    if (radek.empty() || radek.front() == '#' || radek.front() == ';') continue;
    const auto rovnitko = radek.find('=');
    if (rovnitko == std::string_view::npos) continue;
    if (orizniMezery(radek.substr(0, rovnitko)) != klic) continue;
    vysledek = prectiHodnotu(radek.substr(rovnitko + 1));
  }
  return vysledek;
}

std::optional<std::string> nazevPocitaceZ(std::optional<std::string_view> informace,
                                          std::optional<std::string_view> hostitel) {
  if (informace) {
    if (const auto pekny = hodnotaZPromennych(*informace, "PRETTY_HOSTNAME"))
      if (auto nazev = ocisteny(*pekny)) return nazev;
  }
  if (hostitel) return ocisteny(*hostitel);
  return std::nullopt;
}

std::optional<std::string> nazevPocitace() {
  std::optional<std::string> informace;
  if (std::ifstream f(kInformace, std::ios::binary); f) {
    std::ostringstream obsah;
    obsah << f.rdbuf();
    if (!f.bad()) informace = std::move(obsah).str();
  }
  std::optional<std::string> hostitel;
  char jmeno[HOST_NAME_MAX + 1] = {};
  if (::gethostname(jmeno, sizeof jmeno - 1) == 0) hostitel = std::string(jmeno);
  return nazevPocitaceZ(informace, hostitel);
}

}  // namespace tyrka::sys
