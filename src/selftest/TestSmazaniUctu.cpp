// "--test-smazani-uctu": a throw-away account deleted end to end through the settings window's own deletion
// model: the confirmation, the code mailed by the service, a refused wrong code, a resent code, the deletion with
// the code from the test mailbox, the sign-out that follows, and the service refusing the old token.

#include "selftest/NastaveniUiTesty.h"

#include "account/SmazaniUctu.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "selftest/UkazkoveNahravky.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace tyrka::samotest {

namespace {

// Turns the event loop in 0.1 s slices until the condition holds or the limit passes.
void cekejDokud(const std::function<bool()>& podminka, int limit_ms) {
  // Returns nothing on timeout, so the check after each wait decides whether the awaited state was
  // reached.
  QElapsedTimer t;
  t.start();
  while (!podminka() && t.elapsed() < limit_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

// Lowers byte by byte. The parameter is unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold.
std::string mala(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return t;
}

}  // namespace

// The steps build on each other's state, so their order matters: the wrong code needs a code
// already sent, and the last request needs an account already deleted. Returns 1 when an input is
// missing or a check failed, otherwise 0.
int samotestSmazaniUctu() {
  std::unique_ptr<QCoreApplication> aplikace;
  if (!QCoreApplication::instance()) {
    // Static, because QCoreApplication keeps a reference to argc and the argv pointer for its
    // whole life.
    static int argc = 1;
    static char nazev[] = "ZRMTyrka";
    static char* argv[] = {nazev, nullptr};
    aplikace = std::make_unique<QCoreApplication>(argc, argv);
  }
  const std::string domena = std::string("@") + kTestovaDomena;
  const char* souborTokenu = std::getenv("ZRM_TYRKA_TOKEN_SOUBOR");
  const char* email = std::getenv("ZRM_TEST_EMAIL");
  const char* kody = std::getenv("ZRM_TEST_KODY");
  // This copy outlives the deletion: step B compares the stored token with it and step E sends it
  // again.
  const auto token = tokenTyrky();
  const std::string adresa = email ? mala(email) : std::string();
  // The length test comes first so that the subtraction cannot wrap below zero. It also refuses a
  // bare domain with no name before the "@".
  const bool adresaOk = adresa.size() > domena.size() && adresa.compare(adresa.size() - domena.size(), domena.size(), domena) == 0;
  // Stops before anything is sent, because the steps below really delete the account. An address
  // outside the test domain ends here too.
  if (!souborTokenu || !token || !adresaOk || !kody) {
    std::printf("CHYBA chybí ZRM_TYRKA_TOKEN_SOUBOR / ZRM_TEST_EMAIL (%s) / ZRM_TEST_KODY\n", domena.c_str());
    std::fflush(stdout);
    return 1;
  }

  int chyb = 0;
  auto over = [&chyb](bool ok, const std::string& text) {
    std::printf("%s%s\n", ok ? "OK    " : "CHYBA ", text.c_str());
    std::fflush(stdout);
    if (!ok) ++chyb;
  };
  using K = SmazaniUctu::Krok;
  bool odhlaseno = false;
  SmazaniUctu s(SmazaniUctu::Zavislosti{.odhlas = [&odhlaseno] { odhlaseno = true; }, .sluzba = SluzbaTyrky::zeSouboru()});

  s.zacni();
  over(s.krok() == K::potvrzeni, "potvrzení se ukáže před čímkoli na serveru");

  s.posliKod();
  cekejDokud([&] { return !s.pracuje(); }, 30'000);
  over(s.krok() == K::kod && s.email().find("***") != std::string::npos && !s.chyba(),
       "A: kód odeslán, „Kód jsme poslali na " + s.email() + "“");

  // The input has seven digits and two letters, so it tests both dropping the letters and cutting
  // to six. The resulting "000000" then serves as the wrong code in step B.
  s.nastavKod("00a0000x0");
  over(s.kod() == "000000", "kód jen 6 číslic");

  s.smaz();
  cekejDokud([&] { return !s.pracuje(); }, 30'000);
  over(s.krok() == K::kod && s.chyba() && tokenTyrky() == token,
       "B: špatný kód: „" + s.chyba().value_or("") + "“, krok zůstal, token taky");

  s.posliKod();
  cekejDokud([&] { return !s.pracuje(); }, 30'000);
  over(s.krok() == K::kod && !s.chyba() && !s.email().empty(), "C: Poslat znovu: nový kód odeslán");

  // With exceptions turned off, unreadable output becomes a discarded value, which is not an
  // object and ends in the error branch. The lookup uses the lower-cased address.
  const auto vystup = nlohmann::json::parse(spustPrikazTestu(kody), nullptr, false);
  const auto polozka = vystup.is_object() ? vystup.find(adresa) : vystup.end();
  if (!vystup.is_object() || polozka == vystup.end() || !polozka->is_string()) {
    std::printf("CHYBA kód pro %s na serveru není\n", adresa.c_str());
    ++chyb;
  } else {
    s.nastavKod(polozka->get<std::string>());
    s.smaz();
    // Ends on an error as well as on success, so a refused code does not use up the whole 30
    // seconds.
    cekejDokud([&] { return s.krok() == K::hotovo || (!s.pracuje() && s.chyba()); }, 30'000);
    over(s.krok() == K::hotovo && !tokenTyrky(), "D: „Účet je smazán.“, token z počítače pryč");
    // Sign-out follows the finished step, so it gets a wait of its own, and the step is then
    // expected back at K::nic.
    cekejDokud([&] { return odhlaseno; }, 5'000);
    over(odhlaseno && s.krok() == K::nic, "D: pak odhlášení jako Odhlásit");

    net::Pozadavek p = pozadavekTyrky(net::pripojCestu(serverTyrky(), "api/ja"), 20);
    p.celkovyLimit_s = 20;
    p.hlavicky.push_back({"Authorization", "Bearer " + *token});
    // The request runs beside the event loop, which keeps turning meanwhile.
    std::atomic<int> stav{-1};
    {
      // Here -1 means still running, 0 a failed request, and other values the HTTP status. Leaving
      // the block asks the thread to stop and joins it, so it cannot write to stav afterwards.
      std::jthread dotaz([&stav, p](std::stop_token st) {
        try {
          stav = net::proved(p, st).stav;
        } catch (const std::exception&) {
          stav = 0;
        }
      });
      cekejDokud([&] { return stav.load() >= 0; }, 25'000);
    }
    over(stav.load() == 401, "E: starý token server odmítá (" + std::to_string(stav) + ")");
  }

  if (chyb > 0)
    std::printf("CHYB: %d\n", chyb);
  else
    std::printf("VŠE OK\n");
  std::fflush(stdout);
  return chyb > 0 ? 1 : 0;
}

}  // namespace tyrka::samotest
