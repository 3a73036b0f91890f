/*
 * Runs a child process with posix_spawnp and serves its pipes, deadlines and stop requests from
 * one poll loop on the calling thread. Descriptors, signal settings and text arrays are prepared
 * first, because nothing of the parent's code runs inside the child. After the spawn the parent
 * drops the child's pipe ends, then each turn of the loop reaps, applies deadlines, sleeps in poll
 * and moves data. A stop request from another thread just writes to an eventfd, so the calling
 * thread is the one that signals the group. Small owning types close descriptors, restore the
 * signal mask and kill the child when an exception leaves early.
 */
#include "platform/sys/Proces.h"
#include "platform/sys/Vlakna.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace tyrka::sys {
namespace {

using Hodiny = std::chrono::steady_clock;

std::string textChyby(int kod) { return std::strerror(kod); }

// A descriptor we own; closed once.
class Popisovac final {
 public:
  Popisovac() = default;
  explicit Popisovac(int fd) : fd_(fd) {}
  ~Popisovac() { zavri(); }
  Popisovac(const Popisovac&) = delete;
  Popisovac& operator=(const Popisovac&) = delete;
  Popisovac(Popisovac&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Popisovac& operator=(Popisovac&& o) noexcept {
    if (this != &o) {
      // The descriptor held so far is closed before the new one is taken over; the guard against
      // self-assignment keeps that close from hitting the one being moved.
      zavri();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int fd() const { return fd_; }
  bool otevreny() const { return fd_ >= 0; }
  void zavri() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Keeps our descriptors above the standard three even when the program runs with one of them
// closed: a dup2 of a descriptor onto itself in the child would keep its close-on-exec flag.
int nadStandardni(int fd) {
  if (fd > 2) return fd;
  // The copy gets the lowest free number from 3 up, so 1 becomes 3 when 3 is free. The old
  // descriptor is closed whether or not this works, so the caller owns just the returned one.
  const int novy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int chyba = errno;
  ::close(fd);
  if (novy < 0) errno = chyba;
  return novy;
}

struct Roura {
  Popisovac cteni;
  Popisovac zapis;
};

Roura novaRoura(const std::string& coDelame) {
  // O_CLOEXEC keeps both ends out of programs that other threads start meanwhile; our own child
  // gets its end through dup2, whose copy lacks the flag.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    const int e = errno;
    throw ChybaSpusteni(coDelame + ": pipe: " + textChyby(e), e);
  }
  // Both ends go into owners before either is checked, so the throw below closes whichever one is
  // open.
  Roura r;
  r.cteni = Popisovac(nadStandardni(fds[0]));
  r.zapis = Popisovac(nadStandardni(fds[1]));
  if (!r.cteni.otevreny() || !r.zapis.otevreny()) {
    const int e = errno;
    throw ChybaSpusteni(coDelame + ": pipe: " + textChyby(e), e);
  }
  return r;
}

// The two ends of a pipe have separate status flags, so making our end non-blocking leaves the
// child's end blocking, as ordinary programs expect.
void neblokujici(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::vector<std::string> sestavProstredi(const Prikaz& p) {
  std::vector<std::string> vysledek;
  if (p.prostredi) {
    for (const auto& [k, v] : *p.prostredi) vysledek.push_back(k + "=" + v);
  } else {
    for (char** e = environ; e && *e; ++e) vysledek.emplace_back(*e);
  }
  for (const auto& [k, v] : p.pridatProstredi) {
    // The "=" belongs to the prefix: adding PATH removes "PATH=/bin" but leaves "PATHS=x" alone.
    // Removing before appending leaves one entry for the name.
    const std::string predpona = k + "=";
    std::erase_if(vysledek, [&](const std::string& s) { return s.rfind(predpona, 0) == 0; });
    vysledek.push_back(predpona + v);
  }
  return vysledek;
}

// The pointers lead into the strings of `texty`, so that vector must outlive the result and stay
// unchanged. The closing null pointer is how exec finds the end of argv and envp.
std::vector<char*> ukazatele(std::vector<std::string>& texty) {
  std::vector<char*> v;
  v.reserve(texty.size() + 1);
  for (auto& t : texty) v.push_back(t.data());
  v.push_back(nullptr);
  return v;
}

// A pidfd turns readable when the process ends, which lets poll wait for the child together with
// the pipes. With -1 the caller falls back to short waits.
int otevriPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);  // always close-on-exec
  return fd >= 0 ? nadStandardni(static_cast<int>(fd)) : -1;
#else
  (void)pid;
  return -1;
#endif
}

// Blocks SIGPIPE in the calling thread for the lifetime of the object, so a write to a pipe
// whose reader is gone fails with EPIPE instead of ending the program.
class BezSigpipe final {
 public:
  BezSigpipe() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGPIPE);
    sigset_t cekajici;
    sigemptyset(&cekajici);
    ::sigpending(&cekajici);
    // Must be noted before our first write; later a foreign pending SIGPIPE could not be told from
    // one we raised.
    cekaloPredtim_ = sigismember(&cekajici, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &s, &puvodni_);
  }
  // A SIGPIPE still pending here would be delivered as soon as the old mask is back, so spotrebuj
  // has to run before this.
  ~BezSigpipe() { ::pthread_sigmask(SIG_SETMASK, &puvodni_, nullptr); }
  BezSigpipe(const BezSigpipe&) = delete;
  BezSigpipe& operator=(const BezSigpipe&) = delete;

  // After EPIPE: takes away the SIGPIPE our write raised, unless one was already waiting
  // before (that one is someone else's and stays).
  void spotrebuj() {
    if (cekaloPredtim_) return;
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGPIPE);
    // A zero timeout makes sigtimedwait look without waiting, so the call returns at once even
    // when no SIGPIPE is pending.
    const timespec nic{0, 0};
    while (::sigtimedwait(&s, nullptr, &nic) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t puvodni_{};
  bool cekaloPredtim_ = false;
};

// The running child. If we leave early (an exception from the line callback), the whole
// group is killed and the child reaped, so nothing is left behind.
struct Dite {
  pid_t pid = -1;
  bool sklizeno = false;
  int stav = 0;

  ~Dite() {
    // A pid of -1 means nothing was started; negating it for kill would address process 1. A
    // reaped child is skipped because its number may already belong to another process.
    if (pid > 0 && !sklizeno) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &stav, 0) < 0 && errno == EINTR) {
      }
    }
  }
  bool zkusSklidit() {
    if (sklizeno) return true;
    pid_t r;
    do r = ::waitpid(pid, &stav, WNOHANG);
    while (r < 0 && errno == EINTR);
    // ECHILD says there is no such child left to wait for. Counting it as reaped lets the main
    // loop finish instead of waiting for an end that will not be reported.
    if (r == pid || (r < 0 && errno == ECHILD)) sklizeno = true;
    return sklizeno;
  }
};

}  // namespace

std::optional<std::filesystem::path> najdiProgram(std::string_view nazev) {
  if (nazev.empty()) return std::nullopt;
  auto spustitelny = [](const std::string& cesta) {
    // The check for a regular file is needed because a folder usually passes access with X_OK too.
    struct stat st {};
    return ::stat(cesta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cesta.c_str(), X_OK) == 0;
  };
  const std::string jmeno(nazev);
  if (jmeno.find('/') != std::string::npos) {
    if (spustitelny(jmeno)) return std::filesystem::path(jmeno);
    return std::nullopt;
  }
  std::string cesty;
  if (const char* p = std::getenv("PATH")) {
    cesty = p;
  } else {
    cesty = "/usr/local/bin:/usr/bin:/bin";
  }
  std::size_t zacatek = 0;
  // With `<=` an empty entry at the end still counts: "/a:" is tried as "/a" and then ".". An
  // empty PATH likewise gives the single entry ".".
  while (zacatek <= cesty.size()) {
    std::size_t konec = cesty.find(':', zacatek);
    if (konec == std::string::npos) konec = cesty.size();
    std::string slozka = cesty.substr(zacatek, konec - zacatek);
    if (slozka.empty()) slozka = ".";  // an empty PATH entry means the current folder
    const std::string kandidat = slozka + "/" + jmeno;
    if (spustitelny(kandidat)) return std::filesystem::path(kandidat);
    zacatek = konec + 1;
  }
  return std::nullopt;
}

VysledekProcesu spust(const Prikaz& prikaz, std::stop_token stop) {
  // Without a token of its own the child follows the job or queue that runs it.
  if (!stop.stop_possible()) stop = aktualniZastaveni();
  if (prikaz.argumenty.empty() || prikaz.argumenty.front().empty())
    throw ChybaSpusteni("spuštění programu: prázdný seznam argumentů", EINVAL);
  const std::string& program = prikaz.argumenty.front();
  const std::string coDelame = "spuštění programu \"" + program + "\"";

  // Checked ahead of the spawn so that the error can name the folder; posix_spawnp would return a
  // bare error number that does not say which step failed.
  if (prikaz.slozka) {
    struct stat st {};
    if (::stat(prikaz.slozka->c_str(), &st) != 0) {
      const int e = errno;
      throw ChybaSpusteni(coDelame + ": pracovní složka \"" + prikaz.slozka->string() + "\": " + textChyby(e), e);
    }
    if (!S_ISDIR(st.st_mode))
      throw ChybaSpusteni(coDelame + ": pracovní složka \"" + prikaz.slozka->string() + "\": " + textChyby(ENOTDIR),
                          ENOTDIR);
  }

  Roura vystup = novaRoura(coDelame);
  Roura chyby;
  Popisovac souborChyb;
  if (prikaz.chybyDo) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, so O_TRUNC cannot empty a
    // file the link points to. A relative path is taken from our working folder, not the child's.
    souborChyb = Popisovac(nadStandardni(
        ::open(prikaz.chybyDo->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)));
    if (!souborChyb.otevreny()) {
      const int e = errno;
      throw ChybaSpusteni(coDelame + ": chybový výstup \"" + prikaz.chybyDo->string() + "\": " + textChyby(e), e);
    }
  } else {
    chyby = novaRoura(coDelame);
  }
  // Without input text `zapis` stays closed, and that is what keeps the loop below from ever
  // polling for writing.
  Roura vstup;
  if (prikaz.vstup) {
    vstup = novaRoura(coDelame);
  } else {
    vstup.cteni = Popisovac(nadStandardni(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    if (!vstup.cteni.otevreny()) {
      const int e = errno;
      throw ChybaSpusteni(coDelame + ": /dev/null: " + textChyby(e), e);
    }
  }

  // The actions run in the child in the order added. The three dup2 calls must precede the closing
  // of everything from 3 up, since their sources lie there.
  posix_spawn_file_actions_t akce;
  posix_spawn_file_actions_init(&akce);
  posix_spawn_file_actions_adddup2(&akce, vstup.cteni.fd(), 0);
  posix_spawn_file_actions_adddup2(&akce, vystup.zapis.fd(), 1);
  posix_spawn_file_actions_adddup2(&akce, souborChyb.otevreny() ? souborChyb.fd() : chyby.zapis.fd(), 2);
  // The program is executed after this step, so a relative path with '/' in argumenty[0] is
  // resolved from the new folder.
  if (prikaz.slozka) posix_spawn_file_actions_addchdir_np(&akce, prikaz.slozka->c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors other libraries opened without close-on-exec do not leak into the child.
  posix_spawn_file_actions_addclosefrom_np(&akce, 3);
#endif

  posix_spawnattr_t atributy;
  posix_spawnattr_init(&atributy);
  // Each flag switches on one of the attributes set below; without its flag the value would be
  // ignored.
  posix_spawnattr_setflags(&atributy, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&atributy, 0);  // own group, id = the child's pid
  sigset_t prazdna, vse;
  sigemptyset(&prazdna);
  sigfillset(&vse);
  // A signal mask survives exec, so without this the child would start with SIGPIPE blocked by the
  // guard below, plus whatever the caller blocks.
  posix_spawnattr_setsigmask(&atributy, &prazdna);
  // Ignored signals stay ignored across exec; resetting them lets SIGTERM end a child even if we
  // ignore it ourselves.
  posix_spawnattr_setsigdefault(&atributy, &vse);

  // The spawn call wants writable char pointers and the command is const, hence copies. They have
  // to live until posix_spawnp returns.
  std::vector<std::string> argumenty = prikaz.argumenty;
  std::vector<char*> argv = ukazatele(argumenty);
  std::vector<std::string> prostredi = sestavProstredi(prikaz);
  std::vector<char*> envp = ukazatele(prostredi);

  BezSigpipe bezSigpipe;
  // Declared after the pipes, so it is destroyed before them: on an exception the group is killed
  // and the child reaped while our pipe ends are still open.
  Dite dite;
  const auto zacatek = Hodiny::now();
  const int rc = ::posix_spawnp(&dite.pid, program.c_str(), &akce, &atributy, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&akce);
  posix_spawnattr_destroy(&atributy);
  // posix_spawnp returns the error number instead of setting errno. The pid it leaves on failure
  // has no meaning, so it is reset to keep ~Dite from signalling a stranger.
  if (rc != 0) {
    dite.pid = -1;
    throw ChybaSpusteni("nelze spustit program \"" + program + "\": " + textChyby(rc), rc);
  }

  // The child's ends belong to the child now.
  vstup.cteni.zavri();
  // While we held a writing end, reading would never reach end of file, even with the child gone.
  vystup.zapis.zavri();
  chyby.zapis.zavri();
  souborChyb.zavri();
  // citej reads until the pipe is empty; on a blocking descriptor that last read would hang and
  // hold up the deadlines.
  neblokujici(vystup.cteni.fd());
  if (chyby.cteni.otevreny()) neblokujici(chyby.cteni.fd());
  if (prikaz.snizeniPriority > 0) {
    // getpriority may rightly return -1, so errno, cleared beforehand, is what tells an error from
    // a value.
    errno = 0;
    const int ted = ::getpriority(PRIO_PROCESS, 0);
    // The child inherited our nice value, so the sum starts from it: 5 with 10 added gives 15,
    // while 15 with 10 is capped at 19.
    if (errno == 0) ::setpriority(PRIO_PGRP, static_cast<id_t>(dite.pid), std::min(ted + prikaz.snizeniPriority, 19));
  }
  if (vstup.zapis.otevreny()) neblokujici(vstup.zapis.fd());

  Popisovac pidfd(otevriPidfd(dite.pid));
  // Must be declared before the callback. The callback is then destroyed first, and its destructor
  // waits for a call in progress, so the write below cannot hit a closed descriptor.
  Popisovac zastaveni;
  if (stop.stop_possible()) zastaveni = Popisovac(nadStandardni(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)));
  // Runs on the thread that requests the stop, or right here if that already happened. The eventfd
  // keeps its count, so a request made before the first poll is still seen.
  std::stop_callback poZastaveni(stop, [&zastaveni] {
    if (!zastaveni.otevreny()) return;
    const std::uint64_t jedna = 1;
    while (::write(zastaveni.fd(), &jedna, sizeof jedna) < 0 && errno == EINTR) {
    }
  });

  VysledekProcesu v;
  std::string rozpracovanyRadek;
  // Chunks end anywhere, so the unfinished line is carried over: "ab\ncd\ne" passes on "ab" and
  // "cd", leaves `od` at 6 and keeps "e". The view given to the callback points into this buffer
  // and is valid just during the call.
  auto prijmiVystup = [&](const char* data, std::size_t n) {
    if (prikaz.uchovatVystup) v.vystup.append(data, n);
    if (!prikaz.naRadek) return;
    rozpracovanyRadek.append(data, n);
    std::size_t od = 0;
    for (std::size_t nl; (nl = rozpracovanyRadek.find('\n', od)) != std::string::npos; od = nl + 1)
      prikaz.naRadek(std::string_view(rozpracovanyRadek).substr(od, nl - od));
    rozpracovanyRadek.erase(0, od);
  };

  // Reads what is there; false at end of file or on an error.
  char buffer[65536];
  // Drains the pipe until it would block. On end of file or an error it closes the descriptor, and
  // a closed descriptor is how the loop knows the stream is finished.
  auto citej = [&](Popisovac& fd, bool jeVystup) {
    for (;;) {
      const ssize_t n = ::read(fd.fd(), buffer, sizeof buffer);
      if (n > 0) {
        if (jeVystup) {
          prijmiVystup(buffer, static_cast<std::size_t>(n));
        } else {
          v.chyby.append(buffer, static_cast<std::size_t>(n));
        }
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      fd.zavri();
      return;
    }
  };

  // Kept outside the lambda because a full pipe interrupts the writing; the next call continues
  // from this offset.
  std::size_t zapsano = 0;
  auto pis = [&] {
    const std::string& data = *prikaz.vstup;
    while (zapsano < data.size()) {
      const std::size_t kus = std::min<std::size_t>(data.size() - zapsano, 65536);
      const ssize_t n = ::write(vstup.zapis.fd(), data.data() + zapsano, kus);
      if (n > 0) {
        zapsano += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EPIPE) bezSigpipe.spotrebuj();  // the child stopped reading: done
      vstup.zapis.zavri();
      return;
    }
    // Closing after the last byte gives the child its end of input; a filter that reads to the end
    // would otherwise wait forever.
    vstup.zapis.zavri();
  };
  // Nothing to send, so the child gets end of input at once.
  if (vstup.zapis.otevreny() && prikaz.vstup->empty()) vstup.zapis.zavri();

  // Ending: SIGTERM to the group, SIGKILL after the grace period, and after one more grace
  // period we stop waiting for pipes that something outside the group still holds open.
  enum class Faze { bezi, termPoslan, killPoslan } faze = Faze::bezi;
  std::optional<Hodiny::time_point> konecLimitu;
  if (prikaz.limit.count() > 0) konecLimitu = zacatek + prikaz.limit;
  // At least 1 ms, since a zero interval would make poll return immediately and the loop spin.
  const auto intervalHlidani = std::max(prikaz.intervalHlidani, std::chrono::milliseconds(1));
  Hodiny::time_point dalsiHlidani = zacatek + intervalHlidani;
  Hodiny::time_point dalsiKrok{};
  // Acts just on the first call, so a time-out followed by a stop request sends one SIGTERM and
  // does not push back the SIGKILL.
  auto ukoncuj = [&] {
    if (faze != Faze::bezi) return;
    ::kill(-dite.pid, SIGTERM);
    faze = Faze::termPoslan;
    dalsiKrok = Hodiny::now() + prikaz.milost;
  };
  Hodiny::time_point konecDitete{};

  for (;;) {
    if (!dite.sklizeno && dite.zkusSklidit()) {
      // Taken when the child is reaped; pipes held open by its descendants do not lengthen the
      // measured time.
      konecDitete = Hodiny::now();
      vstup.zapis.zavri();  // nobody left to read it
    }
    if (dite.sklizeno && !vystup.cteni.otevreny() && !chyby.cteni.otevreny()) break;

    const auto ted = Hodiny::now();
    // Holds after the child's end too, while a pipe is still open, so `vyprselo` can be set beside
    // exit code 0.
    if (faze == Faze::bezi && konecLimitu && ted >= *konecLimitu) {
      v.vyprselo = true;
      ukoncuj();
    }
    if (faze == Faze::bezi && prikaz.smiPokracovat && !dite.sklizeno && ted >= dalsiHlidani) {
      // Counted from now, not from the missed time, so a slow callback does not cause a burst of
      // catch-up questions.
      dalsiHlidani = ted + intervalHlidani;
      if (!prikaz.smiPokracovat()) {
        v.zruseno = true;
        ukoncuj();
      }
    }
    // With a limit of 1000 ms and `milost` 2000, SIGTERM goes out at about 1000, SIGKILL at 3000,
    // and at 5000 pipes still open are abandoned.
    if (faze == Faze::termPoslan && ted >= dalsiKrok) {
      ::kill(-dite.pid, SIGKILL);
      faze = Faze::killPoslan;
      dalsiKrok = ted + prikaz.milost;
    }
    if (faze == Faze::killPoslan && dite.sklizeno && ted >= dalsiKrok) break;
    if (dite.sklizeno && prikaz.dobehVystupu && ted >= konecDitete + *prikaz.dobehVystupu) break;

    // The nearest moment at which one of the checks above could change its answer; without a value
    // poll may sleep until a descriptor wakes it.
    std::optional<Hodiny::time_point> probudSe;
    if (faze == Faze::bezi && konecLimitu) probudSe = *konecLimitu;
    if (faze == Faze::bezi && prikaz.smiPokracovat && !dite.sklizeno)
      probudSe = probudSe ? std::min(*probudSe, dalsiHlidani) : dalsiHlidani;
    // After the last step only the child's end (or the pipes) can move us on.
    if (faze == Faze::termPoslan || (faze == Faze::killPoslan && ted < dalsiKrok)) probudSe = dalsiKrok;
    if (dite.sklizeno && prikaz.dobehVystupu) {
      const auto konecDobehu = konecDitete + *prikaz.dobehVystupu;
      if (!probudSe || konecDobehu < *probudSe) probudSe = konecDobehu;
    }

    pollfd fds[5];
    nfds_t pocet = 0;
    // Closed descriptors are left out, so positions shift from turn to turn; -1 marks one that is
    // not being polled.
    int iVstup = -1, iVystup = -1, iChyby = -1, iStop = -1;
    if (vstup.zapis.otevreny()) {
      iVstup = static_cast<int>(pocet);
      fds[pocet++] = {vstup.zapis.fd(), POLLOUT, 0};
    }
    if (vystup.cteni.otevreny()) {
      iVystup = static_cast<int>(pocet);
      fds[pocet++] = {vystup.cteni.fd(), POLLIN, 0};
    }
    if (chyby.cteni.otevreny()) {
      iChyby = static_cast<int>(pocet);
      fds[pocet++] = {chyby.cteni.fd(), POLLIN, 0};
    }
    if (!dite.sklizeno && pidfd.otevreny()) fds[pocet++] = {pidfd.fd(), POLLIN, 0};  // reaped at the top
    // The eventfd is never read and so stays readable. Once the request is noted it has to be left
    // out, or poll would return at once every time.
    if (zastaveni.otevreny() && !v.zruseno) {
      iStop = static_cast<int>(pocet);
      fds[pocet++] = {zastaveni.fd(), POLLIN, 0};
    }

    int cekani_ms = -1;
    if (probudSe) {
      // Rounded up: 0.4 ms left becomes 1, where rounding down to 0 would spin until the deadline.
      // A past deadline gives 0, and 90 s is cut to 60 s, after which the loop computes the rest.
      const auto zbyva = std::chrono::ceil<std::chrono::milliseconds>(*probudSe - Hodiny::now());
      cekani_ms = static_cast<int>(std::clamp<std::int64_t>(zbyva.count(), 0, 60'000));
    }
    // Without a pidfd the end of the child is noticed by looking now and then.
    if (!dite.sklizeno && !pidfd.otevreny()) cekani_ms = cekani_ms < 0 ? 20 : std::min(cekani_ms, 20);

    const int r = ::poll(fds, pocet, cekani_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      ::kill(-dite.pid, SIGKILL);  // cannot wait properly any more; end it rather than hang
      faze = Faze::killPoslan;
      dalsiKrok = Hodiny::now();
      // With both pipes closed, the loop can end as soon as the child is reaped.
      vystup.cteni.zavri();
      chyby.cteni.zavri();
      continue;
    }
    if (iStop >= 0 && fds[iStop].revents != 0) {
      v.zruseno = true;
      ukoncuj();
    }
    // Any event counts, not just the requested one: a closed far end may show up as POLLHUP or
    // POLLERR alone, and the read or write then finds out and closes our end.
    if (iVstup >= 0 && fds[iVstup].revents != 0) pis();
    if (iVystup >= 0 && fds[iVystup].revents != 0) citej(vystup.cteni, true);
    if (iChyby >= 0 && fds[iChyby].revents != 0) citej(chyby.cteni, false);
  }

  if (!dite.sklizeno) {
    while (::waitpid(dite.pid, &dite.stav, 0) < 0 && errno == EINTR) {
    }
    dite.sklizeno = true;
    konecDitete = Hodiny::now();
  }
  if (prikaz.naRadek && !rozpracovanyRadek.empty()) prikaz.naRadek(rozpracovanyRadek);

  if (WIFEXITED(dite.stav)) {
    v.kod = WEXITSTATUS(dite.stav);
  } else if (WIFSIGNALED(dite.stav)) {
    v.signal = WTERMSIG(dite.stav);
  }
  v.trvani = std::chrono::duration_cast<std::chrono::milliseconds>(konecDitete - zacatek);
  return v;
}

}  // namespace tyrka::sys
