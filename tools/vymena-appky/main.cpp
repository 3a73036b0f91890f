// vymena-appky: puts a new application bundle in place of the installed one so that the installed name
// always holds a complete bundle, the old or the new one, whenever this program is stopped or killed.
//
//   vymena-appky --nova NEW --nainstalovana INSTALLED [--cekat-fd N] [--spustit] [--verze N] [--uklidit DIR]
//   vymena-appky --prejmenovat ACTION --nainstalovana OLD-NAMED [--cekat-fd N]
//
// The destination is INSTALLED's folder + "Uxo Týrka.app" (an old-named bundle ends up under the current
// name). Steps:
//   1. with --cekat-fd: wait for the program that started us to end (end of file on that descriptor; the
//      byte 'z' instead cancels everything, nothing is touched);
//   2. remove leftovers of an earlier attempt ("<destination>.stara", "<installed>.stara");
//   3. exchange NEW and the destination in one renameat2(RENAME_EXCHANGE) (a plain rename when nothing is
//      installed under the destination's name);
//   4. move the old bundle (now at NEW's path) to "<destination>.stara", an old-named one to
//      "<installed>.stara";
//   5. with --spustit: start the new program with our environment and wait up to 60 s for its sign of life:
//      a launch that shows its bar removes the ".stara" bundles beside it. None: end it, exchange back,
//      start the old program (with ZRM_AKTUALIZACE_NESPUSTILA=<build> so it can say why) and exit 1;
//      without --spustit: remove the ".stara" bundles;
//   6. remove DIR (the unpack folder) and exit 0.
// The second form gives a bundle installed under an earlier name the current one, after the program ended:
//   prejmenovat     nothing has the current name: rename, start the renamed one (the old name when that failed);
//   spustit-novou   a current-named bundle at least as new exists: the old-named one to the Trash, start the other;
//   nahradit-novou  the current-named one is older: exchange the two in one step, the older one (now under the
//                   old name) to the Trash, start the current-named one.
// "The Trash" is the desktop's (freedesktop.org) Trash; what cannot go there stays where it is.
// Once started it writes "připraveno" and a line feed to standard output, then lets it go.
// For its whole run a swap holds an exclusive flock on the installed bundle's folder (which becomes the ".stara"
// one): a ".stara" bundle nobody holds is a swap this helper did not finish, which the next launch or watcher
// run settles (tyrka::dokonciPrerusenouVymenu).
// Tests: ZRM_TEST_VYMENA_KROK_S makes every step print "výměna: krok <n> (pid <p>)" on standard error and
// then wait that many seconds.

#include "platform/sys/Kos.h"
#include "platform/sys/OdpojenyProces.h"
#include "platform/sys/VymenaCest.h"


#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kNazevAppky[] = "Uxo Týrka.app";

struct Volby {
  fs::path nova;
  fs::path nainstalovana;
  int cekatFd = -1;
  bool spustit = false;
  std::string verze;
  fs::path uklidit;
  std::string prejmenovat;
};

void krok(int n) {
  const char* s = std::getenv("ZRM_TEST_VYMENA_KROK_S");
  if (!s || !*s) return;
  std::fprintf(stderr, "výměna: krok %d (pid %d)\n", n, static_cast<int>(::getpid()));
  std::fflush(stderr);
  const double sekund = std::atof(s);
  if (sekund > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sekund));
}

void hlaseni(const std::string& text) {
  std::fprintf(stderr, "vymena-appky: %s\n", text.c_str());
  std::fflush(stderr);
}

bool existuje(const fs::path& p) {
  std::error_code chyba;
  return fs::exists(fs::symlink_status(p, chyba));
}

void smaz(const fs::path& p) {
  if (p.empty()) return;
  std::error_code chyba;
  fs::remove_all(p, chyba);
  if (chyba) hlaseni("\"" + p.string() + "\" nejde smazat: " + chyba.message());
}

std::optional<Volby> ctiVolby(int argc, char** argv) {
  Volby v;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto hodnota = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--spustit") {
      v.spustit = true;
      continue;
    }
    auto h = hodnota();
    if (!h) return std::nullopt;
    if (a == "--nova") v.nova = *h;
    else if (a == "--nainstalovana") v.nainstalovana = *h;
    else if (a == "--cekat-fd") v.cekatFd = std::atoi(h->c_str());
    else if (a == "--verze") v.verze = *h;
    else if (a == "--uklidit") v.uklidit = *h;
    else if (a == "--prejmenovat") v.prejmenovat = *h;
    else return std::nullopt;
  }
  if (v.nainstalovana.empty()) return std::nullopt;
  if (v.prejmenovat.empty() ? v.nova.empty()
                            : v.prejmenovat != "prejmenovat" && v.prejmenovat != "spustit-novou" &&
                                  v.prejmenovat != "nahradit-novou")
    return std::nullopt;
  return v;
}

// Waits for end of file; false when the starter cancelled (the byte 'z').
bool pockejNaKonecSpoustece(int fd) {
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // not the starter's pipe after all: do nothing rather than swap under a running program
    }
    if (c == 'z') return false;
  }
}

// Starts a bundle's program in a session of its own with our environment (plus `navic`).
pid_t spustProgram(const fs::path& balicek, const char* navic = nullptr) {
  if (navic) ::putenv(const_cast<char*>(navic));
  try {
    return tyrka::sys::spustOdpojene(
        {.argumenty = {(balicek / "Contents/MacOS/ZRMTyrka").string()}, .deskriptory = {}, .novaRelace = true});
  } catch (const std::exception& e) {
    hlaseni(e.what());
    return -1;
  }
}

void ukonciSkupinu(pid_t pid) {
  ::kill(-pid, SIGTERM);
  const auto konec = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < konec) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(50ms);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Exchanges two existing bundles; where the file system cannot exchange, two renames (with a moment in
// which `cil` is missing).
bool vymen(const fs::path& nova, const fs::path& cil) {
  try {
    tyrka::sys::vymenCesty(nova, cil);
    return true;
  } catch (const tyrka::sys::ChybaVymeny& e) {
    if (e.kod() != EINVAL && e.kod() != ENOSYS) {
      hlaseni(e.what());
      return false;
    }
  }
  const fs::path odlozena = nova.string() + ".vymena";
  std::error_code chyba;
  fs::rename(cil, odlozena, chyba);
  if (chyba) {
    hlaseni("přesun \"" + cil.string() + "\": " + chyba.message());
    return false;
  }
  fs::rename(nova, cil, chyba);
  if (chyba) {
    hlaseni("přesun \"" + nova.string() + "\": " + chyba.message());
    fs::rename(odlozena, cil, chyba);
    return false;
  }
  fs::rename(odlozena, nova, chyba);
  return !chyba;
}

void doKose(const fs::path& p) {
  // The shared Trash helper: in a home without a data folder Qt alone would move the bundle into the current
  // folder and report success.
  try {
    tyrka::sys::doKose(p);
  } catch (const std::exception& e) {
    hlaseni("\"" + p.string() + "\" se do Koše nepřesunulo, zůstává (" + e.what() + ")");
  }
}

int prejmenuj(const Volby& v, const fs::path& cil) {
  const fs::path& stara = v.nainstalovana;
  std::error_code chyba;
  if (v.prejmenovat == "spustit-novou") {
    doKose(stara);
    spustProgram(cil);
    return 0;
  }
  if (v.prejmenovat == "nahradit-novou") {
    if (!vymen(stara, cil)) {
      spustProgram(stara);
      return 1;
    }
    doKose(stara);
    spustProgram(cil);
    return 0;
  }
  // Never over a bundle that appeared meanwhile.
  if (::renameat2(AT_FDCWD, stara.c_str(), AT_FDCWD, cil.c_str(), RENAME_NOREPLACE) != 0) {
    hlaseni("přejmenování \"" + stara.string() + "\": " + std::strerror(errno));
    spustProgram(stara);
    return 1;
  }
  spustProgram(cil);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto volby = ctiVolby(argc, argv);
  if (!volby) {
    std::fprintf(stderr,
                 "použití: vymena-appky --nova NOVA --nainstalovana NAINSTALOVANA [--cekat-fd N] [--spustit] "
                 "[--verze N] [--uklidit SLOZKA]\n");
    return 2;
  }
  const Volby& v = *volby;
  // Without the starter's pipe we would not know when it ended: refuse before saying we run, so that the
  // starter tries another way.
  if (v.cekatFd >= 0 && ::fcntl(v.cekatFd, F_GETFD) < 0) {
    hlaseni("deskriptor " + std::to_string(v.cekatFd) + " chybí");
    return 2;
  }
  // The starter reads this line to know we run; then standard output goes nowhere, so the pipe closes.
  std::fputs("připraveno\n", stdout);
  std::fflush(stdout);
  if (const int nic = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nic >= 0) {
    ::dup2(nic, 1);
    ::close(nic);
  }
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);

  const fs::path cil = v.nainstalovana.parent_path() / kNazevAppky;
  const fs::path cilStara = cil.string() + ".stara";
  const bool jinyNazev = v.nainstalovana != cil;
  const fs::path staraStara = v.nainstalovana.string() + ".stara";

  // Held until we exit, however we exit; not passed to the programs we start.
  if (v.prejmenovat.empty()) {
    const int zamek = ::open(v.nainstalovana.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (zamek < 0 || ::flock(zamek, LOCK_EX) != 0) hlaseni("\"" + v.nainstalovana.string() + "\" nejde zamknout");
  }

  krok(1);
  if (v.cekatFd >= 0) {
    if (!pockejNaKonecSpoustece(v.cekatFd)) return 0;
    ::close(v.cekatFd);
  }
  if (!v.prejmenovat.empty()) return prejmenuj(v, cil);

  krok(2);
  smaz(cilStara);
  if (jinyNazev) smaz(staraStara);

  krok(3);
  std::error_code chyba;
  const bool bylCil = existuje(cil);
  bool vymeneno = false;
  if (bylCil) {
    vymeneno = vymen(v.nova, cil);
  } else {
    fs::rename(v.nova, cil, chyba);
    vymeneno = !chyba;
    if (chyba) hlaseni("přesun \"" + v.nova.string() + "\": " + chyba.message());
  }
  if (!vymeneno) {
    if (v.spustit) spustProgram(v.nainstalovana);
    return 1;
  }

  krok(4);
  if (bylCil) {
    fs::rename(v.nova, cilStara, chyba);
    if (chyba) smaz(v.nova);
  }
  if (jinyNazev && existuje(v.nainstalovana)) {
    fs::rename(v.nainstalovana, staraStara, chyba);
    if (chyba) hlaseni("přesun \"" + v.nainstalovana.string() + "\": " + chyba.message());
  }

  krok(5);
  if (v.spustit) {
    const fs::path znameni = existuje(cilStara) ? cilStara : staraStara;
    const pid_t novy = spustProgram(cil);
    bool zije = false;
    if (novy > 0) {
      const auto konec = std::chrono::steady_clock::now() + 60s;
      for (;;) {
        if (!existuje(znameni)) {
          zije = true;
          break;
        }
        if (::waitpid(novy, nullptr, WNOHANG) == novy) {
          // Ended without a sign; one last look, it may have removed the sign just before ending.
          zije = !existuje(znameni);
          break;
        }
        if (std::chrono::steady_clock::now() >= konec) break;
        std::this_thread::sleep_for(100ms);
      }
      if (!zije && ::waitpid(novy, nullptr, WNOHANG) == 0) ukonciSkupinu(novy);
    }
    if (!zije) {
      krok(6);
      // Back to the old bundle: it is complete at every moment, as the new one was.
      if (existuje(cilStara)) {
        if (vymen(cilStara, cil)) smaz(cilStara);
      } else if (existuje(staraStara)) {
        fs::rename(staraStara, v.nainstalovana, chyba);
        if (!chyba) smaz(cil);
      }
      smaz(v.uklidit);
      static std::string znamka;
      znamka = "ZRM_AKTUALIZACE_NESPUSTILA=" + v.verze;
      spustProgram(existuje(v.nainstalovana) ? v.nainstalovana : cil, v.verze.empty() ? nullptr : znamka.c_str());
      return 1;
    }
  } else {
    smaz(cilStara);
    if (jinyNazev) smaz(staraStara);
  }

  krok(6);
  smaz(v.uklidit);
  return 0;
}
