// The application's wiring of the subsystems: the recorder's neighbours reach the real (entry-point) objects
// of speech, upload, cleaning and the video assembly, and what a test or the application set itself stays.

#include "app/Zapojeni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>

#include "base/Koren.h"
#include "cleaning/CisteniFronta.h"
#include "speech/Prepisovac.h"
#include "speech/TestovaciMotor.h"
#include "speech/ZivyPrepis.h"
#include "support/DocasnyDomov.h"
#include "upload/Odesilac.h"
#include "upload/ZiveSledovani.h"
#include "video/ZvukVidea.h"
#include "web-library/MistniNahravky.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

TEST(Zapojeni, ZivyPrepisBeziSDorucenimAJehoKonecUkonciDoruceni) {
  test::DocasnyDomov domov;
  const fs::path slozka = domov / "schuzky/2026-03-02_09-15-00";
  fs::create_directories(slozka);
  Prepisovac::Zavislosti motor;
  motor.nactiZarizeni = [] { return std::make_shared<TestovaciMotor>(); };
  // The transcriber is set through a static function and is therefore shared by the whole process.
  // The test puts null back at its end so that its engine does not serve later tests.
  ZivyPrepis::nastavPrepisovac(std::make_shared<Prepisovac>(motor));
  const auto z = zapojNahravac({});
  ASSERT_TRUE(z.zivyPrepis);
  const auto start = std::chrono::system_clock::now();
  // The values go in by position, and the expectations below follow each one to its place. The
  // transcript's path and the folder must arrive in prepis(); the type, the id, the title file and
  // the start time must arrive in sledovani(). Two swapped paths would still compile, and only
  // these checks would show it.
  auto zivy = z.zivyPrepis({RezimNahravani::schuzka, slozka / "prepis-zivy.md", slozka, "schuzka",
                            "2026-03-02_09-15-00", slozka / "nazev.txt", start});
  // The wiring returns the general interface. The cast proves that it chose the variant with
  // delivery and opens the two halves, prepis() and sledovani(), to the checks.
  auto* s = dynamic_cast<ZivyPrepisSDorucenim*>(zivy.get());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->sledovani().zaznam().spusteno);
  EXPECT_EQ(s->prepis().cil(), slozka / "prepis-zivy.md");
  EXPECT_EQ(s->prepis().nahravka(), slozka);
  EXPECT_EQ(s->sledovani().typ(), "schuzka");
  EXPECT_EQ(s->sledovani().recId(), "2026-03-02_09-15-00");
  EXPECT_EQ(s->sledovani().nazevSoubor(), slozka / "nazev.txt");
  EXPECT_EQ(s->sledovani().zacatek(), start);

  // Two seconds of the far side speaking reach the file and the live delivery with the last pass.
  std::vector<float> ton(96000);
  // A 440 Hz tone sampled at 48 kHz, so 96000 samples last two seconds. The test engine answers
  // with the tone it hears, which is where "tón440" comes from.
  for (std::size_t i = 0; i < ton.size(); ++i) ton[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 48000.0));
  // The sound starts 0.5 s into the recording. The delivered line keeps that fraction in t, while
  // the line in the file shows whole minutes and seconds, hence 00:00.
  zivy->pridej(1, 0.5, ton.data(), 96000);
  // Checked before dokonci() so that the end seen later can only come from it.
  EXPECT_FALSE(s->sledovani().zaznam().ukonceno);
  zivy->dokonci();
  // The last pass need not be finished when dokonci() returns, so the lines are read only after
  // this wait.
  s->prepis().pockej();
  EXPECT_TRUE(s->prepis().konec());
  EXPECT_TRUE(s->sledovani().zaznam().ukonceno);
  const auto radky = s->sledovani().zaznam().radky;
  ASSERT_EQ(radky.size(), 1u);
  EXPECT_EQ(radky[0].text, "tón440");
  EXPECT_NEAR(radky[0].t, 0.5, 0.01);
  EXPECT_EQ(s->prepis().radky(), std::vector<std::string>{"**[00:00]** tón440"});
  ZivyPrepis::nastavPrepisovac(nullptr);
}

TEST(Zapojeni, SchuzkaJdeDoFrontyCisteniAVideoTaky) {
  std::mutex zamek;
  std::vector<CisteniFronta::Polozka> cistene;
  // The queue is one for the process, so whatever an earlier test left in it is dropped before the
  // counting starts.
  CisteniFronta::obnovProTest();
  // The replaced environment cleans nothing: the job only notes what it was given, and work meant
  // for the main thread runs at once in the caller, so no event loop is needed.
  CisteniFronta::nastavProstredi({
      .uloha =
          [&](const CisteniFronta::Polozka& p, CisteniZvuku::Hlidac&) {
            // The job may be called on another thread than the test's, so the list is filled under
            // a lock.
            std::lock_guard l(zamek);
            cistene.push_back(p);
          },
      .zapnuto = [] { return true; },
      .maNastroj = [] { return true; },
      .naHlavnim = [](std::function<void()> f) { f(); },
  });
  const auto z = zapojNahravac({});
  ASSERT_TRUE(z.zaradCisteni);
  // The folder does not exist, which does not matter here because the replaced job never opens it.
  z.zaradCisteni("/k/schuzky/a", true);
  // Cleared first, so that the transcriber found after zapojSubsystemy() must have been set by
  // that call.
  ZivyPrepis::nastavPrepisovac(nullptr);
  zapojSubsystemy();
  EXPECT_TRUE(ZivyPrepis::prepisovac());  // the live transcript's engine owner of the process
  test::DocasnyDomov domov;
  const fs::path film = domov.tmp() / "v.mov";
  std::ofstream(film) << "x";
  std::ofstream(ZvukVidea::soubor(film)) << "x";  // a current side file, not cleaned yet
  // With a side file already beside the movie there is nothing to extract, and the one-byte movie
  // could not give any sound. What remains is the cleaning, which reaches the queue through the
  // link made by zapojSubsystemy().
  ZvukVidea::priprav(film);
  EXPECT_EQ(CisteniFronta::stavProTest(), std::make_pair(0, false));
  // The meeting came through the recorder's neighbour and the movie through ZvukVidea, yet both
  // end in the same queue, in the order they were handed over.
  EXPECT_EQ(cistene, (std::vector<CisteniFronta::Polozka>{CisteniFronta::Polozka::schuzka("/k/schuzky/a"),
                                                          CisteniFronta::Polozka::video(film)}));
  ZvukVidea::nastavCisteni({});
  // The job above holds references to this test's locals, so it must not stay in the process-wide
  // queue after the test returns.
  CisteniFronta::obnovProTest();
}

TEST(Zapojeni, SlepeniJeZapojeneAVlastniSousedZustava) {
  Nahravac::Zavislosti vlastni;
  int volani = 0;
  vlastni.zaradCisteni = [&](const fs::path&, bool) { ++volani; };
  // The wiring fills in only what is empty: slepCasti is missing and gets the real function,
  // zaradCisteni is set and must survive.
  const auto z = zapojNahravac(std::move(vlastni));
  ASSERT_TRUE(z.slepCasti);
  EXPECT_TRUE(z.slepCasti({"/jen/jedna.mov"}, std::chrono::system_clock::now()).empty());  // one part: nothing to join
  z.zaradCisteni("/x", true);
  // Exactly one call reached the caller's own function, so the wiring neither replaced it nor
  // added a second call of its own.
  EXPECT_EQ(volani, 1);
}

TEST(Zapojeni, HotovyFilmSchuzkySpustiOdesilaniFilmu) {
  test::DocasnyDomov domov;
  // With the variable gone, the token to be found is the one written below in the temporary home.
  domov.zrusPromennou("ZRM_TYRKA_TOKEN_SOUBOR");
  fs::create_directories(domov / ".config/zrm-tyrka");
  std::ofstream(domov / ".config/zrm-tyrka/token") << "t";
  Odesilac::Zavislosti zavislosti;
  int spusteno = 0;
  zavislosti.naPozadi = [&](Odesilac::Priorita, std::function<void()>) { ++spusteno; };  // held, never run
  Odesilac odesilac(std::move(zavislosti));
  const auto hotovo = poHotovemFilmu(odesilac);
  hotovo(koren() / "schuzky/2026-03-02_09-15-00");
  EXPECT_EQ(spusteno, 1);
  // The held task never finishes, so the state between start and end can be observed. The upload
  // of movies has its own flag, and the general bezi() stays false meanwhile.
  EXPECT_TRUE(odesilac.movBezi());
  EXPECT_FALSE(odesilac.bezi());
}

TEST(Zapojeni, OdesilacVidiCisteniPresFrontuAVlastniSousedZustava) {
  test::DocasnyDomov domov;
  Odesilac::Zavislosti vlastni;
  // The cleaning functions sit in a nested structure, so the wiring must fill it member by member.
  // Assigning the structure as a whole would lose this one.
  vlastni.cisteni.maOdesilaniCekat = [](const fs::path&, const nlohmann::json&) { return true; };
  const auto z = zapojOdesilac(std::move(vlastni));
  ASSERT_TRUE(z.cisteni.stavProServer && z.cisteni.klicStavu && z.cisteni.maOdesilaniCekat);
  EXPECT_TRUE(z.cisteni.maOdesilaniCekat("/x", nlohmann::json::object()));
  const nlohmann::json zprava = {{"stav", "vycisteno"}, {"chyby", 2}, {"duvod_kod", "vycisteno"}, {"cas", "x"}};
  // Compared with a direct call instead of a fixed text: the test asks whether the wiring leads to
  // the queue's function, not what that function answers.
  EXPECT_EQ(z.cisteni.klicStavu(zprava), CisteniFronta::klicStavu(zprava));
  const fs::path slozka = domov / "schuzky/2026-03-02_09-15-00";
  fs::create_directories(slozka);
  const nlohmann::json meta = {{"status", "completed"}, {"cisteni", 1}};
  EXPECT_EQ(z.cisteni.stavProServer(slozka, meta), CisteniFronta::stavProServer(slozka, meta));
}

TEST(Zapojeni, OdesilacVidiBocniSouboryVideaPresZvukVidea) {
  test::DocasnyDomov domov;
  Odesilac::Zavislosti vlastni;
  vlastni.pripravZvukVidea = [](const fs::path&) {};
  const auto z = zapojOdesilac(std::move(vlastni));
  ASSERT_TRUE(z.vytahniStopu && z.zvukVidea && z.vytvorZvukVidea && z.cisteniVidea);
  const fs::path film = domov / "videa/2026-03-02_09-15-00.mov";
  fs::create_directories(film.parent_path());
  std::ofstream(film) << "film";
  // Both questions are asked before the side file exists, so the answers after it is written show
  // that the functions look at the disk each time.
  EXPECT_FALSE(z.zvukVidea(film));
  EXPECT_FALSE(z.cisteniVidea(film));
  std::ofstream(ZvukVidea::soubor(film)) << "zvuk";
  EXPECT_EQ(z.zvukVidea(film), ZvukVidea::hotovy(film));
  ZvukVidea::oznacCisteni(film, "1");
  EXPECT_EQ(z.cisteniVidea(film), std::optional<std::string>("1"));
  EXPECT_FALSE(z.vytvorZvukVidea(film));  // no movie to take the sound from
}

TEST(Zapojeni, OdesilacPrepisujeNaSdilenemMotoru) {
  test::DocasnyDomov domov;
  Prepisovac::Zavislosti motor;
  motor.nactiZarizeni = [] { return std::make_shared<TestovaciMotor>(true); };  // fails every transcription
  ZivyPrepis::nastavPrepisovac(std::make_shared<Prepisovac>(motor));
  const auto z = zapojOdesilac({});
  ASSERT_TRUE(z.prepisSoubor && z.vytahniStopu && z.dorovnej && z.popisChyby);
  // The failure has to come out of the wired function as an exception; an empty transcript
  // returned in its place would hide it from the uploader.
  EXPECT_THROW(z.prepisSoubor(domov / "neni.m4a"), std::exception);
  // An exception derived from std::exception is described by its own what() text.
  EXPECT_EQ(z.popisChyby(std::make_exception_ptr(std::runtime_error("x"))), "x");
  ZivyPrepis::nastavPrepisovac(nullptr);
}

// The library scan and the web page's local list show the cleaning queue's state: the same badge in both.
TEST(Zapojeni, KnihovnaAMistniSeznamUkazujiStavCisteni) {
  test::DocasnyDomov domov;
  const fs::path koren = domov / "zrm";
  // Makes a minimal completed meeting: a mixed sound file and its metadata. The two meetings
  // differ in the cisteni key, which only the first has.
  const auto schuzka = [&](const std::string& jmeno, nlohmann::json meta) {
    const fs::path s = koren / "schuzky" / jmeno;
    fs::create_directories(s);
    std::ofstream(s / "smichano.m4a") << "x";
    std::ofstream(s / "metadata.json") << meta.dump();
    return s;
  };
  const fs::path vycistena =
      schuzka("2024-03-14_10-00-00", {{"status", "completed"}, {"cisteni", true}, {"created_at", "2024-03-14T09:00:00Z"}});
  const fs::path stara = schuzka("2024-03-13_10-00-00", {{"status", "completed"}, {"created_at", "2024-03-13T09:00:00Z"}});

  KnihovnaData zapojena(zapojKnihovnu({}));
  const auto v = zapojena.skenuj(koren);
  ASSERT_EQ(v.size(), 2u);
  // The scan puts the newer meeting first, so index 0 is the cleaned one and index 1 the old one
  // in all the checks below.
  EXPECT_EQ(v[0].id, vycistena);
  EXPECT_EQ(v[0].cisteni, StavCisteni::vycisteno);
  EXPECT_EQ(v[1].cisteni, StavCisteni::puvodni) << "older than 30 days and never cleaned";
  EXPECT_FALSE(KnihovnaData().skenuj(koren)[0].cisteni) << "without the wiring no state at all";

  // A neighbour the caller set stays.
  KnihovnaData::Sousede vlastni;
  vlastni.stavSchuzky = [](const fs::path&, const std::optional<nlohmann::json>&, std::chrono::system_clock::time_point) {
    return std::optional(StavCisteni::cisti);
  };
  // The old meeting is asked on purpose: the standard wiring gave it puvodni above, so cisti can
  // only come from the caller's function.
  EXPECT_EQ(KnihovnaData(zapojKnihovnu(vlastni)).skenuj(koren)[1].cisteni, StavCisteni::cisti);

  MistniNahravky mistni(zapojMistniNahravky({}), koren);
  // No recordings are held in data() at this point, yet seznam() lists both meetings.
  EXPECT_TRUE(mistni.data().nahravky().empty());
  const auto seznam = mistni.seznam();
  ASSERT_EQ(seznam["cekajici"].size(), 2u) << seznam.dump();
  // The page gets a plain yes or no: vycisteno becomes true and puvodni false, in the same order
  // as in the scan.
  EXPECT_EQ(seznam["cekajici"][0]["vycisteno"], true);
  EXPECT_EQ(seznam["cekajici"][1]["vycisteno"], false);
  EXPECT_TRUE(mistni.otisk().ends_with("#")) << "no share-link upload runs";
}

}  // namespace
}  // namespace tyrka
