// The context menu built from the state of the moment, and the windows a video can record.

#include "app/KontextoveMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/capture/X11Okna.h"

namespace tyrka {
namespace {

using A = PolozkaMenu::Akce;

// Flattens one level of a menu into strings that can be compared as a list. A separator is written
// as "—" whatever its title holds, so an expected list also pins where the separators stand.
// Submenus are not entered; the tests pass a podmenu in separately.
std::vector<std::string> titulky(const std::vector<PolozkaMenu>& menu) {
  std::vector<std::string> v;
  for (const auto& p : menu) v.push_back(p.akce == A::oddelovac ? "—" : p.titulek);
  return v;
}

// Returns the first item with this title, or nullptr when there is none. The pointer leads into
// the vector passed in, so it dies with that vector. Calls such as najdi(sestavMenu(s),
// "…")->podmenu work on a temporary menu only because the submenu is copied, or a value read from
// it, before the full expression ends.
const PolozkaMenu* najdi(const std::vector<PolozkaMenu>& menu, const std::string& titulek) {
  auto it = std::find_if(menu.begin(), menu.end(), [&](const PolozkaMenu& p) { return p.titulek == titulek; });
  return it == menu.end() ? nullptr : &*it;
}

// The starting state of the tests: nothing set but the version, which the update item shows as
// "(verze 412)". A test then changes only the fields it is about.
StavMenu zaklad() {
  StavMenu s;
  s.verze = 412;
  return s;
}

TEST(KontextoveMenu, PolozkyPodleStavu) {
  auto s = zaklad();
  EXPECT_EQ(titulky(sestavMenu(s)),
            (std::vector<std::string>{"Knihovna nahrávek", "Poslední diktování", "Nahrát okno", "Kamera u videa",
                                      "Nastavení…", "Aktualizovat (verze 412)", "Přihlásit…", "—",
                                      "Ukončit Uxo Týrku"}));
  // Both flags are set before the second build, so the list compared next has "Hovory" in place of
  // "Knihovna nahrávek" and "Odhlásit" in place of "Přihlásit…".
  s.prihlasen = true;
  s.jenNahravani = true;
  s.kameraVidea = true;
  s.organizace = {{"o1", "Zubrovník"}, {"o2", "Druhá"}};
  s.aktivniOrg = "o2";
  // A display carries two keys. The number is compared with obrazovkaVidea to place the check
  // mark, so 71 checks the second entry, while the text key "DP-2:cd" is what the menu item
  // carries in its data.
  s.obrazovky = {{"HDMI-1:ab", "Dell (hlavní)", 70}, {"DP-2:cd", "LG", 71}};
  s.obrazovkaVidea = 71;
  const auto menu = sestavMenu(s);
  EXPECT_EQ(titulky(menu), (std::vector<std::string>{"Hovory", "Poslední diktování", "Organizace", "Nahrát okno",
                                                     "Obrazovka u videa", "Kamera u videa", "Nastavení…",
                                                     "Aktualizovat (verze 412)", "Odhlásit", "—",
                                                     "Ukončit Uxo Týrku"}));
  EXPECT_TRUE(najdi(menu, "Kamera u videa")->zaskrtnuto);
  EXPECT_EQ(najdi(menu, "Nastavení…")->zkratka, "Ctrl+,");
  // A reference is enough here because menu is a named local that lives to the end of the test.
  const auto& org = najdi(menu, "Organizace")->podmenu;
  // ASSERT rather than EXPECT: with a shorter submenu the indexing below would read past its end,
  // so the test stops here.
  ASSERT_EQ(org.size(), 2u);
  EXPECT_EQ(org[0].titulek, "Zubrovník");
  EXPECT_FALSE(org[0].zaskrtnuto);
  EXPECT_TRUE(org[1].zaskrtnuto);
  EXPECT_EQ(std::get<std::string>(org[1].data), "o2");
  const auto& obr = najdi(menu, "Obrazovka u videa")->podmenu;
  ASSERT_EQ(obr.size(), 2u);
  EXPECT_FALSE(obr[0].zaskrtnuto);
  EXPECT_TRUE(obr[1].zaskrtnuto);
  EXPECT_EQ(std::get<std::string>(obr[1].data), "DP-2:cd");
  // One organisation and one display: neither submenu.
  s.organizace.pop_back();
  // The entries removed are "o2" and "DP-2:cd", the ones aktivniOrg and obrazovkaVidea still refer
  // to. The submenus must vanish because of the count, even though the active ids no longer match
  // what is left.
  s.obrazovky.pop_back();
  const auto jedna = sestavMenu(s);
  EXPECT_EQ(najdi(jedna, "Organizace"), nullptr);
  EXPECT_EQ(najdi(jedna, "Obrazovka u videa"), nullptr);
  // No active organisation: no check mark.
  s.organizace.push_back({"o2", "Druhá"});
  // With two organisations again the submenu is back, so the loop below has items to look at and
  // checks the marks, not a missing submenu.
  s.aktivniOrg.reset();
  // The menu is kept while its items are read: the range of a loop over a temporary's member dies with it.
  const auto bezAktivni = sestavMenu(s);
  for (const auto& p : najdi(bezAktivni, "Organizace")->podmenu) EXPECT_FALSE(p.zaskrtnuto);
}

TEST(KontextoveMenu, NahravaniSkryvaVolbyOkenAObrazovek) {
  auto s = zaklad();
  // Two displays are present through the whole test, which would be enough for the display
  // submenu. When it is missing below, the recording mode is the reason, not the number of
  // displays.
  s.obrazovky = {{"a", "A", 1}, {"b", "B", 2}};
  s.okna = {{11, "Firefox: Zprávy", std::vector<uint32_t>(256, 0xFF336699u)}, {12, "Terminál"}};
  // Idle: windows without check marks, no "Celá obrazovka"; each with its own icon, or none.
  auto c = najdi(sestavMenu(s), "Nahrát okno")->podmenu;
  EXPECT_EQ(titulky(c), (std::vector<std::string>{"Firefox: Zprávy", "Terminál"}));
  // The window id travels in the item's data as uint32_t. std::get throws std::bad_variant_access
  // when the variant holds another type, so this line checks the type along with the value.
  EXPECT_EQ(std::get<uint32_t>(c[1].data), 12u);
  EXPECT_EQ(c[0].ikona, std::vector<uint32_t>(256, 0xFF336699u));
  EXPECT_TRUE(c[1].ikona.empty());
  for (const auto& p : c) EXPECT_FALSE(p.zaskrtnuto);
  // A meeting: neither submenu.
  s.rezim = RezimNahravani::schuzka;
  auto m = sestavMenu(s);
  EXPECT_EQ(najdi(m, "Nahrát okno"), nullptr);
  EXPECT_EQ(najdi(m, "Obrazovka u videa"), nullptr);
  // A video of one window: the whole display first, the check at the recorded window, no display choice.
  s.rezim = RezimNahravani::video;
  // Id 12 is "Terminál", the second window. In the submenu it stands at index 3, because the whole
  // display and a separator come before the windows: 2 + 1 = 3.
  s.jenOkno = 12;
  auto v = sestavMenu(s);
  EXPECT_EQ(najdi(v, "Obrazovka u videa"), nullptr);
  c = najdi(v, "Nahrát okno")->podmenu;
  EXPECT_EQ(titulky(c), (std::vector<std::string>{"Celá obrazovka", "—", "Firefox: Zprávy", "Terminál"}));
  // Zero is the id that means the whole display, both in the item's data and in jenOkno. That is
  // why setting jenOkno to 0 below moves the check mark to index 0.
  EXPECT_EQ(std::get<uint32_t>(c[0].data), 0u);
  EXPECT_FALSE(c[0].zaskrtnuto);
  EXPECT_FALSE(c[2].zaskrtnuto);
  EXPECT_TRUE(c[3].zaskrtnuto);
  s.jenOkno = 0;
  EXPECT_TRUE(najdi(sestavMenu(s), "Nahrát okno")->podmenu[0].zaskrtnuto);
  // No windows at all.
  s.okna.clear();
  // Back to idle, so "Celá obrazovka" is not offered either and the placeholder is the only item
  // left. Its action zadna makes it inert: ZvolenaPolozkaJdeKSousedoviKridla shows that carrying
  // it out calls nothing.
  s.rezim.reset();
  c = najdi(sestavMenu(s), "Nahrát okno")->podmenu;
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].titulek, "Žádné otevřené okno");
  EXPECT_EQ(c[0].akce, A::zadna);
}

TEST(KontextoveMenu, PosledniDiktovani) {
  auto s = zaklad();
  // The submenu is copied out of the temporary menu, so a stays valid after this line; the later
  // assignment to a works the same way.
  auto a = najdi(sestavMenu(s), "Poslední diktování")->podmenu;
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].titulek, "Zatím nic");
  EXPECT_EQ(a[0].akce, A::zadna);

  // Counted in bytes the text is longer, 69 + 2 + 2 = 73 in UTF-8, because "č" and "ř" take two
  // bytes apiece. A cut by bytes would give a different title than the one expected below.
  const std::string dlouhy = std::string(69, 'a') + "čř";  // 71 characters
  s.diktaty = {"třetí", dlouhy, "první"};
  a = najdi(sestavMenu(s), "Poslední diktování")->podmenu;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].titulek, "Kopírovat všechna (3)");
  // The submenu keeps the order of diktaty, but the text for copying all of them is joined from
  // the back: "první" is last in the state and first in the copied text, with an empty line
  // between the dictations.
  EXPECT_EQ(std::get<std::string>(a[0].data), "první\n\n" + dlouhy + "\n\ntřetí");
  EXPECT_EQ(a[1].akce, A::oddelovac);
  EXPECT_EQ(a[2].titulek, "třetí");
  // Only the title is shortened: 69 letters and "č" make 70 characters, and "ř" gives way to the
  // ellipsis. The tip and the data keep the full text, so copying the item loses nothing.
  EXPECT_EQ(a[3].titulek, std::string(69, 'a') + "č…");
  EXPECT_EQ(a[3].tip, dlouhy);
  EXPECT_EQ(std::get<std::string>(a[3].data), dlouhy);
  EXPECT_EQ(a[4].akce, A::kopirujDiktat);

  s.diktaty.assign(20, "x");
  // 20 dictations with the same text are all listed: 1 item for copying all + 1 separator + 20 =
  // 22.
  EXPECT_EQ(najdi(sestavMenu(s), "Poslední diktování")->podmenu.size(), 22u);
}

TEST(KontextoveMenu, ZkraceniNaZnaky) {
  struct Pripad {
    std::string text, cekano;
  };
  const std::string sedmdesat(70, 'x');
  // The ellipsis comes on top of the limit: 70 characters stay as they are, 71 become 70 and "…".
  // In the last case the thumb and its skin tone are two code points but one character, so 68 + 1
  // + "a" fill the limit and only "b" is cut.
  for (const auto& p : {Pripad{"", ""}, Pripad{sedmdesat, sedmdesat}, Pripad{sedmdesat + "y", sedmdesat + "…"},
                        // A letter with a combining mark is one character.
                        Pripad{std::string(69, 'x') + "e\u0301z", std::string(69, 'x') + "e\u0301…"},
                        Pripad{std::string(68, 'x') + "👍🏽ab", std::string(68, 'x') + "👍🏽a…"}}) {
    EXPECT_EQ(zkratText(p.text, 70), p.cekano);
  }
}

TEST(KontextoveMenu, OknaKNahrani) {
  // Builds one window record at the origin. The two flags default to true, so only the rows that
  // test a flag have to name it.
  auto okno = [](uint32_t id, int32_t pid, std::string vlastnik, std::string titulek, int w, int h,
                 bool bezne = true, bool naObrazovce = true) {
    capture::InfoOkna o;
    o.id = id;
    o.pid = pid;
    o.vlastnik = std::move(vlastnik);
    o.titulek = std::move(titulek);
    o.meze = {0, 0, w, h};
    o.bezne = bezne;
    o.naObrazovce = naObrazovce;
    return o;
  };
  const std::string dlouhy(80, 'T');
  // The size rows pin the limits from both sides: a width of 199 and a height of 149 are left out,
  // while 200 × 150 in row 5 passes. Row 7 fails on bezne and row 8 on naObrazovce alone, since
  // both are large enough. Row 9 shows that pid 0 does not exclude a window.
  const std::vector<capture::InfoOkna> seznam{
      okno(1, 100, "firefox", "  \tZprávy\t ", 800, 600),
      okno(2, 42, "ZRMTyrka", "lišta", 800, 600),         // our own
      okno(3, 100, "firefox", "úzké", 199, 600),
      okno(4, 100, "firefox", "nízké", 800, 149),
      okno(5, 100, "", "bez vlastníka", 200, 150),
      okno(6, 100, "xterm", " \t ", 640, 480),
      okno(7, 100, "plasmashell", "panel", 1920, 400, false),
      okno(8, 100, "gimp", "skryté", 800, 600, true, false),
      okno(9, 0, "vzdálené", dlouhy, 800, 600),
  };
  // The own process id 42 drops window 2. The rest keep the order of the input, and the title is
  // made of owner and trimmed window title. An empty owner is replaced by "Okno", and a title of
  // blanks leaves just the owner, without a colon.
  EXPECT_EQ(oknaKNahrani(seznam, 42),
            (std::vector<OknoKNahrani>{{1, "firefox: Zprávy"},
                                       {5, "Okno: bez vlastníka"},
                                       {6, "xterm"},
                                       {9, zkratText("vzdálené: " + dlouhy, 70)}}));
  // The list above computes its expected title with zkratText itself, so the result is spelled out
  // here: "vzdálené: " is 10 characters, which leaves room for 60 of the 80 letters.
  EXPECT_EQ(zkratText("vzdálené: " + dlouhy, 70), "vzdálené: " + std::string(60, 'T') + "…");
}

// A chosen item reaches the one wing neighbour that owns it, with the item's data, and nothing else.
TEST(KontextoveMenuTest, ZvolenaPolozkaJdeKSousedoviKridla) {
  std::vector<std::string> volani;
  // Makes a callback that notes its own name. The name is captured by copy because the parameter
  // is gone once zaznam returns, whereas volani outlives the menu and is captured by reference.
  const auto zaznam = [&](std::string co) { return [&volani, co] { volani.push_back(co); }; };
  KontextoveMenu menu({
      .organizace = nullptr,
      .rezim = [] { return std::optional<RezimNahravani>(); },
      .jenOkno = [] { return uint32_t(0); },
      .otevriHovory = zaznam("hovory"),
      .otevriKnihovnu = zaznam("knihovna"),
      .otevriNastaveni = zaznam("nastaveni"),
      .doSchranky = [&](const std::string& text) { volani.push_back("schranka " + text); },
      .nahrajOkno = [&](uint32_t okno) { volani.push_back("okno " + std::to_string(okno)); },
      .prepniKameru = zaznam("kamera"),
      .aktualizujTed = zaznam("aktualizace"),
      .prihlas = zaznam("prihlas"),
      .odhlas = zaznam("odhlas"),
      .ukoncit = zaznam("ukoncit"),
  });
  struct Pripad {
    A akce;
    // The same alternatives a menu item's data can take here: nothing, a text to copy, or a window
    // id.
    std::variant<std::monostate, std::string, uint32_t> data;
    std::string ocekavane;  // empty: nothing is called
  };
  for (const auto& p : {Pripad{A::otevriHovory, {}, "hovory"}, Pripad{A::otevriKnihovnu, {}, "knihovna"},
                        Pripad{A::otevriNastaveni, {}, "nastaveni"},
                        Pripad{A::kopirujDiktat, std::string("ahoj"), "schranka ahoj"},
                        Pripad{A::nahrajOkno, uint32_t(42), "okno 42"}, Pripad{A::prepniKameru, {}, "kamera"},
                        Pripad{A::aktualizujTed, {}, "aktualizace"}, Pripad{A::prihlas, {}, "prihlas"},
                        Pripad{A::odhlas, {}, "odhlas"}, Pripad{A::ukoncit, {}, "ukoncit"},
                        Pripad{A::zadna, {}, ""}, Pripad{A::oddelovac, {}, ""}}) {
    // Emptied before each case, so comparing with a list of one entry proves exactly one call, not
    // merely that the right one was among them.
    volani.clear();
    // The item is made by hand with only an action and data, so the outcome cannot depend on a
    // title or on how the menu was built.
    PolozkaMenu polozka;
    polozka.akce = p.akce;
    polozka.data = p.data;
    menu.proved(polozka);
    if (p.ocekavane.empty()) {
      EXPECT_TRUE(volani.empty()) << static_cast<int>(p.akce);
    } else {
      EXPECT_EQ(volani, std::vector<std::string>{p.ocekavane}) << static_cast<int>(p.akce);
    }
  }
}

}  // namespace
}  // namespace tyrka
