// The meeting-movie loop and the audio-now loop on fixture meeting folders with a moved clock: the order and
// the commit query of the movies, the final outcome of a failure, the 7-day and 24-hour windows, and the
// audio-now loop started at the end of every movie run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "base/Cas.h"
#include "base/MovSchuzky.h"
#include "base/OrgNahravky.h"
#include "SchuzkyNaSluzbe.h"
#include "support/MediaFixtury.h"
#include "support/SluzbaNahravek.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Dotaz = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

// Reads the side file from disk at each call, so an expectation sees what the loop really stored.
// A missing or broken file makes the parse throw, which fails the test.
json mov(const fs::path& slozka) {
  std::ifstream f(slozka / "mov.json");
  return json::parse(f);
}

// One recorded call of the movie upload. The fields are copies, because the hook receives
// references that need not outlive the call.
struct Volani {
  fs::path soubor;
  std::string id;
  std::string zaklad;
  Dotaz dotaz;
  std::string token;
};

// Replaces the movie upload, the failure notice and the folder listing with hooks that record
// their calls, while sound uploads and cleaning reports still reach the fixture service. A test
// prepares folders, calls a loop, then compares the records, the side files and the log.
class Filmy : public test::SchuzkyNaSluzbe {
 protected:
  // Every hook captures the fixture by pointer and writes to the members below, so the fixture has
  // to outlive any job that can still call them.
  void upravZavislosti(Odesilac::Zavislosti& z) override {
    z.dorovnej = [this](const fs::path& soubor, const std::string& id, const std::string& zaklad, const Dotaz& dotaz,
                        const std::string& token) -> std::string {
      std::lock_guard l(zamek);
      // Recorded before the failure is raised, so a failed attempt counts in volani just like a
      // successful one.
      volani.push_back({soubor, id, zaklad, dotaz, token});
      if (selhani) throw std::runtime_error("HTTP 503");
      return odpoved;
    };
    z.zvukHnedSelhal = [this](const std::string& id, const std::string& duvod) {
      std::lock_guard l(zamek);
      oznameno.push_back(id + " " + duvod);
    };
    z.vypisSchuzky = [this](const fs::path& koren) {
      // Counts and then passes on to the real listing, so behaviour stays the same and a test can
      // prove that a run never walked the recordings root.
      ++vypisu;
      return Odesilac::slozkySchuzek(koren);
    };
    // Jobs run on the caller's thread, so a test sees a whole run.
    z.naPozadi = [](Odesilac::Priorita, std::function<void()> prace) {
      // The audio-now loop that a movie run starts at its end also comes through here, nested in
      // the movie job. Both are therefore over by the time movHned returns to the test.
      prace();
      return true;
    };
  }
  void SetUp() override {
    SchuzkyNaSluzbe::SetUp();
    // The clock is set after the base fixture's own set-up and stays at this moment. The ages in
    // the tests below count from it, for instance a meeting named 2025-03-02_09-00-00 is one hour
    // old.
    ted = *casZNazvu("2025-03-02_10-00-00");
  }

  // A meeting with a finished movie waiting, named by its local start time.
  fs::path sFilmem(const std::string& nazev, const json& klice) {
    // The creation time is derived from the folder name, so the two sources of a meeting's age
    // agree here; tests of the windows set them apart on purpose.
    const auto slozka = schuzka(nazev, {{"status", "completed"}, {"created_at", casIso(*casZNazvu(nazev))}});
    MovSchuzky::zapis(slozka, klice);
    return slozka;
  }
  fs::path koren() const { return domov / "Movies/zrm-nahravky"; }

  std::mutex zamek;
  std::vector<Volani> volani;
  std::vector<std::string> oznameno;  // what the user was told of failed immediate uploads
  bool selhani = false;
  int vypisu = 0;  // listings of the meeting folders
  std::string odpoved = R"({"ok": true})";
  test::SluzbaNahravek nahravky{sluzba};
};

// Both movies are due, so one run must send both, the later start first, and must mark each as
// done before a second run looks at them.
TEST_F(Filmy, NejnovejsiPrvniSDotazemPotvrzeni) {
  const auto starsi = sFilmem("2025-03-01_09-00-00", {{"stav", "ok"}, {"delka", 42}, {"zacatek", "2025-03-01T08:00:00Z"}});
  // A title of nothing but white space counts as no title, so the query below carries the general
  // name "Schůzka".
  std::ofstream(starsi / "nazev.txt") << "  \n";
  // This side file has no length and asks for no transcript: the query then gives the length as
  // "0" and leaves out the "prepis" pair that the older movie gets.
  const auto novejsi = sFilmem("2025-03-02_09-00-00", {{"stav", "ok"}, {"po_preruseni", true}, {"bez_prepisu", true}});
  std::ofstream(novejsi / "nazev.txt") << "Porada\n";
  odesilac->movHned(koren());

  ASSERT_EQ(volani.size(), 2u);
  EXPECT_EQ(volani[0].id, "2025-03-02_09-00-00");
  EXPECT_EQ(volani[0].soubor, novejsi / "schuzka.mov");
  EXPECT_EQ(volani[0].zaklad, "/api/n");
  EXPECT_EQ(volani[0].token, "tajny-token");
  // The query is a vector of pairs, so this comparison checks the order of the parameters as well
  // as their values.
  EXPECT_EQ(volani[0].dotaz, (Dotaz{{"druh", "schuzka"}, {"nazev", "Porada"}, {"delka", "0"}, {"zacatek", ""}}));
  EXPECT_EQ(volani[1].id, "2025-03-01_09-00-00");
  EXPECT_EQ(volani[1].dotaz, (Dotaz{{"druh", "schuzka"},
                                    {"nazev", "Schůzka"},
                                    {"delka", "42"},
                                    {"zacatek", "2025-03-01T08:00:00Z"},
                                    {"prepis", "mac"}}));
  for (const auto& s : {starsi, novejsi}) {
    EXPECT_EQ(mov(s)["server"], "hotovo");
    // The stamp is the fixture's fixed clock and not the machine's time, which is why it can be
    // compared exactly.
    EXPECT_EQ(mov(s)["server_cas"], casIso(ted));
  }
  EXPECT_EQ(log.radky(), (std::vector<std::string>{"schůzka 2025-03-02_09-00-00: schuzka.mov na serveru (0 s)",
                                                   "schůzka 2025-03-01_09-00-00: schuzka.mov na serveru (42 s)"}));
  // Each movie's cleaning report follows it.
  EXPECT_EQ(nahravky.prijate(), (std::vector<std::string>{"cisteni 2025-03-02_09-00-00", "cisteni 2025-03-01_09-00-00"}));
  EXPECT_FALSE(odesilac->movBezi());

  // The "server" key written by the first run takes both movies out of the waiting state, so the
  // number of uploads stays at two.
  odesilac->movHned(koren());
  EXPECT_EQ(volani.size(), 2u);
}

// A failed movie upload is not retried. The outcome is stored as final, and that releases the
// meeting's sound, which the audio-now loop holds back while a movie is still waiting.
TEST_F(Filmy, SelhaniJeKonecneSChybouAJednimRadkemLogu_ZvukPakJdeHned) {
  const auto slozka = sFilmem("2025-03-02_09-00-00", {{"stav", "ok"}, {"delka", 5}});
  // Without a mix in the folder the audio-now loop would have no sound to send after the movie
  // fails.
  test::udelejTon(slozka, "smichano.m4a", {.delka_s = 2});
  selhani = true;
  odesilac->movHned(koren());

  ASSERT_EQ(volani.size(), 1u);
  EXPECT_EQ(mov(slozka)["server"], "selhalo");
  EXPECT_EQ(mov(slozka)["chyba"], "HTTP 503");
  // The time stamp belongs to a successful upload alone; a failure stores its reason instead.
  EXPECT_FALSE(mov(slozka).contains("server_cas"));
  const auto radky = log.radky();
  ASSERT_GE(radky.size(), 1u);
  EXPECT_EQ(radky[0], "schůzka 2025-03-02_09-00-00: schuzka.mov se neposlal (HTTP 503), posílám starou cestou");
  // The audio-now loop started at the end of the run sent the meeting's audio instead.
  EXPECT_EQ(nahravky.prijate(), (std::vector<std::string>{"zvuk 2025-03-02_09-00-00", "cisteni 2025-03-02_09-00-00"}));
  ASSERT_EQ(radky.size(), 2u);
  // Just the start of the line is compared, because the size in kB that follows depends on the
  // encoder.
  EXPECT_EQ(radky[1].rfind("schůzka 2025-03-02_09-00-00: zvuk hned na serveru (", 0), 0u) << radky[1];
  EXPECT_FALSE(odesilac->zvukHnedBezi());

  odesilac->movHned(koren());
  EXPECT_EQ(volani.size(), 1u);  // never tried again
  // The sound is already marked as sent and the movie as failed, so the second run has nothing to
  // do and logs nothing.
  EXPECT_EQ(log.radky().size(), 2u);
}

// The recorder hands the stopped meeting over by value: only its movie goes, then its sound when the movie
// failed, and the recordings root is never listed; a screen video is not this loop's to send.
TEST_F(Filmy, NahravkaPredanaHodnotouBezVypisuKorene) {
  // This movie is due as well and would go out in a run over the root, so its untouched side file
  // shows that the run kept to the recording it was given.
  const auto jina = sFilmem("2025-03-02_08-00-00", {{"stav", "ok"}, {"delka", 7}});
  const auto slozka = sFilmem("2025-03-02_09-00-00", {{"stav", "ok"}, {"delka", 5}});
  test::udelejTon(slozka, "smichano.m4a", {.delka_s = 2});
  selhani = true;
  odesilac->movHned(ZaznamNahravky::schuzky(slozka));

  ASSERT_EQ(volani.size(), 1u);
  EXPECT_EQ(volani[0].soubor, slozka / "schuzka.mov");
  EXPECT_EQ(mov(slozka)["server"], "selhalo");
  EXPECT_FALSE(mov(jina).contains("server"));
  EXPECT_EQ(nahravky.prijate(), (std::vector<std::string>{"zvuk 2025-03-02_09-00-00", "cisteni 2025-03-02_09-00-00"}));
  // Zero also covers the audio-now loop that followed the failure: it was given the same single
  // recording and did not fall back to listing the root.
  EXPECT_EQ(vypisu, 0);
  EXPECT_FALSE(odesilac->movBezi());
  EXPECT_FALSE(odesilac->zvukHnedBezi());

  odesilac->movHned(ZaznamNahravky{domov / "Movies/zrm-nahravky/videa/2025-03-02_09-30-00.mov", DruhNahravky::video,
                                   "2025-03-02_09-30-00", ""});
  EXPECT_EQ(volani.size(), 1u);
  EXPECT_EQ(vypisu, 0);
}

TEST_F(Filmy, SoukromaSchuzkaNeposilaFilm) {
  const auto slozka = sFilmem("2025-03-02_09-00-00", {{"stav", "ok"}});
  // Privacy is set in metadata.json after the movie was finished, so the loop has to look there
  // and cannot rely on mov.json.
  json m = meta(slozka);
  m["soukroma"] = true;
  std::ofstream(slozka / "metadata.json") << m.dump();
  odesilac->movHned(koren());
  EXPECT_TRUE(volani.empty());
  // The refusal is stored under "server" like any other outcome, so the movie stops waiting and
  // later runs pass over it.
  EXPECT_EQ(mov(slozka)["server"], "soukroma");
  // Nothing at all reaches the service for a private meeting, neither its sound nor a cleaning
  // report.
  EXPECT_TRUE(sluzba.pozadavky().empty());
}

TEST_F(Filmy, OdpovedJinaOrganizacePrepiseBocniSoubor) {
  const auto slozka = sFilmem("2025-03-02_09-00-00", {{"stav", "ok"}});
  // The side file names org-1 before the upload and does not change during it, so the organisation
  // in the reply may replace it.
  OrgNahravky::zapamatuj(slozka, "org-1");
  odpoved = R"({"org": {"id": "org-9"}})";
  odesilac->movHned(koren());
  EXPECT_EQ(OrgNahravky::org(slozka), "org-9");
}

// The window is measured from the start time in the folder name and its end is exclusive. A
// meeting from 2025-03-01 09:00 still waits one second before 2025-03-08 09:00 and no longer waits
// at that moment. A start in the future waits too, while a name that is no time never does.
TEST_F(Filmy, FilmCekaSedmDniOdCasuVNazvu) {
  const auto zacatek = *casZNazvu("2025-03-01_09-00-00");
  struct Pripad {
    const char* nazev;
    std::string slozka;
    json mov;
    std::chrono::system_clock::time_point ted;
    bool ceka;
  };
  const std::string s = "2025-03-01_09-00-00";
  // What counts is that a "server" key exists, whatever its value: even null ends the waiting. The
  // "stav" value must be the text "ok", so a boolean true is refused.
  const Pripad pripady[] = {
      {"pred_koncem", s, {{"stav", "ok"}}, zacatek + 7 * 24h - 1s, true},
      {"presne_sedm_dni", s, {{"stav", "ok"}}, zacatek + 7 * 24h, false},
      {"v_budoucnu", s, {{"stav", "ok"}}, zacatek - 1h, true},
      {"nazev_neni_cas", "schuzka-1", {{"stav", "ok"}}, zacatek, false},
      {"stav_selhal", s, {{"stav", "selhal"}}, zacatek, false},
      {"server_hotovo", s, {{"stav", "ok"}, {"server", "hotovo"}}, zacatek, false},
      {"server_cokoli", s, {{"stav", "ok"}, {"server", nullptr}}, zacatek, false},
      {"stav_jineho_typu", s, {{"stav", true}}, zacatek, false},
  };
  for (const auto& p : pripady) {
    // The case name is a parent folder of its own, since the last folder's name has to stay a
    // plain start time for the window to be read from it.
    const auto slozka = domov / "pripady" / p.nazev / p.slozka;
    fs::create_directories(slozka);
    std::ofstream(slozka / "mov.json") << p.mov.dump();
    EXPECT_EQ(Odesilac::movCeka(slozka, p.ted), p.ceka) << p.nazev;
  }
  // A folder without a side file, and below one whose side file holds an array, both count as not
  // waiting, and neither may throw.
  const auto bez = domov / "pripady/bez" / s;
  fs::create_directories(bez);
  EXPECT_FALSE(Odesilac::movCeka(bez, zacatek));
  std::ofstream(bez / "mov.json") << "[1]";
  EXPECT_FALSE(Odesilac::movCeka(bez, zacatek));
}

// ---- the audio-now loop ----

class ZvukHned : public Filmy {
 protected:
  // A finished meeting that the audio-now loop would send as it stands: one hour old and with a
  // mix. The keys in navic overwrite these defaults, so each case changes just what it is about.
  fs::path hotova(const std::string& nazev, const json& navic = json::object()) {
    json m{{"status", "completed"}, {"created_at", casIso(ted - 1h)}};
    m.update(navic);
    const auto slozka = schuzka(nazev, m);
    test::udelejTon(slozka, "smichano.m4a", {.delka_s = 2});
    return slozka;
  }
};

TEST_F(ZvukHned, OknoDvacetCtyriHodinOdCreatedAt) {
  struct Pripad {
    const char* nazev;
    json createdAt;
    bool poslano;
  };
  // Age is taken from "created_at" and not from the folder name. The third folder's name lies 23 h
  // 58 min back, yet the meeting is refused because its time carries fractions of a second; a
  // number is refused as well. Exactly 24 hours is already too old, and a time in the future is
  // accepted.
  const Pripad pripady[] = {
      {"2025-03-01_10-01-00", casIso(ted - 23h - 59min), true},
      {"2025-03-01_10-00-00", casIso(ted - 24h), false},
      {"2025-03-01_10-02-00", casIso(ted - 1h).substr(0, 19) + ".000Z", false},
      {"2025-03-01_10-03-00", casIso(ted + 1h), true},
      {"2025-03-01_10-04-00", 12345, false},
  };
  for (const auto& p : pripady) hotova(p.nazev, {{"created_at", p.createdAt}});
  odesilac->zvukHned(koren());
  for (const auto& p : pripady) {
    EXPECT_EQ(nahravky.zvuk(p.nazev).has_value(), p.poslano) << p.nazev;
    // The mark in metadata.json must agree with what the service received, otherwise a sent
    // meeting would go again or an unsent one would be forgotten.
    EXPECT_EQ(meta(domov / "Movies/zrm-nahravky/schuzky" / p.nazev).contains("zvuk_hned"), p.poslano) << p.nazev;
  }
}

TEST_F(ZvukHned, FilmCekajiciNeboNaServeruZvukPreskoci) {
  struct Pripad {
    const char* nazev;
    json mov;
    json navic;
    bool poslano;
  };
  // The sound goes when no movie will carry it: after a failed upload or a movie that was never
  // finished properly. It stays when the movie is waiting or delivered, when the meeting is
  // private or still recording, or when its metadata already holds "zvuk_hned" or "server".
  const Pripad pripady[] = {
      {"2025-03-02_08-00-00", {{"stav", "ok"}}, json::object(), false},
      {"2025-03-02_08-01-00", {{"stav", "ok"}, {"server", "hotovo"}}, json::object(), false},
      {"2025-03-02_08-02-00", {{"stav", "ok"}, {"server", "selhalo"}}, json::object(), true},
      {"2025-03-02_08-03-00", {{"stav", "selhal"}}, json::object(), true},
      {"2025-03-02_08-04-00", {{"stav", "ok"}, {"server", "soukroma"}}, {{"soukroma", true}}, false},
      {"2025-03-02_08-05-00", json(), {{"zvuk_hned", ""}}, false},
      {"2025-03-02_08-06-00", json(), {{"server", "odeslano"}}, false},
      {"2025-03-02_08-07-00", json(), {{"status", "recording"}}, false},
  };
  for (const auto& p : pripady) {
    const auto slozka = hotova(p.nazev, p.navic);
    // A null value stands for a meeting without mov.json, so in those rows the metadata alone
    // decides.
    if (!p.mov.is_null()) MovSchuzky::zapis(slozka, p.mov);
  }
  odesilac->zvukHned(koren());
  for (const auto& p : pripady) EXPECT_EQ(nahravky.zvuk(p.nazev).has_value(), p.poslano) << p.nazev;
}

TEST_F(ZvukHned, Po200ZapiseZvukHnedJednouAKopieZmizi_401NicNezapise) {
  const auto slozka = hotova("2025-03-02_09-00-00");
  OrgNahravky::zapamatuj(slozka, "org-1");
  // The fault applies to one request, so the first run gets 401 and the second one goes through.
  sluzba.nastavPoruchu("PUT", "/api/nahravka/.*/zvuk", {.stav = 401, .kolikrat = 1});
  odesilac->zvukHned(koren());
  EXPECT_EQ(sluzba.pocet("/api/nahravka/2025-03-02_09-00-00/zvuk"), 1u);
  EXPECT_FALSE(meta(slozka).contains("zvuk_hned"));
  // The reduced upload copy is removed after a failure too, and the next run makes a new one.
  EXPECT_FALSE(fs::exists(slozka / "server-hned.m4a"));
  EXPECT_EQ(log.radky(),
            std::vector<std::string>{"schůzka 2025-03-02_09-00-00: zvuk hned se na server nedostal (HTTP 401), "
                                     "zkusím to znovu"});
  // Cleared so that the comparison below sees the lines of the second run alone.
  log.vymaz();

  odesilac->zvukHned(koren());
  const auto z = sluzba.posledni("/api/nahravka/2025-03-02_09-00-00/zvuk");
  EXPECT_EQ(z->hlavicka("Content-Type"), "audio/mp4");
  EXPECT_EQ(z->hlavicka("Authorization"), "Bearer tajny-token");
  EXPECT_EQ(z->hlavicka("x-uxo-org"), "org-1");
  EXPECT_EQ(meta(slozka)["zvuk_hned"], casIso(ted));
  EXPECT_FALSE(fs::exists(slozka / "server-hned.m4a"));
  // The size is the received body in whole kB, rounded down by the integer division.
  EXPECT_EQ(log.radky(), std::vector<std::string>{"schůzka 2025-03-02_09-00-00: zvuk hned na serveru (" +
                                                  std::to_string(z->velikostTela / 1024) + " kB)"});
  EXPECT_EQ(nahravky.prijate().back(), "cisteni 2025-03-02_09-00-00");

  odesilac->zvukHned(koren());
  // Two requests in total, the refused one and the accepted one: the "zvuk_hned" mark keeps the
  // third run from sending again.
  EXPECT_EQ(sluzba.pocet("/api/nahravka/2025-03-02_09-00-00/zvuk"), 2u);
}

// A service that answers 500 run after run: the meeting is tried at every run, its failure logged once with
// the status; once the audio is on the service, a later failure of another meeting is its own line.
TEST_F(ZvukHned, Chyba500JeVLoguJednouZaSchuzku) {
  const auto slozka = hotova("2025-03-02_10-00-00");
  sluzba.nastavPoruchu("PUT", "/api/nahravka/.*/zvuk", {.stav = 500, .kolikrat = 3});
  // Three runs use up the three faults, so the request count proves that a logged failure does not
  // stop the retries.
  for (int i = 0; i < 3; ++i) odesilac->zvukHned(koren());
  EXPECT_EQ(sluzba.pocet("/api/nahravka/2025-03-02_10-00-00/zvuk"), 3u);
  // The user hears of it once, with the reason, like the log.
  EXPECT_EQ(oznameno, std::vector<std::string>{"2025-03-02_10-00-00 HTTP 500"});
  EXPECT_FALSE(meta(slozka).contains("zvuk_hned"));
  EXPECT_EQ(log.radky(),
            std::vector<std::string>{"schůzka 2025-03-02_10-00-00: zvuk hned se na server nedostal (HTTP 500), "
                                     "zkusím to znovu"});
  // The fourth run meets no fault and succeeds. It adds the second log line, so the log holds one
  // failure and one success for four attempts.
  odesilac->zvukHned(koren());
  EXPECT_TRUE(meta(slozka).contains("zvuk_hned"));
  EXPECT_EQ(log.radky().size(), 2u);
}

}  // namespace
}  // namespace tyrka
