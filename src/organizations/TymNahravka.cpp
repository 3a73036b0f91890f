/*
 * Turns the service's JSON replies into plain records and derives from them what the views show.
 * The functions that take a reply hand its body to PrisnyJson::precti together with a z function
 * that picks the fields, and return nothing when the reading fails. obsahDetailu then chooses the
 * text, label and tabs for a detail, and SdileniStav::prepnuto works out the next list to send. No
 * state is kept between calls.
 */
#include "organizations/TymNahravka.h"

#include "base/Cas.h"
#include "base/PrisnyJson.h"
#include "base/TextSouboru.h"

#include <algorithm>
#include <cctype>

namespace tyrka {

std::chrono::sys_seconds casTymu(const std::optional<std::string>& text) {
  if (!text) return kDalekaMinulostTymu;
  auto t = casZIso(*text);
  if (!t) {
    // With fractional seconds: ".digits" right after the seconds, then the zone. The fraction is dropped.
    const std::string& s = *text;
    // Date, "T" and time to the second take 19 characters, so a fraction can begin only at index
    // 19.
    const auto tecka = s.size() > 19 && s[19] == '.' ? std::size_t{19} : std::string::npos;
    if (tecka != std::string::npos) {
      std::size_t k = tecka + 1;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      // At least one digit has to follow the dot. "2025-03-03T09:05:00.123Z" is tried again as
      // "2025-03-03T09:05:00Z", while "2025-03-03T09:05:00.Z" stays unreadable.
      if (k > tecka + 1) t = casZIso(s.substr(0, tecka) + s.substr(k));
    }
  }
  if (!t) return kDalekaMinulostTymu;
  // floor goes to the earlier second for times before 1970 too, where a plain cast would round
  // towards zero.
  return std::chrono::floor<std::chrono::seconds>(*t);
}

TymNahravka TymNahravka::z(const PrisnyJson& j) {
  TymNahravka n;
  n.typ = j.text("typ");
  n.kdo = j.text("kdo");
  n.id = j.text("id");
  n.autor = j.text("autor");
  n.nazev = j.text("nazev");
  n.druh = j.text("druh");
  n.zacatek = j.textNepovinny("zacatek");
  n.delka = j.celeNepovinne("delka");
  n.stav = j.textNepovinny("stav");
  n.kratce = j.textNepovinny("kratce");
  n.odkaz = j.textNepovinny("odkaz");
  n.sdilenoSeMnou = j.logickaNepovinna("sdileno_se_mnou");
  n.muzeSdilet = j.logickaNepovinna("muze_sdilet");
  n.sdileno = j.celeNepovinne("sdileno");
  return n;
}

std::optional<std::vector<TymNahravka>> TymNahravka::seznamZOdpovedi(std::string_view telo) {
  return PrisnyJson::precti(telo, [](const PrisnyJson& j) { return j.seznam(TymNahravka::z); });
}

TymDetailData TymDetailData::z(const PrisnyJson& j) {
  // The values follow the member order of TymDetailData. Neighbours share a type, so the compiler
  // would not notice two of them swapped.
  return TymDetailData{j.text("nazev"),          j.text("autor"),
                       j.textNepovinny("shrnuti_md"), j.textNepovinny("prepis"),
                       j.textNepovinny("odkaz"),      j.logickaNepovinna("predbezne"),
                       j.logickaNepovinna("predbezny_prepis")};
}

std::optional<TymDetailData> TymDetailData::zOdpovedi(std::string_view telo) {
  return PrisnyJson::precti(telo, TymDetailData::z);
}

ObsahDetailu obsahDetailu(const TymDetailData& d, int zalozka) {
  const std::string s = d.shrnutiMd ? orizni(*d.shrnutiMd) : std::string();
  const std::string p = d.prepis ? orizni(*d.prepis) : std::string();
  ObsahDetailu o;
  // The tab decides only when both texts have content after trimming. A blank summary with the
  // transcript "Hi" shows the transcript even on tab 0, and a summary without a transcript shows
  // even on tab 1. With neither, telo keeps its default cekaNaPrepis.
  const bool shrnuti = !s.empty() && (p.empty() || zalozka != 1);
  if (shrnuti && d.predbezne.value_or(false)) o.popisek = "Předběžné shrnutí";
  if (!shrnuti && d.predbeznyPrepis.value_or(false)) o.popisek = "Předběžný přepis";
  o.zalozky = !s.empty() && !p.empty();
  if (shrnuti) {
    o.telo = ObsahDetailu::Telo::shrnuti;
    o.text = s;
  } else if (!p.empty()) {
    o.telo = ObsahDetailu::Telo::prepis;
    o.text = p;
  }
  return o;
}

SdileniStav::Clen SdileniStav::Clen::z(const PrisnyJson& j) {
  return Clen{j.text("id"), j.textNepovinny("jmeno"), j.textNepovinny("email"), j.text("role")};
}

std::string SdileniStav::Clen::zobrazeneJmeno() const {
  if (jmeno && !jmeno->empty()) return *jmeno;
  if (email) return *email;
  return id;
}

SdileniStav SdileniStav::z(const PrisnyJson& j) {
  return SdileniStav{j.seznam("sdileno", [](const PrisnyJson& p) { return p.text(); }),
                     j.seznam("clenove", Clen::z)};
}

std::optional<SdileniStav> SdileniStav::zOdpovedi(std::string_view telo) {
  return PrisnyJson::precti(telo, SdileniStav::z);
}

// Works on its own copy, so the caller's list stays as it was and the remaining ids keep their
// order.
std::vector<std::string> SdileniStav::prepnuto(std::vector<std::string> sdileno, const std::string& id) {
  const auto it = std::find(sdileno.begin(), sdileno.end(), id);
  if (it != sdileno.end())
    sdileno.erase(it);
  else
    sdileno.push_back(id);
  return sdileno;
}

}  // namespace tyrka
