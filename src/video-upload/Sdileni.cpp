#include "video-upload/Sdileni.h"

#include "platform/net/Http.h"

#include <fstream>
#include <iterator>

namespace tyrka {

namespace {

std::string popisChyby(Sdileni::Chyba::Druh druh, int stav, const std::string& zprava) {
  using Druh = Sdileni::Chyba::Druh;
  switch (druh) {
    case Druh::prevod:
      return "Video se nepodařilo převést (" + zprava + ").";
    case Druh::server:
      if (stav == 413) return "Video je moc velké (max. 3 GB).";
      if (stav == 401) return "Server tě nezná. Přihlas se znovu (menu týrky).";
      if (!zprava.empty()) return "Server odmítl video (" + std::to_string(stav) + ": " + zprava + ").";
      return "Server odmítl video (" + std::to_string(stav) + ").";
    case Druh::odpoved:
      return "Server nevrátil odkaz. Zkus to znovu.";
  }
  return {};
}

bool jePlatneUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t delka = 0;
    if (c < 0x80) delka = 1;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) delka = 2;
    else if ((c & 0xF0) == 0xE0) delka = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) delka = 4;
    else return false;
    if (i + delka > text.size()) return false;
    for (std::size_t k = 1; k < delka; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += delka;
  }
  return true;
}

}  // namespace

Sdileni::Chyba::Chyba(Druh druh, int stav, std::string zprava)
    : std::runtime_error(popisChyby(druh, stav, zprava)), druh_(druh), stav_(stav), zprava_(std::move(zprava)) {}

Sdileni::Chyba Sdileni::Chyba::prevod(std::string duvod) { return Chyba(Druh::prevod, 0, std::move(duvod)); }
Sdileni::Chyba Sdileni::Chyba::server(int stav, std::string zprava) {
  return Chyba(Druh::server, stav, std::move(zprava));
}
Sdileni::Chyba Sdileni::Chyba::odpoved() { return Chyba(Druh::odpoved, 0, {}); }

std::string Sdileni::lidsky(const std::exception& chyba) {
  if (const auto* sit = dynamic_cast<const net::ChybaSite*>(&chyba)) {
    using net::ChybaPrenosu;
    switch (sit->druh()) {
      case ChybaPrenosu::spojeniPreruseno:
        return "Nejde internet. Zkontroluj připojení a zkus to znovu.";
      case ChybaPrenosu::casovyLimit:
        return "Nahrávání trvalo moc dlouho (pomalý internet). Zkus to znovu.";
      case ChybaPrenosu::nenalezenServer:
      case ChybaPrenosu::spojeniOdmitnuto:
        return "Server Uxo teď nejde zastihnout. Zkus to za chvíli.";
      default:
        return std::string("Nahrávání se nepovedlo (") + sit->what() + ").";
    }
  }
  return chyba.what();
}

std::string Sdileni::lidsky(const std::exception_ptr& chyba) {
  try {
    if (chyba) std::rethrow_exception(chyba);
  } catch (const std::exception& e) {
    return lidsky(e);
  } catch (...) {
  }
  return "Nahrávání se nepovedlo.";
}

std::filesystem::path Sdileni::souborOdkazu(const std::filesystem::path& video) {
  auto cesta = video;
  cesta += ".odkaz";
  return cesta;
}

std::optional<std::string> Sdileni::odkaz(const std::filesystem::path& video) {
  std::string obsah;
  try {
    std::ifstream vstup(souborOdkazu(video), std::ios::binary);
    if (!vstup) return std::nullopt;
    obsah.assign(std::istreambuf_iterator<char>(vstup), std::istreambuf_iterator<char>());
    if (vstup.bad()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // a folder in its place, a read error
  }
  if (!jePlatneUtf8(obsah)) return std::nullopt;
  const char* bile = " \t\n\r\v\f";
  const auto od = obsah.find_first_not_of(bile);
  if (od == std::string::npos) return std::nullopt;
  return obsah.substr(od, obsah.find_last_not_of(bile) - od + 1);
}

}  // namespace tyrka
