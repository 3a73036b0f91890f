/*
 * Keeps the dictionary screen's rules in step with the settings store. An action changes the store
 * first and then refills pravidla from slovnikOprav(), so the screen shows what was really kept,
 * and oznam() comes last, when all fields are set. Learning compares puvodni with diktat, so
 * nacti() has to fill both before ulozOpravy().
 */
#include "speech/SlovnikData.h"

#include "base/Nastaveni.h"

#include <algorithm>

namespace tyrka {

std::string hlaskaUlozeni(const std::vector<Oprava>& naucene) {
  if (naucene.empty()) return "Žádné změněné slovo.";
  std::string h = "Uloženo: ";
  for (size_t i = 0; i < naucene.size(); ++i) {
    if (i > 0) h += ", ";
    h += "„" + naucene[i].z + "“ → „" + naucene[i].na + "“";
  }
  return h + ". Opravený text je ve schránce.";
}

SlovnikData::SlovnikData() : pravidla(slovnikOprav()) {}

void SlovnikData::oznam() {
  if (zmeneno) zmeneno();
}

void SlovnikData::nacti() {
  pravidla = slovnikOprav();
  const auto posledni = posledniDiktaty();
  // With no dictation stored both texts stay empty, and lzeUlozit() is then false.
  puvodni = posledni.empty() ? std::string() : posledni.front();
  diktat = puvodni;
  hlaska.clear();
  oznam();
}

void SlovnikData::ulozOpravy(const DoSchranky& doSchranky) {
  // The base stays as it was, so saving twice without nacti() learns from the same base again.
  const auto naucene = naucSeZOpravy(puvodni, diktat);
  for (const auto& o : naucene) pridejOpravu(o.z, o.na);
  if (doSchranky) doSchranky(diktat);
  pravidla = slovnikOprav();
  hlaska = hlaskaUlozeni(naucene);
  oznam();
}

void SlovnikData::pridej(const std::string& z, const std::string& na) {
  pridejOpravu(z, na);
  pravidla = slovnikOprav();
  oznam();
}

void SlovnikData::smaz(const std::string& z) {
  auto ulozene = slovnikOprav();
  const std::string klic = klicOpravy(z);
  std::erase_if(ulozene, [&](const Oprava& o) { return klicOpravy(o.z) == klic; });
  nastavSlovnikOprav(ulozene);
  pravidla = slovnikOprav();
  oznam();
}

std::vector<Oprava> SlovnikData::razena() const {
  // The byte order of UTF-8 text is the code-point order.
  std::vector<std::pair<std::string, Oprava>> r;
  // Each key is computed once here, not in every comparison of the sort.
  for (const auto& o : pravidla) r.emplace_back(klicOpravy(o.z), o);
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Oprava> v;
  for (auto& [k, o] : r) v.push_back(std::move(o));
  return v;
}

}  // namespace tyrka
