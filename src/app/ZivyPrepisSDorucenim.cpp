#include "app/ZivyPrepisSDorucenim.h"

namespace tyrka {

ZivyPrepisSDorucenim::ZivyPrepisSDorucenim(const ZacatekZivehoPrepisu& zacatek, Zavislosti z)
    : prepis_(std::make_shared<ZivyPrepis>(zacatek.cil, zacatek.nahravka, std::move(z.prepis))),
      sledovani_(std::make_shared<ZiveSledovani>(zacatek.typ, zacatek.recId, zacatek.nazevSoubor, zacatek.start,
                                                 std::move(z.sledovani))) {
  std::weak_ptr<ZiveSledovani> sledovani = sledovani_;
  prepis_->naRadky = [sledovani](const std::vector<RadekPrepisu>& radky) {
    if (radky.empty()) return;
    if (auto s = sledovani.lock()) s->pridej(radky);
  };
  prepis_->naKonec = [sledovani] {
    if (auto s = sledovani.lock()) s->ukonci();
  };
  sledovani_->spust();
  prepis_->spust();
}

void ZivyPrepisSDorucenim::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  prepis_->pridej(stopa, cas, vzorky, pocet);
}

void ZivyPrepisSDorucenim::dokonci() { prepis_->dokonci(); }

bool ZivyPrepisSDorucenim::dobehlo() const { return prepis_->konec() && sledovani_->hotovo(); }

}  // namespace tyrka
