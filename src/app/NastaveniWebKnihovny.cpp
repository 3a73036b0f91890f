/*
 * Looks up one notice switch, answering nothing when the model holds no entry, and forwards the
 * Claude status text.
 */
#include "app/NastaveniWebKnihovny.h"

namespace tyrka {

std::optional<bool> NastaveniWebKnihovny::oznameni(Oznameni druh) const {
  const auto& o = m_.oznameni();
  if (const auto it = o.find(druh); it != o.end()) return it->second;
  return std::nullopt;
}

void NastaveniWebKnihovny::nastavClaudeStav(const std::string& text) { m_.nastavClaudeStav(text); }

}  // namespace tyrka
