#pragma once
// Small helpers for the file tests: a private folder, whole-file reads, child processes.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace tyrka::test {

// A memory file system for tests that hammer the lock with hundreds of merges: what they check is
// the locking, and fsync on a busy disk would make them take many seconds.
inline const char* pametovyZaklad() { return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

// A fresh folder removed with everything in it at the end.
struct SlozkaTestu {
  std::filesystem::path cesta;
  explicit SlozkaTestu(const char* zaklad = "/tmp") {
    std::string s = std::string(zaklad) + "/tyrka-soubory-XXXXXX";
    cesta = ::mkdtemp(s.data());
  }
  ~SlozkaTestu() {
    std::error_code ec;
    std::filesystem::remove_all(cesta, ec);
  }
  std::filesystem::path operator/(const std::string& jmeno) const { return cesta / jmeno; }
};

// Sets an environment variable for one scope.
struct PromennaProstredi {
  std::string jmeno;
  std::string puvodni;
  bool byla = false;
  PromennaProstredi(const char* j, const std::string& hodnota) : jmeno(j) {
    if (const char* p = std::getenv(j)) {
      byla = true;
      puvodni = p;
    }
    ::setenv(j, hodnota.c_str(), 1);
  }
  ~PromennaProstredi() {
    if (byla) {
      ::setenv(jmeno.c_str(), puvodni.c_str(), 1);
    } else {
      ::unsetenv(jmeno.c_str());
    }
  }
};

inline std::string prectiCele(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void zapisCele(const std::filesystem::path& p, const std::string& obsah) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << obsah;
}

inline mode_t pravaSouboru(const std::filesystem::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Runs `prace` in a forked child, which ends with its result as exit status (1 on an exception).
// Fork only while no other thread of the test holds a lock the child needs.
inline pid_t spustPotomka(const std::function<int()>& prace) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = prace();
    } catch (...) {
      rc = 1;
    }
    ::_exit(rc);
  }
  return pid;
}

// The child's exit status, or -1 when it did not exit normally.
inline int pockejNaPotomka(pid_t pid) {
  int stav = 0;
  if (::waitpid(pid, &stav, 0) != pid) return -1;
  return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
}

}  // namespace tyrka::test
