#include "update/Uklid.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>
#include <exception>
#include <system_error>
#include <utility>

#include "base/Cas.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/Log.h"
#include "platform/sys/MistoNaDisku.h"
#include "platform/sys/OtevrenaSlozka.h"
#include "platform/sys/SdilenyJson.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using sys::OtevrenaSlozka;
using Druh = OtevrenaSlozka::Polozka::Druh;

// A "metadata.json" larger than this is no metadata of ours.
constexpr std::size_t kNejvetsiMetadata = 4 << 20;

// The root with its links resolved, as the deletions are measured against; nothing for an empty root or "/".
std::optional<fs::path> rozresenyKoren(const fs::path& koren) {
  if (koren.empty()) return std::nullopt;
  std::error_code ec;
  fs::path k = fs::weakly_canonical(koren, ec);
  if (ec) return std::nullopt;
  k = k.lexically_normal();
  if (!k.has_filename() && k != k.root_path()) k = k.parent_path();  // "…/koren/" → "…/koren"
  if (k.empty() || k == k.root_path()) return std::nullopt;
  return k;
}

std::optional<OtevrenaSlozka> otevriPodslozku(const OtevrenaSlozka& slozka, std::string_view nazev) {
  try {
    return slozka.podslozka(nazev);
  } catch (const std::exception&) {
    return std::nullopt;  // missing, a link, unreadable: counts as empty
  }
}

std::vector<std::string> nazvyPolozek(const OtevrenaSlozka& slozka) {
  try {
    return slozka.nazvy();
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("úklid: ") + e.what());
    return {};
  }
}

// The meeting's "metadata.json" as a non-empty object, read inside its opened folder.
std::optional<nlohmann::json> metadataSchuzky(const OtevrenaSlozka& schuzka) {
  const auto text = schuzka.precti("metadata.json", kNejvetsiMetadata);
  if (!text) return std::nullopt;
  auto meta = nlohmann::json::parse(*text, nullptr, false);
  if (meta.is_discarded() || !meta.is_object() || meta.empty()) return std::nullopt;
  return meta;
}

// Whether the meeting's metadata lets its media go: not private, on the service, dated before the threshold
// ("created_at", else the folder's name). A date that cannot be placed (year 2999) or lies ahead of now keeps it.
bool schuzkaSmiPryc(const nlohmann::json& meta, const std::string& nazevSlozky,
                    std::chrono::system_clock::time_point hranice, std::chrono::system_clock::time_point ted) {
  if (const auto s = meta.find("soukroma"); s != meta.end() && s->is_boolean() && s->get<bool>()) return false;
  const auto server = meta.find("server");
  if (server == meta.end() || !server->is_string() || server->get<std::string>() != "odeslano") return false;
  std::optional<std::chrono::system_clock::time_point> datum;
  if (const auto c = meta.find("created_at"); c != meta.end() && c->is_string()) {
    if (isoMimoRozsah(c->get<std::string>())) return false;
    datum = casZIso(c->get<std::string>());
  }
  if (!datum) datum = casZNazvu(nazevSlozky);
  return datum && *datum <= ted && *datum < hranice;
}

// A video name the cleanup may look at further, with the date it carries.
std::optional<std::chrono::system_clock::time_point> datumVidea(const std::string& nazev) {
  const fs::path p(nazev);
  if (p.extension() != ".mov" || nazev.starts_with('.') || nazev.find(".cast") != std::string::npos)
    return std::nullopt;
  return casZNazvu(p.stem().string());
}

// A decimal Content-Length above 0.
bool delkaNenulova(const std::optional<std::string>& delka) {
  if (!delka) return false;
  const auto od = delka->find_first_not_of(" \t");
  const auto po = delka->find_last_not_of(" \t");
  if (od == std::string::npos) return false;
  std::uint64_t n = 0;
  const char* a = delka->data() + od;
  const char* b = delka->data() + po + 1;
  const auto [konec, chyba] = std::from_chars(a, b, n);
  return chyba == std::errc() && konec == b && n > 0;
}

bool jeWebovaStranka(const std::optional<std::string>& typ) {
  if (!typ) return false;
  std::string t;
  for (char c : *typ) t += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const auto od = t.find_first_not_of(" \t");
  return od != std::string::npos && t.compare(od, 9, "text/html") == 0;
}

}  // namespace

Uklid::Vysledek Uklid::proved() const {
  Vysledek vysledek;
  vysledek.hraniceDni = kHraniceDni;
  logSelhal_ = false;
  const auto korenCesta = rozresenyKoren(koren);
  if (!korenCesta) return vysledek;
  std::optional<OtevrenaSlozka> korenova;
  try {
    korenova.emplace(OtevrenaSlozka::otevri(*korenCesta));
  } catch (const std::exception&) {
    return vysledek;  // no recordings root yet: nothing to clean
  }
  const auto hranice = ted - kHranice;
  const std::string znacka = casIso(ted);
  const auto pouziva = [this](const Cesta& nahravka) { return vPouziti && vPouziti(nahravka); };

  if (const auto schuzky = otevriPodslozku(*korenova, "schuzky")) {
    for (const std::string& nazev : nazvyPolozek(*schuzky)) {
      if (zastaveni.stop_requested()) return vysledek;
      const auto info = schuzky->info(nazev);
      if (!info || info->druh != Druh::slozka) continue;  // a file, or a link to a folder elsewhere
      const auto schuzka = otevriPodslozku(*schuzky, nazev);
      if (!schuzka) continue;
      const auto meta = metadataSchuzky(*schuzka);
      if (!meta || !schuzkaSmiPryc(*meta, nazev, hranice, ted)) continue;
      const Cesta slozka = koren / "schuzky" / nazev;
      if (pouziva(slozka)) continue;
      bool smazano = false;
      for (const std::string_view zvuk : zvukySchuzky) {
        if (auto s = smaz(*schuzka, slozka / zvuk, *korenova)) {
          vysledek.smazane.push_back(std::move(*s));
          smazano = true;
        }
      }
      // The mark only while the path still leads to the folder that was cleaned; it sets its two keys over
      // whatever another writer has put there meanwhile.
      if (smazano && !nanecisto && schuzka->jeNaCeste(slozka)) {
        sys::SdilenyJson::doplnExistujici(slozka / "metadata.json",
                                          {{"zvuk_uklizen", znacka}, {"zvuk_uklizen_po_dnech", kHraniceDni}});
      }
    }
  }

  if (const auto videa = otevriPodslozku(*korenova, "videa")) {
    for (const std::string& nazev : nazvyPolozek(*videa)) {
      if (zastaveni.stop_requested()) return vysledek;
      const auto datum = datumVidea(nazev);
      if (!datum || *datum > ted || !(*datum < hranice)) continue;
      const auto info = videa->info(nazev);
      if (!info || info->druh != Druh::soubor) continue;
      const Cesta film = koren / "videa" / nazev;
      const auto link = odkaz ? odkaz(film) : std::nullopt;
      if (!link || !link->starts_with("https://")) continue;
      if (pouziva(film)) continue;
      const bool naServeru = videoNaServeru ? videoNaServeru(*link) : overVideo(*link, zastaveni);
      if (!naServeru || zastaveni.stop_requested()) continue;
      if (auto s = smaz(*videa, film, *korenova)) {
        vysledek.smazane.push_back(std::move(*s));
        Cesta zvuk = film;
        zvuk += ".zvuk.m4a";
        if (auto z = smaz(*videa, zvuk, *korenova)) vysledek.smazane.push_back(std::move(*z));
      }
    }
  }
  return vysledek;
}

std::optional<Uklid::Smazany> Uklid::smaz(const OtevrenaSlozka& slozka, const Cesta& soubor,
                                          const OtevrenaSlozka& korenovaSlozka) const {
  if (!uvnitrKorene(soubor)) return std::nullopt;
  const std::string nazev = soubor.filename().string();
  const auto info = slozka.info(nazev);
  if (!info || info->druh != Druh::soubor) return std::nullopt;  // missing, a folder or a link: never touched
  const std::int64_t velikost = info->naDisku > 0 ? info->naDisku : std::max<std::int64_t>(info->velikost, 0);
  if (nanecisto) return Smazany{soubor, velikost};
  try {
    slozka.smaz(nazev);
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("úklid: ") + e.what());
    return std::nullopt;
  }
  zaloguj(korenovaSlozka, soubor, velikost);
  return Smazany{soubor, velikost};
}

void Uklid::zaloguj(const OtevrenaSlozka& korenovaSlozka, const Cesta& soubor, std::int64_t velikost) const {
  try {
    korenovaSlozka.pripoj(".uklid.log", radekLogu(std::chrono::system_clock::now(), soubor, velikost));
  } catch (const std::exception& e) {
    if (!logSelhal_) zapisDoLogu(std::string("úklid: ") + e.what());
    logSelhal_ = true;
  }
}

bool Uklid::uvnitrKorene(const Cesta& soubor) const {
  const auto korenCesta = rozresenyKoren(koren);
  if (!korenCesta) return false;
  const std::string nazev = soubor.filename().string();
  if (nazev.empty() || nazev.find("..") != std::string::npos) return false;
  std::error_code ec;
  const Cesta rodic = fs::canonical(soubor.parent_path(), ec);
  if (ec) return false;
  const std::string kandidat = (rodic / nazev).string();
  return kandidat.starts_with(korenCesta->string() + "/");
}

bool Uklid::overVideo(const std::string& odkaz, std::stop_token zastaveni) {
  return overVideo(odkaz, LimityOvereni{}, std::move(zastaveni));
}

bool Uklid::overVideo(const std::string& odkaz, LimityOvereni limity, std::stop_token zastaveni) {
  try {
    net::Pozadavek p = pozadavekTyrky(odkaz + ".mp4", limity.pozadavek_s);
    p.metoda = net::Metoda::head;
    p.celkovyLimit_s = limity.celkem_s;
    p.sledujPresmerovani = true;
    const net::Odpoved o = net::proved(p, zastaveni);
    // A length the server does not state, or a web page (a fallback page, a portal), proves nothing.
    return o.stav == 200 && delkaNenulova(o.hlavicka("Content-Length")) && !jeWebovaStranka(o.hlavicka("Content-Type"));
  } catch (const std::exception&) {
    return false;  // no answer, an address that is none, stopped
  }
}

std::optional<std::int64_t> Uklid::volneMisto(const Cesta& misto) { return sys::volneMisto(misto); }

std::string Uklid::lidsky(std::int64_t bajty) {
  const bool gb = bajty >= 1'000'000'000;
  const double hodnota = static_cast<double>(bajty) / (gb ? 1e9 : 1e6);
  char text[64];
  // to_chars never looks at the locale: the decimal point stays a point.
  const auto [konec, chyba] = std::to_chars(text, text + sizeof text, hodnota, std::chars_format::fixed, gb ? 1 : 0);
  if (chyba != std::errc()) return gb ? "? GB" : "? MB";
  return std::string(text, konec) + (gb ? " GB" : " MB");
}

std::string Uklid::radekLogu(std::chrono::system_clock::time_point kdy, const Cesta& soubor, std::int64_t velikost) {
  const std::time_t t = std::chrono::system_clock::to_time_t(kdy);
  std::tm tm{};
  localtime_r(&t, &tm);
  char cas[32];
  std::strftime(cas, sizeof cas, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(cas) + "\tsmazáno\t" + soubor.string() + "\t" + std::to_string(velikost) + " B (" +
         lidsky(velikost) + ")\n";
}

}  // namespace tyrka
