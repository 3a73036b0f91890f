/*
 * Runs the account refresh against a fake HTTP service and a hand-set clock, then checks what it
 * sent, what it stored and what it logged. A refresh reads the token and the active organisation,
 * asks GET /api/ja, and either stores the switches and the calls address from the answer or
 * reports why it did not. The fixture owns the service, the clock and the prepared answers, so a
 * test changes those first, calls overTed, and then reads the settings. Ucet keeps state shared by
 * the whole process, which is why it is reset before and after a test.
 */
#include "shell/Ucet.h"
#include "platform/sys/Vlakna.h"

#include "support/NastaveniTestPomoc.h"
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "support/FakeService.h"

#include <future>
#include <thread>

namespace {

using namespace tyrka;
using namespace std::chrono_literals;
using tyrka::test::FakeService;
using tyrka::test::OdpovedSluzby;
using tyrka::test::PocitadloOznameni;
using tyrka::test::ZaznamPozadavku;

class UcetTest : public tyrka::test::ShellTest {
 protected:
  // The base set-up runs first, then the server address and the reset, and the token comes last.
  // Without a stored token a refresh ends before it sends anything, so most tests here depend on
  // "tok-1".
  void SetUp() override {
    ShellTest::SetUp();
    domov.nastavServer(sluzba.adresa());
    Ucet::obnovProTesty();
    // The clock reads the field at the time of the call, so a test moves time just by assigning to
    // hodiny.
    Ucet::nastavHodiny([this] { return std::chrono::steady_clock::time_point{} + hodiny; });
    // The answer is picked by the organisation header of the request, with odpoved as the fallback
    // when the header is missing or has no entry. The lock covers the copy, because a test may
    // replace the answers while a request is being served.
    sluzba.nastav("GET", "/api/ja", [this](const ZaznamPozadavku& z) {
      std::lock_guard l(mutex);
      if (auto org = z.hlavicka("x-uxo-org"); org && odpovediProOrg.count(*org)) return odpovediProOrg.at(*org);
      return odpoved;
    });
    ASSERT_TRUE(ulozTokenTyrky("tok-1"));
  }
  // The clock function holds a pointer to this fixture, so it is taken out before the fixture goes
  // away.
  void TearDown() override {
    Ucet::nastavHodiny(nullptr);
    Ucet::obnovProTesty();
    ShellTest::TearDown();
  }

  // The answer stays in force for later requests until the next call replaces it.
  void odpovez(OdpovedSluzby o) {
    std::lock_guard l(mutex);
    odpoved = std::move(o);
  }
  // Keeps the lines that contain the server mark or begin with the recording-only prefix, in
  // logged order, so tests can index them.
  std::vector<std::string> logyPrepinacu() {
    std::vector<std::string> r;
    for (auto& l : logy())
      if (l.find("(server /api/ja)") != std::string::npos || l.rfind("jen nahrávání:", 0) == 0) r.push_back(l);
    return r;
  }

  FakeService sluzba;
  std::chrono::steady_clock::duration hodiny{0};
  std::mutex mutex;
  OdpovedSluzby odpoved = OdpovedSluzby::json(nlohmann::json::object());
  std::map<std::string, OdpovedSluzby> odpovediProOrg;
};

// The clock stands still here, so the calls are forced; a second unforced one would be held back
// by the 20 s guard.
TEST_F(UcetTest, PozadavekMaPresneHlavicky) {
  uloziste().nastav("aktivniOrg", "org-7");
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  auto z = sluzba.posledni("/api/ja");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->metoda, "GET");
  EXPECT_EQ(z->hlavicka("X-Uxo-Klient"), "mac/" + std::to_string(verzeTyrky()));
  EXPECT_EQ(z->hlavicka("Authorization"), "Bearer tok-1");
  EXPECT_EQ(z->hlavicka("x-uxo-org"), "org-7");

  // No active organisation (empty text), or an id that could smuggle header lines: no header.
  for (const char* org : {"", "org\r\nX-Jina: 1"}) {
    uloziste().nastav("aktivniOrg", org);
    ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
    z = sluzba.posledni("/api/ja");
    ASSERT_TRUE(z);
    EXPECT_FALSE(z->hlavicka("x-uxo-org")) << org;
    EXPECT_FALSE(z->hlavicka("X-Jina"));
  }
  // A missing key must behave like the empty text above.
  uloziste().odstran("aktivniOrg");
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  EXPECT_FALSE(sluzba.posledni("/api/ja")->hlavicka("x-uxo-org"));
}

// The switch is set beforehand to show that a refresh without a token leaves stored values alone.
TEST_F(UcetTest, BezTokenuNicNeposle) {
  uloziste().nastav("novaCestaSchuzek", true);
  ASSERT_TRUE(ulozTokenTyrky(""));
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::bezTokenu);
  EXPECT_EQ(sluzba.pocet("/api/ja"), 0u);
  EXPECT_TRUE(novaCestaSchuzek());
}

// The window counts from the last request that was sent. The call at 125 s is 25 s after the first
// request but 15 s after the forced one at 110 s, so it is refused. Refused calls do not extend
// the window: despite refusals at 125 s and 130 s, the call 1 ms later passes.
TEST_F(UcetTest, DvacetiSekundovaStraz) {
  using V = Ucet::Vysledek;
  hodiny = 100s;
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::pouzito);
  hodiny = 105s;
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::prilisBrzy);
  EXPECT_EQ(sluzba.pocet("/api/ja"), 1u);
  hodiny = 110s;  // a forced one goes through and restarts the window
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), V::pouzito);
  hodiny = 125s;
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::prilisBrzy);
  hodiny = 130s;  // exactly 20 s: still held back
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::prilisBrzy);
  EXPECT_EQ(sluzba.pocet("/api/ja"), 2u);
  hodiny = 130s + 1ms;
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::pouzito);
  EXPECT_EQ(sluzba.pocet("/api/ja"), 3u);

  // A failed refresh holds unforced ones back as well.
  odpovez(OdpovedSluzby{.stav = 500});
  hodiny = 200s;
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::neplatnaOdpoved);
  hodiny = 210s;
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), false), V::prilisBrzy);
  EXPECT_EQ(sluzba.pocet("/api/ja"), 4u);
}

// A switch is written and logged when its value differs from the current one. "jeden_zaznam" is
// false in the first answer and already off, so it leaves neither a key nor a line, and the
// unknown "jine" is ignored.
TEST_F(UcetTest, PrepinaceSeUloziAZalogujiJenPriZmene) {
  odpovez(OdpovedSluzby::json({{"nova_cesta", true}, {"cisteni_zive", true}, {"jeden_zaznam", false}, {"jine", 1}}));
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  EXPECT_TRUE(novaCestaSchuzek());
  EXPECT_TRUE(cisteniZiveSchuzek());
  EXPECT_FALSE(jedenZaznamKnihovny());
  EXPECT_FALSE(uloziste().obsahuje("jedenZaznamKnihovny"));  // unchanged: not written
  EXPECT_EQ(logyPrepinacu(), (std::vector<std::string>{"schůzky po kusech na server: zapnuto (server /api/ja)",
                                                        "čištění a přepis během hovoru: zapnuto (server /api/ja)"}));

  // The same answer again: nothing new.
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  EXPECT_EQ(logyPrepinacu().size(), 2u);

  // An answer without "nova_cesta", and a non-Boolean "cisteni_zive": both off; "jeden_zaznam" on.
  odpovez(OdpovedSluzby::json({{"cisteni_zive", "ano"}, {"jeden_zaznam", true}}));
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  EXPECT_FALSE(novaCestaSchuzek());
  EXPECT_FALSE(cisteniZiveSchuzek());
  EXPECT_TRUE(jedenZaznamKnihovny());
  // Two lines from the first answer plus three changes from this one; the repeated answer added
  // none.
  const auto l = logyPrepinacu();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[2], "schůzky po kusech na server: vypnuto (server /api/ja)");
  EXPECT_EQ(l[3], "čištění a přepis během hovoru: vypnuto (server /api/ja)");
  EXPECT_EQ(l[4], "Knihovna jen ze serveru: zapnuto (server /api/ja)");
}

TEST_F(UcetTest, ChybnaOdpovedNicNezmeni) {
  uloziste().nastav("novaCestaSchuzek", true);
  uloziste().nastav("hovoryUrl", "https://hovory.example.cz/");
  PocitadloOznameni jenNahravani("cz.zubrovnik.tyrka.jenNahravani");
  struct Pripad {
    OdpovedSluzby odpoved;
    Ucet::Vysledek vysledek;
  };
  // The first two have a valid body and fail by status; the others have status 200 and fail
  // because the body is not a JSON object.
  const Pripad pripady[] = {
      {OdpovedSluzby::json(nlohmann::json::object(), 500), Ucet::Vysledek::neplatnaOdpoved},
      {OdpovedSluzby::json(nlohmann::json::object(), 401), Ucet::Vysledek::neplatnaOdpoved},
      {OdpovedSluzby::json(nlohmann::json::array({1, 2})), Ucet::Vysledek::neplatnaOdpoved},
      {OdpovedSluzby{.stav = 200, .telo = "{nejde"}, Ucet::Vysledek::neplatnaOdpoved},
      {OdpovedSluzby{.stav = 200, .telo = ""}, Ucet::Vysledek::neplatnaOdpoved},
      {OdpovedSluzby::json("text"), Ucet::Vysledek::neplatnaOdpoved},
  };
  for (const auto& p : pripady) {
    odpovez(p.odpoved);
    EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), p.vysledek) << p.odpoved.telo;
  }
  // No answer at all.
  domov.nastavServer("http://127.0.0.1:1");
  // A failed connection has its own result, apart from an answer that came but cannot be used.
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::chybaSite);

  EXPECT_TRUE(novaCestaSchuzek());
  EXPECT_EQ(ulozenaAdresaHovoru(), "https://hovory.example.cz/");
  EXPECT_TRUE(logyPrepinacu().empty());
  // Pending notices are delivered before counting, otherwise a zero could just mean too early.
  dorucPredchozi();
  EXPECT_EQ(jenNahravani.pocet(), 0);
}

// Two refreshes overlap and the older one's answer arrives last. It must be dropped, although it
// is valid by itself.
TEST_F(UcetTest, StarsiOdpovedPoNovejsiSeNepouzije) {
  uloziste().nastav("aktivniOrg", "stara");
  {
    std::lock_guard l(mutex);
    odpovediProOrg["stara"] = OdpovedSluzby::json({{"nova_cesta", true}});
    odpovediProOrg["nova"] = OdpovedSluzby::json({{"nova_cesta", false}, {"jeden_zaznam", true}});
  }
  // The delay applies to one request, so it has to be used up by the older refresh.
  sluzba.nastavPoruchu("GET", "/api/ja", {.zpozdeni = 1500ms, .kolikrat = 1});

  auto starsi = std::async(std::launch::async, [] { return Ucet::overTed(SluzbaTyrky::zeSouboru(), true); });
  // Waiting until the service has counted the first request ensures that it left with "stara" and
  // took the delay before the organisation changes.
  ASSERT_TRUE(test::pockejNa([&] { return sluzba.pocet("/api/ja") == 1; }));
  uloziste().nastav("aktivniOrg", "nova");
  EXPECT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  EXPECT_EQ(starsi.get(), Ucet::Vysledek::zastarala);

  // Had the late answer been applied, both would be reversed: it turns "nova_cesta" on and lacks
  // "jeden_zaznam", which counts as off.
  EXPECT_FALSE(novaCestaSchuzek());
  EXPECT_TRUE(jedenZaznamKnihovny());
}

// The mode needs both a token and a stored https address, and a notice goes out when the stored
// address changes.
TEST_F(UcetTest, RezimJenNahravaniAJehoOznameni) {
  PocitadloOznameni zmena("cz.zubrovnik.tyrka.jenNahravani");
  const std::string adresa = "https://hovory.example.cz/tym/1";

  odpovez(OdpovedSluzby::json({{"jen_nahravani", true}, {"hovory_url", adresa}}));
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  EXPECT_EQ(ulozenaAdresaHovoru(), adresa);
  EXPECT_TRUE(JenNahravani::aktivni());
  EXPECT_EQ(JenNahravani::hovory(), adresa);
  // The same address again: one log line and one notice in all.
  ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito);
  dorucPredchozi();
  EXPECT_EQ(zmena.pocet(), 1);
  EXPECT_EQ(logyPrepinacu(), std::vector<std::string>{"jen nahrávání: Hovory " + adresa});

  // Signing out ends the mode at once, before the stored address is removed.
  ASSERT_TRUE(ulozTokenTyrky(""));
  EXPECT_FALSE(JenNahravani::aktivni());
  EXPECT_EQ(ulozenaAdresaHovoru(), adresa);
  ASSERT_TRUE(ulozTokenTyrky("tok-2"));
  EXPECT_TRUE(JenNahravani::aktivni());

  // Each of these ends the mode; only the first removes anything.
  const nlohmann::json konce[] = {
      {{"jen_nahravani", true}, {"hovory_url", "http://hovory.example.cz"}},
      {{"jen_nahravani", true}},
      {{"jen_nahravani", true}, {"hovory_url", 5}},
      {{"jen_nahravani", true}, {"hovory_url", "HTTPS://hovory.example.cz"}},
      {{"jen_nahravani", false}, {"hovory_url", adresa}},
      {{"jen_nahravani", "true"}, {"hovory_url", adresa}},
  };
  for (const auto& k : konce) {
    odpovez(OdpovedSluzby::json(k));
    ASSERT_EQ(Ucet::overTed(SluzbaTyrky::zeSouboru(), true), Ucet::Vysledek::pouzito) << k.dump();
    EXPECT_FALSE(JenNahravani::aktivni()) << k.dump();
    EXPECT_FALSE(uloziste().obsahuje("hovoryUrl")) << k.dump();
  }
  dorucPredchozi();
  // One notice for the start and one for the first ending; the later cases find no address to
  // remove.
  EXPECT_EQ(zmena.pocet(), 2);
  const auto l = logyPrepinacu();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "jen nahrávání: vypnuto, plná Týrka");
}

// The address is put straight into the settings, so this tests the check made on reading: wrong
// scheme, no host, a space in the host, no scheme.
TEST_F(UcetTest, UlozenaAdresaBezHttpsNeboNeplatnaNeniRezim) {
  for (const char* a : {"http://x.cz", "https://", "https://a b.cz", "hovory"}) {
    uloziste().nastav("hovoryUrl", a);
    EXPECT_FALSE(JenNahravani::aktivni()) << a;
  }
  uloziste().nastav("hovoryUrl", "https://x.cz/h");
  EXPECT_TRUE(JenNahravani::aktivni());
}

TEST_F(UcetTest, OverNaPozadiSePosleAVratiHned) {
  odpovez(OdpovedSluzby::json({{"jeden_zaznam", true}}));
  sys::Vlakna ulohy("test");
  Ucet::over(SluzbaTyrky::zeSouboru(), true, ulohy);
  // The call gives back no result to wait for, so the test polls for the stored switch.
  EXPECT_TRUE(test::pockejNa([] { return jedenZaznamKnihovny(); }));
}

}  // namespace
