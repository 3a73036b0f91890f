// A recording's texts: the title and its fallbacks, the status line, and the summary and transcript cut out of
// the Markdown file.

#include <gtest/gtest.h>

#include <fstream>

#include "library/Nahravka.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// Each test writes small files into a temporary home, builds a Nahravka that points at them, and
// compares the title, status or text it derives. The cases sit in tables that a loop runs through,
// and rows that use the same path delete what an earlier row left there. The parsing tests at the
// end of a title and in Markdown need no files, as they call static functions on plain strings.
void zapisText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // Binary mode keeps "\r\n" and invalid bytes exactly as given. The temporary stream closes at
  // the end of the statement, so the text is on disk before the next read.
  std::ofstream(p, std::ios::binary) << text;
}

// Holds paths only: neither the folder nor the movie exists until a test creates it.
class NahravkaTexty : public test::DocasnyDomovFixture {
 protected:
  fs::path slozka = domov / "schuzka";
  fs::path film = domov / "videa" / "2025-03-14_09-05-07.mov";
};

TEST_F(NahravkaTexty, NadpisBereSouborPakPrepisPakDruh) {
  fs::create_directories(slozka);
  const fs::path prepis = domov / "prepis.md";
  // The heading stands on the second line and ends in "\r\n", yet the expected title has neither
  // the opening line nor a carriage return.
  zapisText(prepis, "úvod\r\n# Porada o rozpočtu\r\n\n## Přepis\n");
  struct Pripad {
    const char* popis;
    std::optional<std::string> nazevTxt;
    bool sPrepisem;
    std::string ocekavany;
  };
  const Pripad pripady[] = {
      {"title file wins", "  Plánování \n", true, "Plánování"},
      {"a blank title file falls back to the transcript", " \n\t ", true, "Porada o rozpočtu"},
      {"no title file, no transcript", std::nullopt, false, "Schůzka"},
      {"a blank title, no transcript", "   ", false, "Schůzka"},
  };
  for (const auto& p : pripady) {
    // Without this, the third row would read the blank file of the second and no longer test a
    // missing one.
    fs::remove(slozka / "nazev.txt");
    if (p.nazevTxt) zapisText(slozka / "nazev.txt", *p.nazevTxt);
    Nahravka n{.id = slozka};
    if (p.sPrepisem) n.vaultSoubor = prepis;
    EXPECT_EQ(n.nadpis(), p.ocekavany) << p.popis;
  }
  Nahravka v{.id = film, .druh = Nahravka::Druh::video};
  EXPECT_EQ(v.nadpis(), "Video");
  // A video's title file lies beside the movie, with ".nazev" added after the full name, ".mov"
  // included. The same object then gives a new title, so the title is read again on each call.
  zapisText(fs::path(film.string() + ".nazev"), "Ukázka\n");
  EXPECT_EQ(v.nadpis(), "Ukázka");
}

TEST(NahravkaNadpis, DatumVZavorceMiziJenNaKonci) {
  // Only one date goes, and only with a space before it and a two-digit month: of two dates at the
  // end, the first stays.
  const std::pair<std::string, std::string> pripady[] = {
      {"Porada (2025-03-14)", "Porada"},
      {"Porada (2025-03-14) pokračování", "Porada (2025-03-14) pokračování"},
      {"Porada(2025-03-14)", "Porada(2025-03-14)"},
      {"Porada (2025-3-14)", "Porada (2025-3-14)"},
      {" (2025-03-14)", ""},
      {"Porada (2025-03-14) (2025-03-15)", "Porada (2025-03-14)"},
  };
  for (const auto& [nadpis, ocekavany] : pripady) EXPECT_EQ(Nahravka::bezDataNaKonci(nadpis), ocekavany) << nadpis;
}

TEST_F(NahravkaTexty, StavSeznamuPodlePrvnihoPlatnehoPravidla) {
  const fs::path prepis = domov / "p.md";
  zapisText(prepis, "# P\n");
  fs::create_directories(film.parent_path());
  struct Pripad {
    Nahravka n;
    bool hotovo;
    std::string stav;
  };
  const Nahravka schuzka{.id = slozka};
  const Nahravka video{.id = film, .druh = Nahravka::Druh::video};
  // Takes the recording by value, so changes for one row don't leak into the shared originals.
  auto s = [](Nahravka n, auto&& uprav) {
    uprav(n);
    return n;
  };
  // The first row sets two flags to show that recording in progress outranks missing speech. Only
  // a video needs the ".hotovo" marker before it waits for a transcript.
  const Pripad pripady[] = {
      {s(schuzka, [](Nahravka& n) { n.rozpracovana = true; n.bezReci = true; }), false, "Nahrává se"},
      {video, false, ""},
      {s(video, [](Nahravka& n) { n.bezReci = true; }), false, "Bez řeči"},
      {video, true, "Čeká na přepis"},
      {s(video, [&](Nahravka& n) { n.vaultSoubor = prepis; }), false, "Přepsáno"},
      {schuzka, false, "Čeká na přepis"},
      {s(schuzka, [](Nahravka& n) { n.bezReci = true; }), false, "Bez řeči"},
      {s(schuzka, [&](Nahravka& n) { n.vaultSoubor = prepis; }), false, "Přepsáno"},
  };
  for (const auto& p : pripady) {
    fs::remove(film.string() + ".hotovo");
    // The marker is empty: its presence alone changes the status.
    if (p.hotovo) zapisText(film.string() + ".hotovo", "");
    EXPECT_EQ(p.n.stav(), p.stav) << p.n.id << " bezReci " << p.n.bezReci;
  }
}

TEST(NahravkaPrepis, ShrnutiAPrepisZMarkdownu) {
  struct Pripad {
    const char* text;
    std::optional<std::string> shrnuti;
    std::optional<std::string> prepis;
  };
  // A section of mere whitespace counts as absent, not as an empty string. In the second row the
  // transcript precedes the summary and is not returned.
  const Pripad pripady[] = {
      {"# T\n\n## Shrnutí\n\n- a\n- b\n\n## Přepis\n\n**[0:00]** Dobrý den\n", "- a\n- b", "**[0:00]** Dobrý den"},
      {"# T\n\n## Přepis\n\nslova\n\n## Shrnutí\n\nshrnutí\n", "shrnutí", std::nullopt},
      {"# T\n\n## Shrnutí\n\nzbytek textu\n", "zbytek textu", std::nullopt},
      {"# T\n\n## Přepis\n\n  text  \n", std::nullopt, "text"},
      {"# T\n\n## Shrnutí\n \n## Přepis\nx", std::nullopt, "x"},
      {"žádný nadpis", std::nullopt, std::nullopt},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Nahravka::shrnutiZTextu(p.text), p.shrnuti) << p.text;
    EXPECT_EQ(Nahravka::prepisZTextu(p.text), p.prepis) << p.text;
  }
}

TEST_F(NahravkaTexty, PrepisCteFinalniJinakZivyATenJenKdyzJeUtf8) {
  const fs::path finalni = domov / "f.md", zivy = domov / "z.md", spatny = domov / "s.md";
  zapisText(finalni, "## Přepis\nfinální");
  zapisText(zivy, "## Přepis\nživý");
  zapisText(spatny, "## Přepis\n\xff\xfe");
  Nahravka n{.id = slozka, .zivyPrepis = zivy};
  EXPECT_TRUE(n.jeZivy());
  EXPECT_EQ(n.prepis(), "živý");
  n.vaultSoubor = finalni;
  EXPECT_FALSE(n.jeZivy());
  EXPECT_EQ(n.prepis(), "finální");
  // The live transcript is still set, but an unreadable final one gives nothing instead of falling
  // back to it.
  n.vaultSoubor = spatny;
  EXPECT_EQ(n.prepis(), std::nullopt);
  EXPECT_EQ(n.textPrepisu(), std::nullopt);
  EXPECT_EQ(Nahravka{.id = slozka}.prepis(), std::nullopt);
}

}  // namespace
}  // namespace tyrka
