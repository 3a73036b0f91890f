// "--test-nastaveni" through the built program: every check passes, and the six settings it changes are put
// back as they were, absent staying absent, also a dictation key already stored as "fn".

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/UlozisteNastaveni.h"
#include "support/NastaveniTestPomoc.h"
#include "support/Prikaz.h"

namespace tyrka {
namespace {

class SamotestNastaveni : public test::ShellTest {};

const char* const kKlice[] = {"klavesa", "prepisDiktovani", "cisteniZvuku", "samoZastavitPoHovoru",
                              "automatickyUklid", "posledniUklid"};

TEST_F(SamotestNastaveni, VseProjdeANastaveniZustanou) {
  struct Pripad {
    const char* nazev;
    bool klavesaFn;
  };
  for (const auto& p : {Pripad{"prázdné nastavení", false}, Pripad{"uložená klávesa fn", true}}) {
    SCOPED_TRACE(p.nazev);
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    for (const char* k : kKlice) uloziste().odstran(k);
    if (p.klavesaFn) uloziste().nastav("klavesa", std::string("fn"));
    const auto v = test::spustPrikazSKodem({test::programTyrky(), "--test-nastaveni"});
    EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
    const auto radky = test::radkyVystupu(v.vystup);
    ASSERT_FALSE(radky.empty());
    EXPECT_EQ(radky.back(), "VŠE OK") << v.vystup;
    EXPECT_NE(v.vystup.find("OK    klávesa fn -> klavesa=fn, motor připraven"), std::string::npos);
    // 1 s counted, or 0 s while a call application really holds the microphone (another test posing as one).
    EXPECT_TRUE(v.vystup.find("OK    konec hovoru zapnuto: odpočítává (1 s)") != std::string::npos ||
                v.vystup.find("OK    konec hovoru zapnuto: odpočítává (0 s)") != std::string::npos)
        << v.vystup;
    sys::UlozisteNastaveni::nahradSdilene(nullptr);  // read what the program left
    for (const char* k : kKlice) {
      if (p.klavesaFn && std::string(k) == "klavesa") {
        EXPECT_EQ(uloziste().text(k), "fn");
      } else {
        EXPECT_FALSE(uloziste().obsahuje(k)) << k;
      }
    }
    EXPECT_FALSE(uloziste().obsahuje("soukromeNahravani"));
  }
}

}  // namespace
}  // namespace tyrka
