#include "base/OrgNahravky.h"

#include "base/AktivniOrg.h"
#include "base/Koren.h"
#include "platform/net/Http.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Utf8.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace tyrka {

namespace {

std::string orizni(const std::string& text) {
  const char* bile = " \t\n\r\v\f";
  const auto od = text.find_first_not_of(bile);
  if (od == std::string::npos) return {};
  const auto po = text.find_last_not_of(bile);
  return text.substr(od, po - od + 1);
}

}  // namespace

std::filesystem::path OrgNahravky::soubor(const std::filesystem::path& nahravka) {
  std::error_code ec;
  if (std::filesystem::is_directory(nahravka, ec)) return nahravka / "org.txt";
  auto cesta = nahravka;
  cesta += ".org";
  return cesta;
}

void OrgNahravky::zapamatuj(const std::filesystem::path& nahravka, const std::optional<std::string>& org) {
  try {
    sys::zapisAtomicky(soubor(nahravka), org.value_or(std::string{}));
  } catch (const std::exception&) {
    // Without a side file the recording's requests act for whatever organisation is active then.
  }
}

std::optional<std::string> OrgNahravky::org(const std::filesystem::path& nahravka) {
  std::string obsah;
  try {
    std::ifstream vstup(soubor(nahravka), std::ios::binary);
    if (!vstup) return std::nullopt;
    obsah.assign(std::istreambuf_iterator<char>(vstup), std::istreambuf_iterator<char>());
    if (vstup.bad()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // a folder in its place, a read error
  }
  if (!sys::jePlatneUtf8(obsah)) return std::nullopt;
  return orizni(obsah);
}

std::optional<std::string> OrgNahravky::video(std::string_view id) {
  const auto videa = koren() / "videa";
  for (const char* pripona : {".mov", ".mp4"}) {
    if (auto o = org(videa / (std::string(id) + pripona))) return o;
  }
  const auto cast = id.find(".cast");
  if (cast != std::string_view::npos) return video(id.substr(0, cast));
  return std::nullopt;
}

void OrgNahravky::pridej(net::Pozadavek& pozadavek, const std::optional<std::string>& org) {
  std::optional<std::string> hodnota = org ? org : AktivniOrg::id();
  if (!hodnota || hodnota->empty() || !AktivniOrg::jePlatneId(*hodnota)) return;
  pozadavek.nastavHlavicku("x-uxo-org", *hodnota);
}

std::optional<std::string> OrgNahravky::zOdpovedi(std::string_view telo) {
  const auto json = nlohmann::json::parse(telo, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto o = json.find("org");
  if (o == json.end() || !o->is_object()) return std::nullopt;
  const auto id = o->find("id");
  if (id == o->end() || !id->is_string()) return std::nullopt;
  auto text = id->get<std::string>();
  if (!AktivniOrg::jePlatneId(text)) return std::nullopt;
  return text;
}

}  // namespace tyrka
