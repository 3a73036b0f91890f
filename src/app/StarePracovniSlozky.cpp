#include "app/StarePracovniSlozky.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Koren.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"

namespace tyrka {

sys::UklizeneSlozky uklidStarePracovniSlozky() {
  std::vector<std::filesystem::path> mista;
  try {
    mista.push_back(sys::docasnaSlozka());
    const auto naDisku = sys::docasnaSlozkaNa(koren());
    if (naDisku != mista.front()) mista.push_back(naDisku);
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("úklid pracovních složek: dočasná složka nejde otevřít (") + e.what() + ")");
    return {};
  }
  std::vector<std::string> predpony{"zrm-zvuk-videa-", "tyrka-stopy-", "uxo-claude-"};
  if (!std::getenv("ZRM_CISTENI_NECHAT")) predpony.push_back("zrm-cisteni-");
  const auto u = sys::uklidOpustenePracovniSlozky(mista, predpony);
  if (u.slozek > 0) {
    zapisDoLogu("úklid pracovních složek: smazáno " + std::to_string(u.slozek) + " po dřívějším běhu (" +
                std::to_string(u.bajtu / 1'000'000) + " MB)");
  }
  return u;
}

}  // namespace tyrka
