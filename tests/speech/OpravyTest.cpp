// The corrections dictionary over a temporary settings store: applying rules, adding, learning, stored form.
#include "speech/Opravy.h"

#include "support/NastaveniTestPomoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tyrka {
namespace {

class OpravyTest : public test::ShellTest {
 protected:
  void ulozSurove(const std::string& text) {
    uloziste().nastav("slovnikOprav", sys::UlozisteNastaveni::Data(text.begin(), text.end()));
  }
};

struct Pripad {
  std::vector<Oprava> pravidla;
  std::string vstup;
  std::string vystup;
};

TEST_F(OpravyTest, PravidlaSeUplatniJakoCelaSlovaNejdelsiPrvni) {
  const std::vector<Oprava> mitink{{"mitink", "meeting"}};
  const std::vector<Oprava> ok{{"ok", "OK"}};
  const std::vector<Oprava> nojo{{"no jo", "no jó"}};
  const std::vector<Pripad> pripady{
      {mitink, "Mitink začne v deset.", "Meeting začne v deset."},
      {mitink, "mitink", "meeting"},
      {mitink, "MITINK", "Meeting"},  // only the first character is raised
      {ok, "okno kokos ok2", "okno kokos ok2"},  // a letter or digit touches the match
      {ok, "ok, (ok)", "OK, (OK)"},
      {ok, "ok_ok-ok'ok", "OK_OK-OK'OK"},  // underscore, hyphen and apostrophe are boundaries
      {{{"sud", "x"}}, "sudé súd", "sudé súd"},  // letters with diacritics are letters
      {nojo, "No   jo", "No jó"},
      {nojo, "no\njo", "no jó"},
      {{{"a b", "x"}, {"b", "y"}}, "a b b", "x y"},  // the longer rule first
      {{{"b", "y"}, {"a b", "x"}}, "a b b", "x y"},
      {{{"p", "q"}, {"q", "r"}}, "p", "r"},  // equal lengths keep the stored order
      {{{"q", "r"}, {"p", "q"}}, "p", "q"},
      {{{"praha", "Praha"}}, "v praze praha", "v praze Praha"},
      // Lengths in user-perceived characters: "ab" (2) runs before "e" + combining acute (1), so its output
      // is seen by the other rule; by code units the two would tie and keep the stored order.
      {{{"e\u0301", "Z"}, {"ab", "e\u0301"}}, "ab", "Z"},
      {{{"e", "x"}}, "e\u0301 e", "e\u0301 x"},  // a match ending inside a character is left alone
      {{{"ehm", ""}}, "no ehm tak", "no  tak"},
      {{{"cest", "čest"}}, "Cest", "Čest"},
      {{{"ß", "ßa"}}, "ß", "ßa"},
      {{{"strasse", "ßtraße"}}, "Strasse", "SStraße"},  // the whole upper-case form of the first character
      {{{"a.b", "X"}}, "a.b axb", "X axb"},  // the rule text is literal, not a pattern
      {{{"(", "y"}}, "( x (x", "y x (x"},  // a letter after the match blocks it, whatever the rule holds
      {{}, "Beze změny", "Beze změny"},
  };
  for (const auto& p : pripady) {
    nastavSlovnikOprav(p.pravidla);
    EXPECT_EQ(opravText(p.vstup), p.vystup) << p.vstup;
  }
}

TEST_F(OpravyTest, PridaniOrezavaNahrazujeANechavaNesmysly) {
  pridejOpravu(" Mitink ", "meeting");
  EXPECT_EQ(slovnikOprav(), (std::vector<Oprava>{{"Mitink", "meeting"}}));
  pridejOpravu("ahoj", "čau");
  pridejOpravu("MITINK", "mítink");
  EXPECT_EQ(slovnikOprav(), (std::vector<Oprava>{{"ahoj", "čau"}, {"MITINK", "mítink"}}));
  const auto pred = slovnikOprav();
  pridejOpravu("ok", "OK");
  pridejOpravu("", "x");
  pridejOpravu("x", "  ");
  pridejOpravu("\n", "\t");
  pridejOpravu("E\u0301", "é");  // canonically equal, differ only in case
  EXPECT_EQ(slovnikOprav(), pred);
}

TEST_F(OpravyTest, UlozenyTvarJeKompaktniPoleAChybnySeOdmitneCely) {
  nastavSlovnikOprav({{"a", "b"}, {"č", "d"}});
  const auto data = uloziste().data("slovnikOprav");
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), R"([{"z":"a","na":"b"},{"z":"č","na":"d"}])");
  ulozSurove(R"([{"na":"y","jine":1,"z":"x"}])");
  EXPECT_EQ(slovnikOprav(), (std::vector<Oprava>{{"x", "y"}}));

  for (const std::string spatne : {R"([{"z":"a","na":"b"},{"z":"c"}])", R"([{"z":"a","na":"b"},{"z":1,"na":"c"}])",
                                   R"([{"z":"a","na":"b"}, 5])", R"({"z":"a","na":"b"})", "[{", "", "null"}) {
    ulozSurove(spatne);
    EXPECT_TRUE(slovnikOprav().empty()) << spatne;
    EXPECT_EQ(opravText("a"), "a") << spatne;
  }
  uloziste().nastav("slovnikOprav", std::string(R"([{"z":"a","na":"b"}])"));  // text, not data
  EXPECT_TRUE(slovnikOprav().empty());
  pridejOpravu("mitink", "meeting");  // the first rule added replaces the bad value
  EXPECT_EQ(slovnikOprav(), (std::vector<Oprava>{{"mitink", "meeting"}}));
}

TEST_F(OpravyTest, UceniZOpravenehoTextu) {
  struct Uceni {
    std::string prepsano, opraveno;
    std::vector<Oprava> pravidla;
  };
  const std::vector<Uceni> pripady{
      {"dneska máme mitink v deset", "dneska máme mitink v deset", {}},
      {"Ahoj světe", "ahoj, světe!", {}},
      {"jedna dva tři", "jedna tři", {}},
      {"jedna tři", "jedna dva tři", {}},
      {"dneska máme mitink v deset", "dneska máme meeting v deset", {{"mitink", "meeting"}}},
      {"a b c", "a x y c", {{"b", "x y"}}},
      {"volal z kanclu.", "volal z kanceláře.", {{"kanclu", "kanceláře"}}},
      {"mitink v praze a kancl", "meeting v Praze a kancelář", {{"mitink", "meeting"}, {"kancl", "kancelář"}}},
      {"", "něco", {}},
  };
  for (const auto& p : pripady) EXPECT_EQ(naucSeZOpravy(p.prepsano, p.opraveno), p.pravidla) << p.opraveno;
  // Learned rules stored in order and applied to the next dictation.
  for (const auto& o : naucSeZOpravy("mitink v praze", "meeting v Praze")) pridejOpravu(o.z, o.na);
  EXPECT_EQ(opravText("Zítra mitink."), "Zítra meeting.");
}

}  // namespace
}  // namespace tyrka
