/*
 * Exercises the settings model against the store behind uloziste(): what construction reads, what
 * nacti() adds, and how the b-prefixed bindings write a value through and hand it back. Pocty is
 * the tally the tests share; pocitajici() routes the model's callbacks into it and pocitej() its
 * change signal, so a test can check what fired and how many times. The last test holds a probe
 * back on a future and pumps Qt events, because its answer reaches the model only after the setter
 * has returned.
 */
#include "shell/NastaveniData.h"

#include "support/NastaveniTestPomoc.h"
#include "base/Sluzba.h"

#include <QCoreApplication>

#include <future>

namespace {

using namespace tyrka;
using tyrka::test::ShellTest;

class NastaveniDataTest : public ShellTest {
 protected:
  void TearDown() override { ShellTest::TearDown(); }
};

// Cleaning keeps the reported values in order rather than a count, so a wrong or repeated value
// shows up too.
struct Pocty {
  int motor = 0;
  std::vector<bool> cisteni;
  int zmen = 0;
};

// The callbacks hold p by reference, so the Pocty must outlive the model; the test declares it
// first for that reason.
NastaveniData::Zavislosti pocitajici(Pocty& p) {
  return {.poZmeneMotoru = [&p] { ++p.motor; }, .poZmeneCisteni = [&p](bool v) { p.cisteni.push_back(v); }};
}

// Connect after construction: notices sent earlier are not counted. The lambda also refers to p,
// so p has to live as long as m.
void pocitej(NastaveniData& m, Pocty& p) {
  QObject::connect(&m, &NastaveniData::zmeneno, [&p] { ++p.zmen; });
}

TEST_F(NastaveniDataTest, VznikBereJenKlavesuAPrepisNactiBereVse) {
  uloziste().nastav("klavesa", "fn");
  uloziste().nastav("prepisDiktovani", "server");
  uloziste().nastav("cisteniZvuku", false);
  uloziste().nastav("automatickyUklid", false);
  uloziste().nastav("oznameni.zvuk", false);
  uloziste().nastav("oznameni.video", "ne");  // not a Boolean: on
  uloziste().nastav("ucetEmail", "a@b.cz");

  // The token comes from the source the model was given, asked again at each load: no file decides.
  std::optional<std::string> token;
  // The lambda reads the local token by reference, so assigning it below changes the sign-in state
  // without building a new model.
  NastaveniData m({.sluzba = {"https://example.invalid", [&token] { return token; }}});
  EXPECT_EQ(m.klavesa(), DiktovaciKlavesa::fn);
  EXPECT_EQ(m.prepis(), PrepisDiktovani::server);
  EXPECT_TRUE(m.cisteni());  // fixed initial value until nacti()
  EXPECT_TRUE(m.oznameni().empty());
  EXPECT_FALSE(m.email());

  m.nacti();
  EXPECT_FALSE(m.cisteni());
  // This test stores nothing for automatic stopping or Claude: the first is expected on, the
  // second off.
  EXPECT_TRUE(m.samoZastavit());
  EXPECT_FALSE(m.uklid());
  EXPECT_FALSE(m.claude());
  EXPECT_FALSE(m.prihlaseno());
  EXPECT_FALSE(m.email());  // only shown when signed in
  EXPECT_FALSE(m.oznameni().at(Oznameni::zvuk));
  EXPECT_TRUE(m.oznameni().at(Oznameni::video));
  // The map gets an entry for each of the six kinds, although only two were stored.
  EXPECT_EQ(m.oznameni().size(), 6u);

  // Saves a token outside the model's own source, which still returns nothing, so the model must
  // stay signed out.
  ulozTokenTyrky("soubor");
  m.nacti();
  EXPECT_FALSE(m.prihlaseno());

  token = "t";
  m.nacti();
  EXPECT_TRUE(m.prihlaseno());
  EXPECT_EQ(m.email(), "a@b.cz");

  token.reset();  // a sign-out
  m.nacti();
  EXPECT_FALSE(m.prihlaseno());
  EXPECT_FALSE(m.email());
}

TEST_F(NastaveniDataTest, VazbyUloziPoleAZavolajiSvouOdezvuJednouNaZmenu) {
  Pocty p;
  NastaveniData m(pocitajici(p));
  pocitej(m, p);

  m.bKlavesa().nastav(DiktovaciKlavesa::fn);
  EXPECT_EQ(uloziste().text("klavesa"), "fn");
  EXPECT_EQ(m.bKlavesa().ziskej(), DiktovaciKlavesa::fn);
  EXPECT_EQ(p.motor, 1);
  m.bKlavesa().nastav(DiktovaciKlavesa::vypnuto);
  EXPECT_EQ(uloziste().text("klavesa"), "vypnuto");
  EXPECT_EQ(p.motor, 2);

  // Ends on automaticky, the value the second model is expected to load below.
  for (PrepisDiktovani r : {PrepisDiktovani::pocitac, PrepisDiktovani::server, PrepisDiktovani::automaticky}) {
    const int pred = p.motor;
    m.bPrepis().nastav(r);
    EXPECT_EQ(uloziste().text("prepisDiktovani"), std::string(surovaHodnota(r)));
    EXPECT_EQ(prepisDiktovani(), r);
    EXPECT_EQ(p.motor, pred + 1);
  }

  // Cleaning already starts as true in a model that was not loaded, so the first pass sets an
  // equal value, and it is still reported.
  for (bool v : {true, false}) {
    m.bCisteni().nastav(v);
    m.bSamoZastavit().nastav(v);
    m.bUklid().nastav(v);
    EXPECT_EQ(uloziste().logicka("cisteniZvuku"), v);
    EXPECT_EQ(uloziste().logicka("samoZastavitPoHovoru"), v);
    EXPECT_EQ(uloziste().logicka("automatickyUklid"), v);
    EXPECT_EQ(m.bCisteni().ziskej(), v);
    EXPECT_EQ(m.bSamoZastavit().ziskej(), v);
    EXPECT_EQ(m.bUklid().ziskej(), v);
  }
  // Only the cleaning switch reports, once per change, with the new value; the engine callback
  // did not run for the switches.
  EXPECT_EQ(p.cisteni, (std::vector<bool>{true, false}));
  // Two key changes plus three transcription changes; the six switch calls add nothing.
  EXPECT_EQ(p.motor, 5);
  // One change notice per setter call.
  EXPECT_EQ(p.zmen, 2 + 3 + 6);

  // A second model loads what the first stored.
  NastaveniData druhy;
  // Construction alone would leave cleaning at its initial true, so the false below proves the
  // load.
  druhy.nacti();
  EXPECT_EQ(druhy.klavesa(), DiktovaciKlavesa::vypnuto);
  EXPECT_EQ(druhy.prepis(), PrepisDiktovani::automaticky);
  EXPECT_FALSE(druhy.cisteni());
  EXPECT_FALSE(druhy.samoZastavit());
  EXPECT_FALSE(druhy.uklid());
}

TEST_F(NastaveniDataTest, VazbaOznameniPredNactenimCteUlozenySpinac) {
  uloziste().nastav("oznameni.spojeni", false);
  NastaveniData m;
  EXPECT_FALSE(m.bOznameni(Oznameni::spojeni).ziskej());
  EXPECT_TRUE(m.bOznameni(Oznameni::video).ziskej());
  // The map is still empty here. The setter must fill it as well as the store, or at() below would
  // throw.
  m.bOznameni(Oznameni::video).nastav(false);
  EXPECT_EQ(uloziste().logicka("oznameni.video"), false);
  EXPECT_FALSE(m.bOznameni(Oznameni::video).ziskej());
  EXPECT_FALSE(m.oznameni().at(Oznameni::video));
}

TEST_F(NastaveniDataTest, SondaClaudeOdpovedPoVypnutiZahodi) {
  // Qt keeps a reference to argc and uses argv for the application's whole life, so both are
  // declared before it.
  int argc = 1;
  char nazev[] = "test";
  char* argv[] = {nazev, nullptr};
  QCoreApplication app(argc, argv);

  std::promise<void> pust;
  // A shared future can be copied into the probe and waited on by more than one call.
  std::shared_future<void> pusteno = pust.get_future().share();
  std::vector<bool> prepnuto;
  NastaveniData m({.prepinacClaude = [&](bool v) { prepnuto.push_back(v); },
                   .sondaClaude =
                       [pusteno](bool) {
                         pusteno.wait();
                         return NastaveniData::StavClaude::neprihlasen;
                       }});
  // The probe blocks until set_value() further down, so it must not run on this thread, or this
  // call would never return.
  m.bClaude().nastav(true);
  EXPECT_EQ(m.claudeStav(), "Hledám…");  // at once
  m.bClaude().nastav(false);
  EXPECT_FALSE(m.claudeStav());
  pust.set_value();
  // Both probes answer; neither may fill the state of a switched-off model.
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a look of a while: nothing may fill the state
  }
  EXPECT_FALSE(m.claudeStav());
  EXPECT_EQ(prepnuto, (std::vector<bool>{true, false}));

  // The gate is open now, so a new probe answers at once. This shows that answers do arrive when
  // the model is on, and that the earlier silence came from switching off.
  m.bClaude().nastav(true);
  EXPECT_TRUE(test::pockejNa([&] {
    QCoreApplication::processEvents();
    return m.claudeStav() == std::optional<std::string>("Nepřihlášen");
  }));
}

}  // namespace
