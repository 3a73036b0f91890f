/*
 * Checks the typed settings functions against the raw store beneath them. One table pairs each key
 * with a question whether its function returns the default; it is run on an untouched store and
 * again after a value of the wrong type is put under the key. Further tests write through the
 * setters and look at the raw value, since other readers of the store depend on its exact names
 * and texts. The last ones cover the fixed tables of dictation keys and notices, which need no
 * store.
 */
#include "base/Nastaveni.h"

#include "support/NastaveniTestPomoc.h"

#include <functional>

namespace {

using namespace tyrka;
using tyrka::test::ShellTest;

class Nastaveni : public ShellTest {};

// Every key of the shell and the recorder, read on a store that has never been written, then with a
// value of the wrong type under it: both read as the key's default.
struct Vychozi {
  std::string_view klic;
  // Asked anew at each call, so the same entry serves before and after the store is changed.
  std::function<bool()> jeVychozi;
};

std::vector<Vychozi> vsechnyKlice() {
  using namespace std::chrono;
  // The expected default is part of each question: a bare call means on, a negated one means off
  // or no value. For posledniUklid any moment more than 50 years back counts as never cleaned up.
  return {
      {klic::klavesa, [] { return diktovaciKlavesa() == DiktovaciKlavesa::levyOption; }},
      {klic::prepisDiktovani, [] { return prepisDiktovani() == PrepisDiktovani::automaticky; }},
      {klic::cisteniZvuku, [] { return cisteniZvuku(); }},
      {klic::samoZastavitPoHovoru, [] { return samoZastavitPoHovoru(); }},
      {klic::automatickyUklid, [] { return automatickyUklid(); }},
      {klic::shrnutiPresClaude, [] { return !shrnutiPresClaude(); }},
      {klic::ucetEmail, [] { return !ucetEmail(); }},
      {"oznameni.zacalaSchuzka", [] { return Oznameni(Oznameni::zacalaSchuzka).zapnuto(); }},
      {"oznameni.konecHovoru", [] { return Oznameni(Oznameni::konecHovoru).zapnuto(); }},
      {"oznameni.ulozeno", [] { return Oznameni(Oznameni::ulozeno).zapnuto(); }},
      {"oznameni.zvuk", [] { return Oznameni(Oznameni::zvuk).zapnuto(); }},
      {"oznameni.video", [] { return Oznameni(Oznameni::video).zapnuto(); }},
      {"oznameni.spojeni", [] { return Oznameni(Oznameni::spojeni).zapnuto(); }},
      {klic::hovoryUrl, [] { return !ulozenaAdresaHovoru(); }},
      {klic::novaCestaSchuzek, [] { return !novaCestaSchuzek(); }},
      {klic::cisteniZiveSchuzek, [] { return !cisteniZiveSchuzek(); }},
      {klic::jedenZaznamKnihovny, [] { return !jedenZaznamKnihovny(); }},
      {klic::kameraVidea, [] { return !kameraVidea(); }},
      {klic::obrazovkaVidea, [] { return !obrazovkaVidea(); }},
      {klic::posledniDiktaty, [] { return posledniDiktaty().empty(); }},
      {klic::posledniUklid, [] { return system_clock::now() - posledniUklid() > hours(24 * 365 * 50); }},
      {klic::hrana, [] { return hrana() == Hrana::vlevo; }},
      {klic::kodNabidnut, [] { return !kodNabidnut(); }},
      {klic::pruvodcePokracovat, [] { return !pruvodcePokracovat(); }},
      {klic::ramecOkna, [] { return !ramecOkna(); }},
  };
}

TEST_F(Nastaveni, KazdyKlicMaNaCistemUlozistiSvouVychoziHodnotu) {
  for (const auto& k : vsechnyKlice()) EXPECT_TRUE(k.jeVychozi()) << k.klic;
}

TEST_F(Nastaveni, HodnotaJinehoTypuSeCteJakoVychozi) {
  // A text where a Boolean, date, array or integer belongs, and a number where a text belongs.
  for (const auto& k : vsechnyKlice()) {
    const std::string klic(k.klic);
    // These keys hold texts, so for them a number is the wrong type. A new text key in the table
    // must be added here too; otherwise it would get "ano", a value of the right type, and the
    // check would lose its meaning.
    const bool jeText = klic == "klavesa" || klic == "prepisDiktovani" || klic == "ucetEmail" ||
                        klic == "hovoryUrl" || klic == "obrazovkaVidea" || klic == "hrana" ||
                        klic == "NSWindow Frame ZRMTyrka";
    // The write itself must succeed, or the default would be read from an empty store and the test
    // would pass without trying anything.
    if (jeText)
      ASSERT_TRUE(uloziste().nastav(klic, 7));
    else
      ASSERT_TRUE(uloziste().nastav(klic, "ano"));
    EXPECT_TRUE(k.jeVychozi()) << klic;
  }
  // Texts that are not raw values of the enumerations.
  uloziste().nastav("klavesa", "pravyOption");
  // Differs from the valid "server" by its capital letter alone, so the match must be
  // case-sensitive.
  uloziste().nastav("prepisDiktovani", "Server");
  uloziste().nastav("hrana", "uprostred");
  // One element that is not a text spoils the whole array: the result is empty, not a list with
  // just "a".
  uloziste().nastav("posledniDiktaty", nlohmann::json::array({"a", 1}));
  EXPECT_EQ(diktovaciKlavesa(), DiktovaciKlavesa::levyOption);
  EXPECT_EQ(prepisDiktovani(), PrepisDiktovani::automaticky);
  EXPECT_EQ(hrana(), Hrana::vlevo);
  EXPECT_TRUE(posledniDiktaty().empty());
}

TEST_F(Nastaveni, ZapisanaHodnotaSePrecteAUlozisteDrziSurovouHodnotu) {
  nastavDiktovaciKlavesu(DiktovaciKlavesa::fn);
  // The raw text is checked as well as the value read back. A setter and getter that shared a
  // wrong name would agree with each other and still lose the settings already stored.
  EXPECT_EQ(uloziste().text("klavesa"), "fn");
  EXPECT_EQ(diktovaciKlavesa(), DiktovaciKlavesa::fn);
  nastavPrepisDiktovani(PrepisDiktovani::server);
  EXPECT_EQ(uloziste().text("prepisDiktovani"), "server");
  // The default is true, so only writing false can show that the stored value is used.
  nastavCisteniZvuku(false);
  EXPECT_EQ(uloziste().logicka("cisteniZvuku"), false);
  EXPECT_FALSE(cisteniZvuku());
  nastavHranu(Hrana::nahore);
  EXPECT_EQ(uloziste().text("hrana"), "nahore");
  nastavPosledniDiktaty({"první", "druhý"});
  EXPECT_EQ(posledniDiktaty(), (std::vector<std::string>{"první", "druhý"}));
  const auto kdy = std::chrono::system_clock::now();
  nastavPosledniUklid(kdy);
  // The stored form of the time may lose the finest digits of the clock, so a difference below a
  // millisecond is accepted.
  EXPECT_LT(std::chrono::abs(posledniUklid() - kdy), std::chrono::milliseconds(1));
  nastavPruvodcePokracovat(4);
  EXPECT_EQ(pruvodcePokracovat(), 4);
  // No value means that the key is removed, not that an empty value is stored under it.
  nastavPruvodcePokracovat(std::nullopt);
  EXPECT_FALSE(uloziste().obsahuje("pruvodcePokracovat"));
  Oznameni(Oznameni::video).nastavZapnuto(false);
  EXPECT_EQ(uloziste().logicka("oznameni.video"), false);
  // Written straight to the store under its raw name, then removed by the function under test.
  uloziste().nastav("soukromeNahravani", true);
  odstranSoukromeNahravani();
  EXPECT_FALSE(uloziste().obsahuje("soukromeNahravani"));
}

TEST(DiktovaciKlavesa, SuroveHodnotyAKody) {
  EXPECT_EQ(keyCode(DiktovaciKlavesa::levyOption), 58);
  EXPECT_EQ(keyCode(DiktovaciKlavesa::fn), 63);
  EXPECT_EQ(keyCode(DiktovaciKlavesa::vypnuto), 0xFFFF);
  // Each key must be found again from its own raw text; two keys sharing a text, or one missing
  // from the reverse lookup, would fail here.
  for (auto k : vsechnyDiktovaciKlavesy) EXPECT_EQ(diktovaciKlavesaZ(surovaHodnota(k)), k);
}

TEST(Oznameni, KliceASuroveHodnoty) {
  // Paired with vsechnaOznameni by position, so the order here must follow the order there.
  const char* klice[] = {"oznameni.zacalaSchuzka", "oznameni.konecHovoru", "oznameni.ulozeno",
                         "oznameni.zvuk",          "oznameni.video",       "oznameni.spojeni"};
  for (std::size_t i = 0; i < vsechnaOznameni.size(); ++i) {
    EXPECT_EQ(vsechnaOznameni[i].klic(), klice[i]);
    EXPECT_EQ(Oznameni::z(vsechnaOznameni[i].surovaHodnota()), vsechnaOznameni[i]);
  }
}

TEST(Oznameni, ProChybu) {
  struct Pripad {
    const char* text;
    // No kind means that the message belongs to no switch and cannot be turned off.
    std::optional<Oznameni> druh;
  };
  // The second row holds both phrases and still gives no kind, so the unknown account is looked
  // for before the connection. A text with neither phrase, even an empty one, falls to video.
  const Pripad pripady[] = {
      {"Server tě nezná, přihlas se znovu", std::nullopt},
      {"Nejde internet. Server tě nezná.", std::nullopt},  // the unswitchable message wins
      {"Nejde internet, odkaz přijde později", Oznameni::spojeni},
      {"Server nejde zastihnout", Oznameni::spojeni},
      {"Server Nejde Zastihnout", Oznameni::video},  // case-sensitive
      {"Video se nepodařilo nahrát", Oznameni::video},
      {"", Oznameni::video},
  };
  for (const auto& p : pripady) EXPECT_EQ(Oznameni::proChybu(p.text), p.druh) << p.text;
}

}  // namespace
