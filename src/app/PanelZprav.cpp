/*
 * Replaces or hides the panel's state, then reports the change through poZmene when that is set.
 */
#include "app/PanelZprav.h"

namespace tyrka {

void PanelZprav::ukaz(std::string text, std::string tl, std::string tl2) {
  stav_ = {true, std::move(text), std::move(tl), std::move(tl2)};
  if (poZmene) poZmene(stav_);
}

void PanelZprav::skryj() {
  stav_.viditelny = false;
  if (poZmene) poZmene(stav_);
}

}  // namespace tyrka
