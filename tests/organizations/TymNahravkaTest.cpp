// The records of the team recordings read strictly from the service's replies, their key, equality and hash, the
// start time reader and the detail's choice of body.

#include "organizations/TymNahravka.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include "base/PrisnyJson.h"

namespace tyrka {
namespace {

using json = nlohmann::json;

// Six keys are enough for a readable record. Cases start from a fresh copy and change one thing,
// so a refused list points at that single change.
json zaklad() {
  return {{"typ", "nahravka"}, {"kdo", "u1"}, {"id", "7"}, {"autor", "Eva"}, {"nazev", "Porada"}, {"druh", "schuzka"}};
}

TEST(TymNahravkaTest, CteniSeznamu) {
  struct Pripad {
    const char* nazev;
    std::function<json()> telo;
    bool citelne;
  };
  // One unreadable record refuses the whole list: "chybi autor" puts a good record in front of the
  // broken one and still expects nothing. Null is accepted for the optional length but not for the
  // required author. Numbers are not converted, so 12.5, "12" and 1.5 all fail, while a key the
  // reader does not know is ignored.
  const std::vector<Pripad> pripady = {
      {"prazdne pole", [] { return json::array(); }, true},
      {"jen povinne", [] { return json::array({zaklad()}); }, true},
      {"objekt misto pole", [] { return json{{"nahravky", json::array({zaklad()})}}; }, false},
      {"chybi autor", [] { auto z = zaklad(); z.erase("autor"); return json::array({zaklad(), z}); }, false},
      {"autor null", [] { auto z = zaklad(); z["autor"] = nullptr; return json::array({z}); }, false},
      {"id cislem", [] { auto z = zaklad(); z["id"] = 7; return json::array({z}); }, false},
      {"delka null", [] { auto z = zaklad(); z["delka"] = nullptr; return json::array({z}); }, true},
      {"delka 12.5", [] { auto z = zaklad(); z["delka"] = 12.5; return json::array({z}); }, false},
      {"delka textem", [] { auto z = zaklad(); z["delka"] = "12"; return json::array({z}); }, false},
      {"sdileno_se_mnou cislem", [] { auto z = zaklad(); z["sdileno_se_mnou"] = 1; return json::array({z}); }, false},
      {"sdileno 1.5", [] { auto z = zaklad(); z["sdileno"] = 1.5; return json::array({z}); }, false},
      {"neznamy klic", [] { auto z = zaklad(); z["jine"] = json::object(); return json::array({z}); }, true},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    EXPECT_EQ(TymNahravka::seznamZOdpovedi(p.telo().dump()).has_value(), p.citelne);
  }
  // Text that is not JSON at all must end as an empty result too; an exception escaping the reader
  // would fail the test.
  EXPECT_FALSE(TymNahravka::seznamZOdpovedi("<html>").has_value());

  auto z = zaklad();
  z["zacatek"] = "2025-03-03T09:05:00Z";
  z["delka"] = 90;
  z["stav"] = "hotovo";
  z["kratce"] = "Krátce";
  z["odkaz"] = "https://x.example/n/7";
  z["sdileno_se_mnou"] = true;
  z["muze_sdilet"] = false;
  z["sdileno"] = 2;
  const auto s = TymNahravka::seznamZOdpovedi(json::array({z}).dump());
  ASSERT_TRUE(s);
  // A reference into the list held by s, so s has to outlive every use of n.
  const TymNahravka& n = s->front();
  EXPECT_EQ(n.klic(), "nahravka/u1/7");
  // The move key leaves out kdo: the same record gives "nahravka/u1/7" as its key but "nahravka/7"
  // here.
  EXPECT_EQ(n.klicPresunu(), "nahravka/7");
  EXPECT_EQ(n.delka, 90);
  EXPECT_EQ(n.sdilenoSeMnou, true);
  EXPECT_EQ(n.muzeSdilet, false);
  EXPECT_EQ(n.sdileno, 2);
  const auto jenPovinne = TymNahravka::seznamZOdpovedi(json::array({zaklad()}).dump());
  EXPECT_FALSE(jenPovinne->front().zacatek);
  EXPECT_FALSE(jenPovinne->front().delka);
  EXPECT_FALSE(jenPovinne->front().stav);
}

TEST(TymNahravkaTest, RovnostAHash) {
  const auto a = TymNahravka::z(PrisnyJson(zaklad()));
  auto b = a;
  b.delka = 12;
  b.autor = "Jiná";
  EXPECT_EQ(a, b);  // length and author are not part of the value
  auto c = a;
  c.nazev = "Jiný název";
  EXPECT_NE(a, c);
  // The title takes part in equality but not in the hash. That is allowed, since only equal values
  // must hash alike; a field that equality ignores, such as the length, must never enter the hash.
  EXPECT_EQ(std::hash<TymNahravka>{}(a), std::hash<TymNahravka>{}(c));
  auto d = a;
  d.stav = "hotovo";
  EXPECT_NE(a, d);  // an absent state equals only an absent one
  auto e = d;
  EXPECT_EQ(d, e);
  auto f = a;
  f.typ = "t";
  f.kdo = "u";
  f.id = "7";
  EXPECT_EQ(f.klic(), "t/u/7");
  // b equals a and is dropped, while c shares a's hash and stays because equality tells them
  // apart, which leaves 2.
  std::unordered_set<TymNahravka> mnozina{a, b, c};
  EXPECT_EQ(mnozina.size(), 2u);
}

TEST(TymNahravkaTest, CasZacatku) {
  using namespace std::chrono;
  const sys_seconds ctvrtek = sys_days{year{2025} / March / 3} + 9h + 5min;
  struct Pripad {
    std::optional<std::string> text;
    sys_seconds cas;
  };
  // The offset is applied, so 10:05 at +01:00 becomes 09:05 UTC. Fractions are cut, not rounded:
  // .5 still gives second 0. A dot without digits, a missing zone, unreadable text and no text all
  // yield the same distant past instead of an error.
  const std::vector<Pripad> pripady = {
      {"2025-03-03T09:05:00Z", ctvrtek},
      {"2025-03-03T10:05:00+01:00", ctvrtek},
      {"2025-03-03T09:05:00.250Z", ctvrtek},
      {"2025-03-03T09:05:00.5+00:00", ctvrtek},
      {"2025-03-03T09:05:00", kDalekaMinulostTymu},  // no zone
      {"2025-03-03T09:05:00.Z", kDalekaMinulostTymu},
      {"včera", kDalekaMinulostTymu},
      {std::nullopt, kDalekaMinulostTymu},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.text.value_or("(nic)"));
    EXPECT_EQ(casTymu(p.text), p.cas);
  }
}

TEST(TymNahravkaTest, CteniDetailu) {
  // Title and author must be present but may be empty. This local object hides the function of the
  // same name for the rest of the test.
  const json zaklad{{"nazev", ""}, {"autor", ""}};
  EXPECT_TRUE(TymDetailData::zOdpovedi(zaklad.dump()));
  EXPECT_FALSE(TymDetailData::zOdpovedi(json{{"nazev", "N"}}.dump()));  // no author
  auto j = zaklad;
  j["predbezne"] = "ano";
  EXPECT_FALSE(TymDetailData::zOdpovedi(j.dump()));
  j = zaklad;
  j["prepis"] = nullptr;
  j["shrnuti_md"] = "# S";
  j["predbezny_prepis"] = true;
  const auto d = TymDetailData::zOdpovedi(j.dump());
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->prepis);
  EXPECT_EQ(d->shrnutiMd, "# S");
  EXPECT_EQ(d->predbeznyPrepis, true);
  // The detail is a single object, so an array is refused even though it is valid JSON; the list
  // reader expects the opposite.
  EXPECT_FALSE(TymDetailData::zOdpovedi("[]"));
}

TEST(TymNahravkaTest, VolbaTelaDetailu) {
  using T = ObsahDetailu::Telo;
  struct Pripad {
    const char* nazev;
    std::optional<std::string> s, p;
    std::optional<bool> predbezne, predbeznyPrepis;
    int zalozka;
    T telo;
    bool zalozky;
    std::optional<std::string> popisek;
  };
  // The tab number counts only when both texts have something besides whitespace; otherwise the
  // one that has content is shown, even on tab 1. The label follows the body: predbezne for the
  // summary, predbeznyPrepis for the transcript and also while waiting for one. A false or absent
  // flag gives no label.
  const std::vector<Pripad> pripady = {
      {"obe, shrnuti", "S", "P", true, true, 0, T::shrnuti, true, "Předběžné shrnutí"},
      {"obe, prepis", "S", "P", true, true, 1, T::prepis, true, "Předběžný přepis"},
      {"obe, prepis, bez popisku", "S", "P", true, std::nullopt, 1, T::prepis, true, std::nullopt},
      {"jen shrnuti i na zalozce 1", "S", std::nullopt, true, true, 1, T::shrnuti, false, "Předběžné shrnutí"},
      {"jen shrnuti, predbezne false", "S", " \n", false, true, 0, T::shrnuti, false, std::nullopt},
      {"jen prepis", std::nullopt, "P", true, true, 0, T::prepis, false, "Předběžný přepis"},
      {"prazdne texty", " \n\t", "\n  ", true, std::nullopt, 0, T::cekaNaPrepis, false, std::nullopt},
      {"nic, predbezny prepis", std::nullopt, std::nullopt, true, true, 0, T::cekaNaPrepis, false, "Předběžný přepis"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    // Filled by position: summary and transcript share a type, as do the two flags, so reordering
    // the struct's fields would swap them without a compile error.
    TymDetailData d{"N", "A", p.s, p.p, std::nullopt, p.predbezne, p.predbeznyPrepis};
    const auto o = obsahDetailu(d, p.zalozka);
    EXPECT_EQ(o.telo, p.telo);
    EXPECT_EQ(o.zalozky, p.zalozky);
    EXPECT_EQ(o.popisek, p.popisek);
  }
  TymDetailData d{"N", "A", "  # Shrnutí \n", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  // The chosen text is handed over with the whitespace at both ends removed.
  EXPECT_EQ(obsahDetailu(d, 0).text, "# Shrnutí");
}

TEST(TymNahravkaTest, SdileniStav) {
  const json clen{{"id", "u2"}, {"role", "clen"}};
  struct Pripad {
    const char* nazev;
    json telo;
    bool citelne;
  };
  // Both lists must be present, though either may be empty. The sharing list holds text ids, so a
  // number is refused, and a member needs id and role while name and e-mail may be missing.
  const std::vector<Pripad> pripady = {
      {"prazdne", {{"sdileno", json::array()}, {"clenove", json::array()}}, true},
      {"bez sdileno", {{"clenove", json::array()}}, false},
      {"bez clenove", {{"sdileno", json::array()}}, false},
      {"sdileno cisla", {{"sdileno", {1}}, {"clenove", json::array()}}, false},
      {"clen bez role", {{"sdileno", json::array()}, {"clenove", {{{"id", "u2"}}}}}, false},
      {"clen bez id", {{"sdileno", json::array()}, {"clenove", {{{"role", "clen"}}}}}, false},
      {"clen", {{"sdileno", {"u2"}}, {"clenove", {clen}}}, true},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazev);
    EXPECT_EQ(SdileniStav::zOdpovedi(p.telo.dump()).has_value(), p.citelne);
  }
  // The shown name falls back from name to e-mail to id, and an empty name counts as missing.
  SdileniStav::Clen c{"u2", std::nullopt, std::nullopt, "clen"};
  EXPECT_EQ(c.zobrazeneJmeno(), "u2");
  c.email = "e@x.cz";
  EXPECT_EQ(c.zobrazeneJmeno(), "e@x.cz");
  c.jmeno = "";
  EXPECT_EQ(c.zobrazeneJmeno(), "e@x.cz");
  c.jmeno = "Eva";
  EXPECT_EQ(c.zobrazeneJmeno(), "Eva");
  using V = std::vector<std::string>;
  // The extra parentheses keep the commas inside the braces from being split into separate macro
  // arguments.
  EXPECT_EQ(SdileniStav::prepnuto({"a", "b"}, "c"), (V{"a", "b", "c"}));
  // Toggling an id that is present removes only its first occurrence, so a, b, a becomes b, a; an
  // absent id is appended at the end.
  EXPECT_EQ(SdileniStav::prepnuto({"a", "b", "a"}, "a"), (V{"b", "a"}));
  EXPECT_EQ(SdileniStav::prepnuto({}, "a"), (V{"a"}));
}

}  // namespace
}  // namespace tyrka
