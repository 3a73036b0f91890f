#include "upload/ZiveSledovani.h"

namespace tyrka {

ZiveSledovani::ZiveSledovani(std::string typ, std::string recId, std::filesystem::path nazevSoubor,
                             std::chrono::system_clock::time_point zacatek)
    : typ_(std::move(typ)), recId_(std::move(recId)), nazevSoubor_(std::move(nazevSoubor)), zacatek_(zacatek) {}

void ZiveSledovani::spust() {
  std::lock_guard z(zamek_);
  zaznam_.spusteno = true;
}

void ZiveSledovani::pridej(const std::vector<RadekPrepisu>& radky) {
  if (radky.empty()) return;
  std::lock_guard z(zamek_);
  zaznam_.radky.insert(zaznam_.radky.end(), radky.begin(), radky.end());
  ++zaznam_.davek;
}

void ZiveSledovani::ukonci() {
  std::lock_guard z(zamek_);
  zaznam_.ukonceno = true;
}

ZiveSledovani::Zaznam ZiveSledovani::zaznam() const {
  std::lock_guard z(zamek_);
  return zaznam_;
}

}  // namespace tyrka
