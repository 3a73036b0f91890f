#pragma once
// The settings model as the web library page's settings screen reaches it: the same NastaveniData and the same
// bindings the native settings screen uses, so a change from the page stores the same keys and runs the same
// hooks. Main thread only.

#include "shell/NastaveniData.h"
#include "web-library/MostKnihovny.h"

namespace tyrka {

class NastaveniWebKnihovny final : public ModelNastaveniWebu {
 public:
  explicit NastaveniWebKnihovny(NastaveniData& m) : m_(m) {}

  void nacti() override { m_.nacti(); }
  DiktovaciKlavesa klavesa() const override { return m_.klavesa(); }
  PrepisDiktovani prepis() const override { return m_.prepis(); }
  bool cisteni() const override { return m_.cisteni(); }
  bool samoZastavit() const override { return m_.samoZastavit(); }
  bool uklid() const override { return m_.uklid(); }
  bool claude() const override { return m_.claude(); }
  std::optional<bool> oznameni(Oznameni druh) const override;
  std::optional<std::string> email() const override { return m_.email(); }
  bool prihlaseno() const override { return m_.prihlaseno(); }
  void nastavKlavesu(DiktovaciKlavesa k) override { m_.bKlavesa().nastav(k); }
  void nastavPrepis(PrepisDiktovani p) override { m_.bPrepis().nastav(p); }
  void nastavCisteni(bool v) override { m_.bCisteni().nastav(v); }
  void nastavSamoZastavit(bool v) override { m_.bSamoZastavit().nastav(v); }
  void nastavUklid(bool v) override { m_.bUklid().nastav(v); }
  void nastavOznameni(Oznameni druh, bool v) override { m_.bOznameni(druh).nastav(v); }
  void nastavClaude(bool v) override { m_.bClaude().nastav(v); }
  void nastavClaudeStav(const std::string& text) override;
  bool uklidBezi() const override { return m_.uklidBezi(); }
  std::optional<std::string> uklidHlaska() const override { return m_.uklidHlaska(); }
  void smazUklidHlasku() override { m_.nastavUklidHlasku(std::nullopt); }
  void uvolniMisto() override { m_.uvolniMisto(); }
  void otevriNahravky() override { m_.otevriFinder(); }

 private:
  NastaveniData& m_;
};

}  // namespace tyrka
