// The fake service as a program, for tests that run the built application against it:
//
//   tyrka_fake_service [--adresa-do SOUBOR] [--odkaz PREDPONA] [--token TOKEN] [--zive]
//                      [--tri-organizace] [--bez-hlavicky-org] [--schranka SOUBOR] [--email ADRESA]
//                      [--porucha METODA VZOR STAV KOLIKRAT]… [--pomalu METODA VZOR MS]… [--nahravky]
//                      [--zaznam SOUBOR] [-- PROGRAM ARGUMENTY…]
//
// --porucha answers the first KOLIKRAT requests of METODA whose path matches the regular expression VZOR with
// the status STAV (0: the connection is closed without an answer), as a service in trouble would; it may be
// given more than once. --pomalu keeps every request of METODA whose path matches VZOR waiting MS milliseconds
// before its answer, as a slow service does (a client that gives up meanwhile is let go). --nahravky adds the
// meeting routes (SluzbaNahravek: a meeting's audio, transcript, cleaning report). --zaznam appends each request it
// receives as "METODA cesta" on a line of SOUBOR as it arrives (within 50 ms), so a script can wait for one.
// Serves the piece upload routes (SluzbaKusu), the organisation routes (SluzbaOrg: the user's two organisations
// "Osobní" and "Firma s.r.o.", with --tri-organizace also "Spolek"; each with three members and eight shared
// recordings, the 7th with a short summary and a detail; --bez-hlavicky-org: every organisation route answers for
// the default organisation, as a service that ignores "x-uxo-org") and the account routes (SluzbaUctu: sign-in code "123456", printed on standard output for each
// address it is "mailed" to, tokens with the build's prefix, sign-out, "/api/ja", the account deletion with its codes written
// to the mailbox file of --schranka, for the account --email)
// the web library page with its routes (SluzbaWebu: "/knihovna", the login hand-over, the page's sign-out), with --zive
// also the live transcript routes (SluzbaZive), on a free loopback port and writes "http://127.0.0.1:<port>"
// to SOUBOR (atomically). With a program after "--", runs it with "ZRM_SERVER" set to that address, waits for
// it and exits with its status (128 + signal when it was killed). Without one, serves until SIGINT/SIGTERM.
// New routes for other tests belong beside SluzbaKusu here.

#include "support/FakeService.h"
#include "support/SluzbaKusu.h"
#include "support/SluzbaNahravek.h"
#include "support/SluzbaOrg.h"
#include "support/SluzbaUctu.h"
#include "support/SluzbaWebu.h"
#include "support/SluzbaZive.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

int chyba(const std::string& text) {
  std::fprintf(stderr, "tyrka_fake_service: %s\n", text.c_str());
  return 2;
}

// Writes `text` to `soubor` under a temporary name, then renames it, so a reader never sees half of it.
bool zapisAtomicky(const std::string& soubor, const std::string& text) {
  const auto docasny = soubor + ".tmp";
  {
    std::ofstream ven(docasny, std::ios::binary | std::ios::trunc);
    ven << text;
    if (!ven.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(docasny, soubor, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string souborAdresy;
  tyrka::test::SluzbaKusu::Moznosti moznosti;
  std::vector<std::string> prikaz;
  tyrka::test::SluzbaUctu::Moznosti moznostiUctu;
  bool zive = false;
  bool triOrganizace = false;
  bool bezHlavickyOrg = false;
  struct PoruchaVolby {
    std::string metoda, vzor;
    int stav = 0, kolikrat = 0;
  };
  std::vector<PoruchaVolby> poruchy;
  struct PomaluVolby {
    std::string metoda, vzor;
    int ms = 0;
  };
  std::vector<PomaluVolby> pomalu;
  bool nahravky = false;
  std::string souborZaznamu;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--") {
      prikaz.assign(argv + k + 1, argv + argc);
      break;
    }
    if (a == "--zive") {
      zive = true;
      continue;
    }
    if (a == "--tri-organizace") {
      triOrganizace = true;
      continue;
    }
    if (a == "--bez-hlavicky-org") {
      bezHlavickyOrg = true;
      continue;
    }
    if (a == "--nahravky") {
      nahravky = true;
      continue;
    }
    if (a == "--pomalu") {
      if (k + 3 >= argc) return chyba("--pomalu chce METODA VZOR MS");
      try {
        pomalu.push_back({argv[k + 1], argv[k + 2], std::stoi(argv[k + 3])});
      } catch (const std::exception&) {
        return chyba("--pomalu: MS je číslo");
      }
      k += 3;
      continue;
    }
    if (a == "--porucha") {
      if (k + 4 >= argc) return chyba("--porucha chce METODA VZOR STAV KOLIKRAT");
      try {
        poruchy.push_back({argv[k + 1], argv[k + 2], std::stoi(argv[k + 3]), std::stoi(argv[k + 4])});
      } catch (const std::exception&) {
        return chyba("--porucha: STAV a KOLIKRAT jsou čísla");
      }
      k += 4;
      continue;
    }
    if (k + 1 >= argc) return chyba("chybí hodnota k " + a);
    if (a == "--adresa-do") souborAdresy = argv[++k];
    else if (a == "--odkaz") moznosti.predponaOdkazu = argv[++k];
    else if (a == "--token") moznosti.token = argv[++k];
    else if (a == "--schranka") moznostiUctu.schranka = argv[++k];
    else if (a == "--email") moznostiUctu.email = argv[++k];
    else if (a == "--zaznam") souborZaznamu = argv[++k];
    else return chyba("neznámá volba " + a);
  }

  // Block the stop signals before any thread starts, so that sigwait below receives them.
  sigset_t signaly;
  sigemptyset(&signaly);
  sigaddset(&signaly, SIGINT);
  sigaddset(&signaly, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signaly, nullptr);

  tyrka::test::FakeService sluzba;
  tyrka::test::SluzbaKusu kusy(sluzba, moznosti);
  tyrka::test::SluzbaOrg::Moznosti moznostiOrg;
  moznostiOrg.token = moznosti.token;
  moznostiOrg.ignorujOrg = bezHlavickyOrg;
  tyrka::test::SluzbaOrg organizace(sluzba, moznostiOrg);
  {
    using Org = tyrka::test::SluzbaOrg::Organizace;
    const nlohmann::json clenove = nlohmann::json::array(
        {{{"id", "ja"}, {"jmeno", "Já"}, {"email", "ja@example.cz"}, {"role", "vlastnik"}},
         {{"id", "u1"}, {"jmeno", "Eva Malá"}, {"email", "eva@example.cz"}, {"role", "admin"}},
         {{"id", "u2"}, {"jmeno", ""}, {"email", "jan@example.cz"}, {"role", "clen"}},
         {{"id", "u3"}, {"role", "host"}}});
    auto s = [&](std::string id, std::string nazev, std::string role, std::string plan, bool osobni) {
      Org o;
      o.id = std::move(id);
      o.nazev = std::move(nazev);
      o.role = std::move(role);
      o.plan = std::move(plan);
      o.osobni = osobni;
      o.clenove = osobni ? nlohmann::json::array() : clenove;
      o.nahravky = tyrka::test::SluzbaOrg::ukazkoveNahravky(8, 7);
      return o;
    };
    std::vector<Org> seznam{s("o-osobni", "Osobní", "vlastnik", "free", true),
                            s("o-firma", "Firma s.r.o.", "vlastnik", "business", false)};
    seznam[1].mcp = "https://mcp.example/o-firma";
    if (triOrganizace) seznam.push_back(s("o-spolek", "Spolek", "clen", "business", false));
    organizace.nastavOrganizace(seznam);
    for (const auto& n : seznam.front().nahravky)
      organizace.nastavDetail(n["typ"].get<std::string>() + "/" + n["kdo"].get<std::string>() + "/" +
                                  n["id"].get<std::string>(),
                              {{"nazev", n["nazev"]},
                               {"autor", n["autor"]},
                               {"shrnuti_md", "## Shrnutí\n\n- Tým prošel stav práce.\n- Jan: připraví nasazení."},
                               {"prepis", "**Eva:** Dobrý den, začneme.\n\n**Jan:** Nasazení je připravené."},
                               {"odkaz", "https://app.example/n/" + n["id"].get<std::string>()},
                               {"predbezne", false}});
  }
#ifdef TYRKA_PREDPONA_TOKENU
  moznostiUctu.predponaTokenu = TYRKA_PREDPONA_TOKENU;
#endif
  if (moznosti.token) moznostiUctu.pristupoveKody.push_back(*moznosti.token);
  // The code goes to no mailbox: the program prints it, so whoever tries the sign-in can type it.
  moznostiUctu.poslano = [](const std::string& email, const std::string& kod) {
    std::printf("kód pro %s: %s\n", email.c_str(), kod.c_str());
    std::fflush(stdout);
  };
  tyrka::test::SluzbaUctu ucet(sluzba, moznostiUctu);
  tyrka::test::SluzbaWebu web(sluzba);
  std::unique_ptr<tyrka::test::SluzbaZive> ziveTrasy;
  if (zive) ziveTrasy = std::make_unique<tyrka::test::SluzbaZive>(sluzba);
  for (const auto& p : poruchy) {
    tyrka::test::Porucha porucha;
    if (p.stav > 0) porucha.stav = p.stav;
    porucha.zavritSpojeni = p.stav <= 0;
    porucha.kolikrat = p.kolikrat;
    sluzba.nastavPoruchu(p.metoda, p.vzor, porucha);
  }
  for (const auto& p : pomalu) {
    tyrka::test::Porucha porucha;
    porucha.zpozdeni = std::chrono::milliseconds(p.ms);
    sluzba.nastavPoruchu(p.metoda, p.vzor, porucha);
  }
  std::unique_ptr<tyrka::test::SluzbaNahravek> trasyNahravek;
  if (nahravky) trasyNahravek = std::make_unique<tyrka::test::SluzbaNahravek>(sluzba);
  const std::string adresa = sluzba.adresa();

  if (!souborAdresy.empty() && !zapisAtomicky(souborAdresy, adresa)) return chyba("nelze zapsat " + souborAdresy);
  // The record of requests, when asked for: new requests are appended as they arrive, the rest at the end.
  std::FILE* zaznam = nullptr;
  if (!souborZaznamu.empty()) {
    zaznam = std::fopen(souborZaznamu.c_str(), "a");
    if (!zaznam) return chyba("nelze zapsat " + souborZaznamu);
  }
  std::size_t zapsano = 0;
  const auto dopisZaznam = [&] {
    const auto vse = sluzba.pozadavky();
    for (; zapsano < vse.size(); ++zapsano) std::fprintf(zaznam, "%s %s\n", vse[zapsano].metoda.c_str(), vse[zapsano].cesta.c_str());
    std::fflush(zaznam);
  };
  std::jthread zapisovac;
  if (zaznam) {
    zapisovac = std::jthread([&](std::stop_token stop) {
      while (!stop.stop_requested()) {
        dopisZaznam();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  const auto zapisZaznam = [&]() -> bool {
    if (!zaznam) return true;
    zapisovac.request_stop();
    zapisovac.join();
    dopisZaznam();
    const bool v = !std::ferror(zaznam);
    std::fclose(zaznam);
    if (!v) chyba("nelze zapsat " + souborZaznamu);
    return v;
  };

  if (prikaz.empty()) {
    int signal = 0;
    sigwait(&signaly, &signal);
    return zapisZaznam() ? 0 : 2;
  }

  ::setenv("ZRM_SERVER", adresa.c_str(), 1);
  std::vector<char*> argumenty;
  for (auto& a : prikaz) argumenty.push_back(a.data());
  argumenty.push_back(nullptr);
  posix_spawnattr_t atributy;
  posix_spawnattr_init(&atributy);
  sigset_t prazdna;
  sigemptyset(&prazdna);
  posix_spawnattr_setsigmask(&atributy, &prazdna);
  posix_spawnattr_setflags(&atributy, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int e = posix_spawnp(&pid, argumenty[0], nullptr, &atributy, argumenty.data(), environ);
  posix_spawnattr_destroy(&atributy);
  if (e != 0) return chyba(std::string("nelze spustit ") + prikaz[0] + ": " + std::strerror(e));
  int stav = 0;
  while (waitpid(pid, &stav, 0) < 0) {
    if (errno != EINTR) return chyba("waitpid selhal");
  }
  if (!zapisZaznam()) return 2;
  std::fflush(nullptr);
  if (WIFEXITED(stav)) return WEXITSTATUS(stav);
  if (WIFSIGNALED(stav)) return 128 + WTERMSIG(stav);
  return 1;
}
