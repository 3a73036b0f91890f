/*
 * Checks how transcripts become summaries through a command-line tool, from pure rules on text up
 * to the chain that fetches a prompt from a service and feeds it to the tool. Table tests call
 * static functions without set-up. Fixture tests put a fake tool in a temporary home, replace the
 * clock, the login shell and the log sink, and judge a run by its result, the log and what the
 * fake recorded. A derived fixture adds a fake service and switches summaries on. The class under
 * test keeps its state for the whole process, so set-up and tear-down both reset it and these
 * tests must not run in parallel threads.
 */
#include "upload/ClaudeShrnuti.h"
#include "base/Sluzba.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <mutex>
#include <regex>

#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "upload/FalesnyClaude.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// ---- pure rules ----

struct PripadOver {
  // Also becomes the suffix of the test's name, so it has to be unique in its table and made of
  // ASCII letters, digits and underscores.
  const char* nazev;
  const char* objekt;  // JSON text; empty = nothing
  bool prijato;
};

class OverTvaru : public ::testing::TestWithParam<PripadOver> {};

TEST_P(OverTvaru, AcceptsOnlyTheSummaryShapeAndKeepsTheObjectAsItIs) {
  const auto& p = GetParam();
  std::optional<json> vstup;
  // An empty text would make the parser throw, so it is left as an empty optional and tests the
  // "no object" input.
  if (*p.objekt) vstup = json::parse(p.objekt);
  const auto v = ClaudeShrnuti::over(vstup);
  // Asserted, not expected: a mismatch must end the test before an empty result is dereferenced
  // below.
  ASSERT_EQ(v.has_value(), p.prijato);
  if (p.prijato) {
    EXPECT_EQ(*v, *vstup);  // nothing trimmed, added or removed
  }
}

// The edges worth keeping: a title of spaces and tabs counts as blank, while a lone newline
// passes. The three list members may be missing, null or an array, but not text, an object or a
// number. "s_kym" takes text or null. Unknown members neither spoil the object nor get dropped
// from it.
INSTANTIATE_TEST_SUITE_P(
    Tabulka, OverTvaru,
    ::testing::Values(
        PripadOver{"nic", "", false}, PripadOver{"prazdny", "{}", false},
        PripadOver{"minimalni", R"({"nazev":"A","shrnuti":"B"})", true},
        PripadOver{"navic_klice_zustanou", R"({"nazev":"A","shrnuti":"B","datum":"2025","ucastnici":[1,2]})", true},
        PripadOver{"bez_nazvu", R"({"shrnuti":"B"})", false},
        PripadOver{"nazev_cislo", R"({"nazev":5,"shrnuti":"B"})", false},
        PripadOver{"nazev_mezery_a_taby", R"({"nazev":" \t ","shrnuti":"B"})", false},
        PripadOver{"nazev_jen_novy_radek", R"({"nazev":"\n","shrnuti":"B"})", true},
        PripadOver{"nazev_s_mezerami_kolem", R"({"nazev":"  A  ","shrnuti":"B"})", true},
        PripadOver{"bez_shrnuti", R"({"nazev":"A"})", false},
        PripadOver{"shrnuti_prazdne", R"({"nazev":"A","shrnuti":""})", false},
        PripadOver{"seznamy_pole_a_null", R"({"nazev":"A","shrnuti":"B","klicove_body":[],"namitky":null,"dalsi_kroky":["x"]})", true},
        PripadOver{"klicove_body_text", R"({"nazev":"A","shrnuti":"B","klicove_body":"x"})", false},
        PripadOver{"namitky_objekt", R"({"nazev":"A","shrnuti":"B","namitky":{}})", false},
        PripadOver{"dalsi_kroky_cislo", R"({"nazev":"A","shrnuti":"B","dalsi_kroky":1})", false},
        PripadOver{"s_kym_text_a_null", R"({"nazev":"A","shrnuti":"B","s_kym":"Eva"})", true},
        PripadOver{"s_kym_null", R"({"nazev":"A","shrnuti":"B","s_kym":null})", true},
        PripadOver{"s_kym_cislo", R"({"nazev":"A","shrnuti":"B","s_kym":3})", false},
        PripadOver{"pole_misto_objektu", R"([1,2])", false}),
    [](const auto& info) { return std::string(info.param.nazev); });

struct PripadJson {
  const char* nazev;
  const char* text;
  const char* ocekavano;  // JSON text; empty = nothing
};

class VytahniJson : public ::testing::TestWithParam<PripadJson> {};

// The cut is made before parsing and does not match up braces. `[{"a":1}]` loses its brackets and
// gives the inner object, but `{"a":1} a {"b":2}` is cut as one piece, which is no valid JSON, so
// the result is nothing and not the first object.
TEST_P(VytahniJson, TakesTheObjectFromFirstOpeningToLastClosingBrace) {
  const auto& p = GetParam();
  const auto v = ClaudeShrnuti::vytahniJson(p.text);
  if (!*p.ocekavano) {
    EXPECT_FALSE(v.has_value());
  } else {
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, json::parse(p.ocekavano));
  }
}

// In "} nic {" the last closing brace stands before the first opening one, so there is no range to
// cut; this has to give nothing, like text with no braces at all.
INSTANTIATE_TEST_SUITE_P(
    Tabulka, VytahniJson,
    ::testing::Values(PripadJson{"samotny", R"({"a":1})", R"({"a":1})"},
                      PripadJson{"text_kolem", "Banner v1.0\n{\"a\": {\"b\": 2}}\nHotovo.", R"({"a":{"b":2}})"},
                      PripadJson{"bez_slozenych_zavorek", "jen text", ""},
                      PripadJson{"jen_oteviraci", "{ a", ""},
                      PripadJson{"zavorky_obracene", "} nic {", ""},
                      PripadJson{"dva_objekty", R"({"a":1} a {"b":2})", ""},
                      PripadJson{"neplatny_obsah", "{nejde}", ""},
                      PripadJson{"uvnitr_pole", R"([{"a":1}])", R"({"a":1})"}),
    [](const auto& info) { return std::string(info.param.nazev); });

// The name ends up as an argument of the tool, where a leading dash could be read as an option. A
// dash inside the name is fine, as are dots, underscores and colons; spaces, semicolons, newlines
// and non-ASCII letters are not.
TEST(JmenoModelu, OnlyPlainNamesPass) {
  for (const char* dobre : {"sonnet", "haiku", "claude-opus-4.1", "model_2:latest"})
    EXPECT_TRUE(ClaudeShrnuti::jeProsteJmenoModelu(dobre)) << dobre;
  for (const char* spatne : {"", "-p", "--dangerously-skip-permissions", "a b", "a;rm", "x\ny", "ü"})
    EXPECT_FALSE(ClaudeShrnuti::jeProsteJmenoModelu(spatne)) << spatne;
}

// The caron takes two bytes in UTF-8, so one such letter is 3 bytes and 2 code points but 1
// character. Two of them and an "a" make 7 bytes, 5 code points and a count of 3. Cutting after
// the first character must keep the caron with its letter, and asking for more than there is
// returns the whole text.
TEST(ZnakyTextu, DecomposedLettersCountOnce) {
  const std::string slozene = "c\xCC\x8C";  // c + combining caron: one "č"
  EXPECT_EQ(ClaudeShrnuti::pocetZnaku(slozene + slozene + "a"), 3u);
  EXPECT_EQ(ClaudeShrnuti::pocetZnaku(""), 0u);
  EXPECT_EQ(ClaudeShrnuti::prvnichZnaku(slozene + "ab", 1), slozene);
  EXPECT_EQ(ClaudeShrnuti::prvnichZnaku("ab", 5), "ab");
}

// ---- the tool in a temporary home ----

class ClaudeTest : public ::testing::Test {
 protected:
  ClaudeTest() : claude(domov) {}

  void SetUp() override {
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    // This variable outranks the model passed to a run, so a value inherited from the developer's
    // shell would break the argument checks.
    domov.zrusPromennou("ZRM_CLAUDE_MODEL");
    domov.zrusPromennou("ZRM_TYRKA_TOKEN_SOUBOR");
    // Drops a tool state judged by an earlier test, which would otherwise still count as fresh and
    // point into a home that is gone.
    ClaudeShrnuti::zapomen();
    ClaudeShrnuti::Okoli okoli;
    // Time stands still until posunCas moves it, so the one-hour limit can be tested to the second
    // without waiting.
    okoli.hodiny = [this] {
      std::lock_guard z(mutex_);
      return cas_;
    };
    okoli.milost = 300ms;
    okoli.prihlasovaciShell = claude.shell().string();
    ClaudeShrnuti::nastavOkoli(okoli);
    sys::nastavLogSink([this](std::string_view r) {
      std::lock_guard z(mutex_);
      // Keeps the message alone: 21 characters go from the front and one from the end, so a
      // 30-character line leaves 8. A line shorter than 21 characters would throw here.
      log_.emplace_back(r.substr(21, r.size() - 22));
    });
  }
  // The sink and the clock both hold a pointer to this fixture, so they must be replaced before
  // its members are destroyed.
  void TearDown() override {
    sys::nastavLogSink(nullptr);
    ClaudeShrnuti::nastavOkoli({});
    ClaudeShrnuti::zapomen();
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }

  void posunCas(std::chrono::seconds o) {
    std::lock_guard z(mutex_);
    cas_ += o;
  }
  std::vector<std::string> log() {
    std::lock_guard z(mutex_);
    return log_;
  }
  bool vLogu(const std::string& radek) {
    const auto l = log();
    return std::find(l.begin(), l.end(), radek) != l.end();
  }
  // Lists the tool's working folders still present in the temporary folder. The tests expect none
  // after a run, also when it timed out or could not start.
  std::vector<fs::path> pracovniSlozky() {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(sys::docasnaSlozka()))
      if (e.path().filename().string().rfind("uxo-claude-", 0) == 0) v.push_back(e.path());
    return v;
  }

  // Must stay declared before the fake tool, which is constructed from it; members are built in
  // this order and destroyed in reverse.
  test::DocasnyDomov domov;
  test::FalesnyClaude claude;

 private:
  // Guards the clock and the log lines, since the callbacks that use them may be called from a
  // thread other than the test's.
  std::mutex mutex_;
  std::chrono::system_clock::time_point cas_{std::chrono::sys_days{std::chrono::year{2025} / 3 / 1}};
  std::vector<std::string> log_;
};

TEST_F(ClaudeTest, FindsTheToolAndJudgesItSignedIn) {
  const auto stav = ClaudeShrnuti::zjisti(true);
  EXPECT_EQ(stav.druh, ClaudeShrnuti::Stav::nalezen);
  EXPECT_EQ(stav.verze, "2.1.0 (Claude Code)");
  // The path reported is that of the link, not of the program it leads to.
  EXPECT_EQ(ClaudeShrnuti::binarka(), claude.odkaz().string());
  EXPECT_TRUE(vLogu("claude: Nalezen " + claude.odkaz().string()));
}

TEST_F(ClaudeTest, SummaryRunGetsTheExactArgumentsPromptEnvironmentAndLowPriority) {
  // These two variables are set here so that the check on the child's environment below proves
  // they are removed, not merely absent.
  domov.nastavPromennou("CLAUDECODE", "1");
  domov.nastavPromennou("CLAUDE_CODE_ENTRYPOINT", "cli");
  domov.nastavPromennou("PATH", "/nas/path:/usr/bin:/bin");
  const std::string prompt = "Shrň tuto poradu.\nPřepis: ...";

  const auto shrnuti = ClaudeShrnuti::spust(prompt, "opus", 60);

  ASSERT_TRUE(shrnuti.has_value());
  EXPECT_EQ((*shrnuti)["nazev"], "Porada o rozpočtu");
  EXPECT_EQ((*shrnuti)["datum"], "2025-03-01");  // extra members passed on
  // The record puts each argument in brackets, which makes the empty value after --tools visible
  // as "[]".
  EXPECT_EQ(test::radkySouboru(claude.zaznam("argumenty")),
            (std::vector<std::string>{"[-p]", "[--model]", "[opus]", "[--tools]", "[]", "[--strict-mcp-config]",
                                      "[--no-session-persistence]", "[--setting-sources]", "[local]"}));
  EXPECT_EQ(test::prectiSoubor(claude.zaznam("vstup")), prompt);

  const auto prostredi = test::radkySouboru(claude.zaznam("prostredi"));
  for (const auto& r : prostredi) {
    EXPECT_NE(r.rfind("CLAUDECODE=", 0), 0u) << r;
    EXPECT_NE(r.rfind("CLAUDE_CODE_ENTRYPOINT=", 0), 0u) << r;
  }
  // The order decides which programs the tool finds first: the folder of the real program, the
  // folder of the link, two fixed folders, the login shell's, and last the PATH of this process.
  const std::string ocekavanyPath = "PATH=" + fs::canonical(claude.skutecny()).parent_path().string() + ":" +
                                    claude.odkaz().parent_path().string() +
                                    ":/opt/homebrew/bin:/usr/local/bin:/z/prihlasovaciho/shellu:/nas/path:/usr/bin:/bin";
  EXPECT_NE(std::find(prostredi.begin(), prostredi.end(), ocekavanyPath), prostredi.end()) << ocekavanyPath;

  const fs::path slozka = test::radkySouboru(claude.zaznam("slozka")).at(0);
  EXPECT_TRUE(std::regex_match(slozka.filename().string(),
                               std::regex("uxo-claude-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << slozka;
  // Both sides are resolved because the temporary folder may be reached through a symbolic link.
  // The parent is compared since the working folder itself is already gone, as the next check
  // demands.
  EXPECT_EQ(fs::canonical(slozka.parent_path()), fs::canonical(sys::docasnaSlozka()));
  EXPECT_FALSE(fs::exists(slozka));

  errno = 0;
  const int nas = ::getpriority(PRIO_PROCESS, 0);
  // The child runs 15 steps nicer than this process, capped at 19: from 0 it gets 15, from 10 it
  // gets 19.
  EXPECT_EQ(std::stoi(test::prectiSoubor(claude.zaznam("nice"))), std::min(19, nas + 15));
  // The running time in this line varies, so its beginning and end are checked apart.
  const auto posledni = log().back();
  EXPECT_EQ(posledni.rfind("claude: shrnuto (opus) za ", 0), 0u) << posledni;
  EXPECT_TRUE(posledni.ends_with(" s: Porada o rozpočtu")) << posledni;
}

TEST_F(ClaudeTest, ModelFromTheEnvironmentWinsAndAModelThatIsNoPlainNameIsReplaced) {
  // An unusable model name does not fail the run; the default takes its place and the log says so.
  ASSERT_TRUE(ClaudeShrnuti::spust("p", "--dangerously-skip-permissions", 60).has_value());
  EXPECT_EQ(test::radkySouboru(claude.zaznam("argumenty")).at(2), "[sonnet]");
  EXPECT_TRUE(vLogu("claude: model ze serveru není prosté jméno, použit sonnet"));

  domov.nastavPromennou("ZRM_CLAUDE_MODEL", "haiku");
  // Remembers the log's length so that the last line checked below is known to come from the
  // second run.
  const auto l = log().size();
  ASSERT_TRUE(ClaudeShrnuti::spust("p", "opus", 60).has_value());
  EXPECT_EQ(test::radkySouboru(claude.zaznam("argumenty")).at(2), "[haiku]");
  const auto radky = log();
  ASSERT_GT(radky.size(), l);
  EXPECT_EQ(radky.back().rfind("claude: shrnuto (haiku) za ", 0), 0u) << radky.back();
}

TEST_F(ClaudeTest, ChildIgnoringTerminateIsKilledAfterTheTimeOut) {
  claude.nastavRezim("spi");
  // The version check still succeeds in this mode, so the failure below belongs to the summary run
  // itself.
  ASSERT_EQ(ClaudeShrnuti::zjisti(false).druh, ClaudeShrnuti::Stav::nalezen);
  EXPECT_FALSE(ClaudeShrnuti::spust("p", "sonnet", 1.0).has_value());
  EXPECT_TRUE(vLogu("claude: vypršel čas 1 s"));
  EXPECT_TRUE(pracovniSlozky().empty());
}

TEST_F(ClaudeTest, RunnerGivesNothingForAnOverrunEvenWithOutputAndSurvivesAChildNotReadingItsInput) {
  // The shell prints a line before it starts to ignore SIGTERM. What it had written by the time
  // limit must not come back as a result.
  const auto v = ClaudeShrnuti::spustSync("/bin/sh", {"-c", "trap '' TERM; echo vystup; while :; do sleep 1; done"},
                                          std::nullopt, std::nullopt, 0.5, false);
  EXPECT_FALSE(v.has_value());
  // The limit is logged in whole seconds, so 0.5 appears as 0.
  EXPECT_TRUE(vLogu("claude: vypršel čas 0 s"));

  // With 4 MiB to write and a child that exits without reading, the writer meets a closed pipe.
  // That must neither hang nor end this process by SIGPIPE, and the child's exit code must still
  // be returned.
  const std::string dlouhy(4 << 20, 'x');  // far more than a pipe holds
  const auto w = ClaudeShrnuti::spustSync("/bin/sh", {"-c", "exit 3"}, dlouhy, std::nullopt, 30, false);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->kod, 3);
  EXPECT_TRUE(pracovniSlozky().empty());

  EXPECT_FALSE(ClaudeShrnuti::spustSync("/neni/takovy/program", {}, std::nullopt, std::nullopt, 5, false));
  EXPECT_TRUE(pracovniSlozky().empty());
}

TEST_F(ClaudeTest, LoginInTheFailureEmptiesTheCacheOtherFailuresDoNot) {
  ASSERT_EQ(ClaudeShrnuti::zjisti(false).druh, ClaudeShrnuti::Stav::nalezen);
  ASSERT_EQ(claude.behuVerze(), 1);

  claude.nastavRezim("chyba");
  EXPECT_FALSE(ClaudeShrnuti::spust("p", "sonnet", 60).has_value());
  EXPECT_TRUE(vLogu("claude: skončil 1: something broke"));
  // An ordinary failure says nothing about the sign-in, so the cached state stays and the version
  // count remains 1.
  ClaudeShrnuti::zjisti(false);
  EXPECT_EQ(claude.behuVerze(), 1);

  // The word is recognised in any case, here as "/LOGIN".
  claude.nastavRezim("login");
  EXPECT_FALSE(ClaudeShrnuti::spust("p", "sonnet", 60).has_value());
  EXPECT_TRUE(vLogu("claude: skončil 1: Please run /LOGIN first"));
  // The failed run just empties the cache; the tool is asked for its version again at the next
  // zjisti, which brings the count to 2.
  EXPECT_EQ(claude.behuVerze(), 1);
  ClaudeShrnuti::zjisti(false);
  EXPECT_EQ(claude.behuVerze(), 2);
}

TEST_F(ClaudeTest, StateIsJudgedOncePerHourUnlessAskedAnew) {
  ClaudeShrnuti::zjisti(false);
  ClaudeShrnuti::zjisti(false);
  // At 3599 s the state still holds; the one second added later makes 3600 s and it is judged
  // again.
  posunCas(3599s);
  ClaudeShrnuti::zjisti(false);
  EXPECT_EQ(claude.behuVerze(), 1);
  const auto l = log();
  EXPECT_EQ(std::count(l.begin(), l.end(), "claude: Nalezen " + claude.odkaz().string()), 1);

  posunCas(1s);
  ClaudeShrnuti::zjisti(false);
  EXPECT_EQ(claude.behuVerze(), 2);
  // Passing true skips the cache even though the state was judged a moment ago.
  ClaudeShrnuti::zjisti(true);
  EXPECT_EQ(claude.behuVerze(), 3);
}

TEST_F(ClaudeTest, ToolThatOthersMayChangeIsNotRun) {
  ::chmod(claude.skutecny().c_str(), 0775);
  // Mode 0775 lets the group write to the program behind the link. The refusal comes before any
  // run, hence the version count of 0, and the tool is reported as not found.
  const auto stav = ClaudeShrnuti::zjisti(true);
  EXPECT_EQ(stav.druh, ClaudeShrnuti::Stav::nenalezen);
  EXPECT_EQ(claude.behuVerze(), 0);
  EXPECT_TRUE(vLogu("claude: " + claude.odkaz().string() + " se nespouští (smí ho měnit i jiní)"));
}

TEST_F(ClaudeTest, SwitchingOnStoresTheMomentAndForgetsTheState) {
  EXPECT_FALSE(ClaudeShrnuti::zapnuto());
  // A feature not yet switched on reads as the latest possible moment, not as zero.
  EXPECT_EQ(ClaudeShrnuti::zapnutoOd(), std::chrono::system_clock::time_point::max());
  ClaudeShrnuti::zjisti(false);
  ClaudeShrnuti::nastavZapnuto(true);
  EXPECT_TRUE(ClaudeShrnuti::zapnuto());
  const auto od = ClaudeShrnuti::zapnutoOd();
  ClaudeShrnuti::zjisti(false);
  // The clock has not moved, so the second version run can come just from the switch having
  // emptied the cache.
  EXPECT_EQ(claude.behuVerze(), 2);
  posunCas(10s);
  ClaudeShrnuti::nastavZapnuto(false);
  // Switching off keeps the stored moment; switching on again replaces it, here with one 10 s
  // later.
  EXPECT_EQ(ClaudeShrnuti::zapnutoOd(), od);
  ClaudeShrnuti::nastavZapnuto(true);
  EXPECT_EQ(ClaudeShrnuti::zapnutoOd() - od, 10s);
}

// ---- the prompt from the service and the whole chain ----

class ShrnutiSluzbyTest : public ClaudeTest {
 protected:
  // The base set-up goes first: it replaces the shared settings and the tool's surroundings, and
  // the switch has to be stored after that to last into the test.
  void SetUp() override {
    ClaudeTest::SetUp();
    domov.nastavServer(sluzba.adresa());
    domov.ulozToken("tajny-token");
    ClaudeShrnuti::nastavZapnuto(true);
  }
  test::FakeService sluzba;
};

TEST_F(ShrnutiSluzbyTest, PromptRequestCarriesTheRecordingAndItsOrganisation) {
  sluzba.nastavPromptShrnuti("Napiš shrnutí.", std::nullopt);
  const fs::path schuzka = domov / "Movies/zrm-nahravky/schuzky/2025-03-01_10-00-00";
  fs::create_directories(schuzka);
  // The organisation is read from the folder of the recording with the given id, and the newline
  // at the end must not reach the header.
  std::ofstream(schuzka / "org.txt") << "org-42\n";

  const auto p = ClaudeShrnuti::prompt("schuzka", "2025-03-01_10-00-00", "Porada", 300, "Text přepisu", serverTyrky(), "tajny-token");

  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->first, "Napiš shrnutí.");
  EXPECT_EQ(p->second, "sonnet");  // the service named no model
  const auto z = sluzba.posledni("/api/shrnuti/prompt");
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->hlavicka("Authorization"), "Bearer tajny-token");
  EXPECT_EQ(z->hlavicka("x-uxo-org"), "org-42");
  EXPECT_EQ(z->hlavicka("Content-Type"), "application/json");
  EXPECT_EQ(z->json(), (json{{"druh", "schuzka"}, {"id", "2025-03-01_10-00-00"}, {"nazev", "Porada"},
                             {"delka", 300}, {"prepis", "Text přepisu"}}));
}

// Three replies that cannot be used: an empty prompt although a model is named, a reply with no
// prompt, and a status of 500 although its body holds a prompt.
TEST_F(ShrnutiSluzbyTest, UnusablePromptRepliesGiveNothing) {
  sluzba.nastavPromptShrnuti("", std::string("sonnet"));
  EXPECT_FALSE(ClaudeShrnuti::prompt("schuzka", "x", "T", 1, "p", serverTyrky(), "t"));
  sluzba.nastav("POST", "/api/shrnuti/prompt", [](const auto&) { return test::OdpovedSluzby::json({{"model", "x"}}); });
  EXPECT_FALSE(ClaudeShrnuti::prompt("schuzka", "x", "T", 1, "p", serverTyrky(), "t"));
  sluzba.nastav("POST", "/api/shrnuti/prompt", [](const auto&) { return test::OdpovedSluzby::json({{"prompt", "a"}}, 500); });
  EXPECT_FALSE(ClaudeShrnuti::prompt("schuzka", "x", "T", 1, "p", serverTyrky(), "t"));
}

TEST_F(ShrnutiSluzbyTest, ShortTranscriptsAskNothingAndLongEnoughOnesAreSummarised) {
  sluzba.nastavPromptShrnuti("Napiš shrnutí.", std::string("opus"));
  std::string prepis;
  // The limit is 80 characters as a reader counts them. Counting code points (158) or bytes (237)
  // would let this text through.
  for (int i = 0; i < 79; ++i) prepis += "c\xCC\x8C";  // 79 characters, 158 code points
  EXPECT_FALSE(ClaudeShrnuti::shrn("schuzka", "s1", "T", 100, prepis, serverTyrky(), "tajny-token"));
  // The length is checked before anything is sent, so a short transcript costs no request.
  EXPECT_EQ(sluzba.pocet("/api/shrnuti/prompt"), 0u);

  prepis += "a";
  const auto shrnuti = ClaudeShrnuti::shrn("schuzka", "s1", "T", 100, prepis, serverTyrky(), "tajny-token");
  ASSERT_TRUE(shrnuti.has_value());
  EXPECT_EQ(sluzba.pocet("/api/shrnuti/prompt"), 1u);
  EXPECT_EQ(test::radkySouboru(claude.zaznam("argumenty")).at(2), "[opus]");
  // The tool's input is the service's prompt alone; the transcript goes to the service and is not
  // appended here.
  EXPECT_EQ(test::prectiSoubor(claude.zaznam("vstup")), "Napiš shrnutí.");
}

TEST_F(ShrnutiSluzbyTest, SwitchedOffOrNoPromptGivesNothing) {
  // Long enough to pass the length limit, so the empty results below have other causes.
  std::string prepis(100, 'a');
  sluzba.nastav("POST", "/api/shrnuti/prompt", [](const auto&) { return test::OdpovedSluzby::json({}, 500); });
  EXPECT_FALSE(ClaudeShrnuti::shrn("schuzka", "s1", "T", 100, prepis, serverTyrky(), "tajny-token"));
  EXPECT_TRUE(vLogu("claude: prompt ze serveru nepřišel"));

  ClaudeShrnuti::nastavZapnuto(false);
  // Clears the request made by the first call, so that the count of 0 speaks for the switched-off
  // call alone.
  sluzba.vymazZaznam();
  EXPECT_FALSE(ClaudeShrnuti::shrn("schuzka", "s1", "T", 100, prepis, serverTyrky(), "tajny-token"));
  EXPECT_EQ(sluzba.pocet("/api/shrnuti/prompt"), 0u);
}

}  // namespace
}  // namespace tyrka
