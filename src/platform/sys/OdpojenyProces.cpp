#include "platform/sys/OdpojenyProces.h"

#include "platform/sys/Proces.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace tyrka::sys {

pid_t spustOdpojene(const OdpojenySpusteni& s) {
  if (s.argumenty.empty()) throw ChybaSpusteni("nelze spustit program: prázdný seznam argumentů", EINVAL);
  const std::string& program = s.argumenty.front();

  // Each handed descriptor is first copied above every target number, so that handing A as 3 and 3 as 4
  // cannot overwrite one with the other in the child. The copies are close-on-exec and ours to close.
  std::vector<int> kopie;
  struct Zavri {
    std::vector<int>& k;
    ~Zavri() {
      for (int fd : k) ::close(fd);
    }
  } zavri{kopie};
  int nejvyssi = 2;
  for (const auto& [nase, jeho] : s.deskriptory) nejvyssi = std::max(nejvyssi, jeho);
  posix_spawn_file_actions_t akce;
  posix_spawn_file_actions_init(&akce);
  bool vstupDan = false;
  for (const auto& [nase, jeho] : s.deskriptory) {
    const int k = ::fcntl(nase, F_DUPFD_CLOEXEC, nejvyssi + 1);
    if (k < 0) {
      const int e = errno;
      posix_spawn_file_actions_destroy(&akce);
      throw ChybaSpusteni("nelze spustit program \"" + program + "\": deskriptor " + std::to_string(nase) + ": " +
                              std::strerror(e),
                          e);
    }
    kopie.push_back(k);
    posix_spawn_file_actions_adddup2(&akce, k, jeho);
    if (jeho == 0) vstupDan = true;
  }
  if (!vstupDan) posix_spawn_file_actions_addopen(&akce, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&akce, nejvyssi + 1);

  posix_spawnattr_t atributy;
  posix_spawnattr_init(&atributy);
  short priznaky = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (s.novaRelace) priznaky |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&atributy, priznaky);
  sigset_t prazdna, vse;
  sigemptyset(&prazdna);
  sigfillset(&vse);
  posix_spawnattr_setsigmask(&atributy, &prazdna);
  posix_spawnattr_setsigdefault(&atributy, &vse);

  std::vector<char*> argv;
  for (const auto& a : s.argumenty) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &akce, &atributy, argv.data(), environ);
  posix_spawn_file_actions_destroy(&akce);
  posix_spawnattr_destroy(&atributy);
  if (rc != 0) throw ChybaSpusteni("nelze spustit program \"" + program + "\": " + std::strerror(rc), rc);
  return pid;
}

std::optional<int> pockejNaKonec(pid_t pid) {
  int stav = 0;
  while (::waitpid(pid, &stav, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(stav)) return WEXITSTATUS(stav);
  return std::nullopt;
}

}  // namespace tyrka::sys
