#include "app/HlidacZaseknuti.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sys/Log.h"
#include "platform/sys/Vlakna.h"

extern char** environ;

namespace tyrka {

namespace fs = std::filesystem;

struct HlidacZaseknuti::Stav {
  std::mutex zamek;
  bool skonceno = false;  // guarded by zamek
};

namespace {

// The executable this process runs. After an update replaced it, the link reads "… (deleted)": the file now
// at that path is the new version, which is the one to start.
std::optional<std::string> vlastniProgram() {
  std::error_code chyba;
  auto cesta = fs::read_symlink("/proc/self/exe", chyba).string();
  if (chyba || cesta.empty()) return std::nullopt;
  const std::string smazano = " (deleted)";
  if (cesta.size() > smazano.size() && cesta.ends_with(smazano)) cesta.resize(cesta.size() - smazano.size());
  return cesta;
}

bool spustNovou(std::string_view proc) {
  const auto program = vlastniProgram();
  if (!program) {
    zapisDoLogu(std::string(proc) + ": vlastní program nejde najít, nová instance se nespustí");
    return false;
  }
  // The environment as it is, plus whose lock the fresh instance waits for.
  std::vector<std::string> prostredi;
  const std::string promenna = std::string(HlidacZaseknuti::kPromenna) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, promenna.c_str(), promenna.size()) != 0) prostredi.emplace_back(*e);
  prostredi.push_back(promenna + std::to_string(::getpid()));
  std::vector<char*> env;
  for (auto& p : prostredi) env.push_back(p.data());
  env.push_back(nullptr);
  std::string nazev = *program;
  char* argv[] = {nazev.data(), nullptr};

  posix_spawnattr_t atributy;
  posix_spawnattr_init(&atributy);
  // A session of its own: it outlives this process and whatever ends this one's group.
  posix_spawnattr_setflags(&atributy, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int chyba = ::posix_spawn(&pid, program->c_str(), nullptr, &atributy, argv, env.data());
  posix_spawnattr_destroy(&atributy);
  if (chyba != 0) {
    zapisDoLogu(std::string(proc) + ": nová instance se nespustila: " + std::strerror(chyba));
    return false;
  }
  zapisDoLogu(std::string(proc) + ": spuštěna nová instance " + std::to_string(pid));
  return true;
}

}  // namespace

HlidacZaseknuti::Akce HlidacZaseknuti::vychozi() {
  return {
      .spi =
          [](std::chrono::duration<double> d, std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock l(m);
            cv.wait_for(l, stop, d, [] { return false; });
          },
      .spustNovou = [] { return spustNovou("zaseknutí"); },
      // The main thread hangs and may hold locks that exit handlers need: end without them. The log is
      // written line by line with write(2), so nothing of it is lost.
      .ukonci = [] { ::_exit(0); },
      .poKontrole = nullptr,
  };
}

HlidacZaseknuti::HlidacZaseknuti(bool nahrava, double limit_s, sys::Vlakna& ulohy, Akce akce)
    : stav_(std::make_shared<Stav>()) {
  ulohy.spust("hlídač zaseknutí", [stav = stav_, nahrava, limit_s, akce = std::move(akce)](std::stop_token stop) {
    akce.spi(std::chrono::duration<double>(limit_s), stop);
    if (stop.stop_requested()) {
      // The program ends in order: nothing to take over.
      if (akce.poKontrole) akce.poKontrole();
      return;
    }
    bool skonceno = false;
    {
      std::lock_guard z(stav->zamek);
      skonceno = stav->skonceno;
    }
    // A hang during a recording is left alone rather than losing the recording.
    if (!nahrava && !skonceno) {
      zapisDoLogu("zaseknutí: hlavní vlákno neodpovídá déle než " + std::to_string(static_cast<int>(limit_s)) +
                  " s, spouštím novou instanci");
      akce.spustNovou();  // ends this process also when the fresh instance did not start
      akce.ukonci();
    }
    if (akce.poKontrole) akce.poKontrole();
  });
}

void HlidacZaseknuti::hotovo() {
  std::lock_guard z(stav_->zamek);
  stav_->skonceno = true;
}

bool HlidacZaseknuti::spustNovouInstanci(std::string_view proc) { return spustNovou(proc); }

std::optional<long> HlidacZaseknuti::poZaseknuti() {
  const char* hodnota = std::getenv(kPromenna);
  if (!hodnota) return std::nullopt;
  char* konec = nullptr;
  errno = 0;
  const long pid = std::strtol(hodnota, &konec, 10);
  const bool platne = errno == 0 && konec != hodnota && *konec == '\0' && pid > 0;
  ::unsetenv(kPromenna);
  if (!platne) return std::nullopt;
  return pid;
}

}  // namespace tyrka
