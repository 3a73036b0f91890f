#include "speech/PrepisSCasy.h"

#include "speech/Text.h"

#include <algorithm>
#include <string_view>

namespace tyrka {

std::vector<SlovoSCasem> slovaZTokenu(const std::vector<std::string>& tokeny, const std::vector<float>& casy_s,
                                      double delka_s) {
  std::vector<SlovoSCasem> slova;
  if (casy_s.size() != tokeny.size()) return slova;
  static constexpr std::string_view kZnacka = "\xE2\x96\x81";  // "▁", the word mark of the model's pieces
  std::string rozpracovane;
  double zacatek = 0;
  auto uzavri = [&](double konec) {
    std::string s = rec::orizni(rozpracovane);
    if (!s.empty()) slova.push_back({std::move(s), zacatek, std::max(konec, zacatek)});
    rozpracovane.clear();
  };
  for (std::size_t i = 0; i < tokeny.size(); ++i) {
    std::string_view t = tokeny[i];
    bool novy = false;
    if (t.starts_with(kZnacka)) {
      novy = true;
      t.remove_prefix(kZnacka.size());
    } else if (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
      novy = true;
    }
    if (novy && !rec::orizni(rozpracovane).empty()) uzavri(casy_s[i]);
    if (rec::orizni(rozpracovane).empty() && !rec::orizni(t).empty()) zacatek = casy_s[i];
    rozpracovane += t;
  }
  uzavri(delka_s);
  return slova;
}

}  // namespace tyrka
