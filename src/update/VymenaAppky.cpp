#include "update/VymenaAppky.h"

#include "platform/sys/Log.h"
#include "platform/sys/OdpojenyProces.h"
#include "platform/sys/Proces.h"
#include "base/Sluzba.h"
#include "platform/sys/VymenaCest.h"
#include "update/Balicek.h"
#include "update/OdmitnutiAktualizace.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace tyrka {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Reads until the helper's first line or the end; true for "připraveno".
bool pockejNaOhlaseni(int fd, std::chrono::milliseconds limit) {
  std::string prijato;
  const auto konec = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto zbyva = std::chrono::duration_cast<std::chrono::milliseconds>(konec - std::chrono::steady_clock::now());
    if (zbyva.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(zbyva.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    prijato.append(buf, static_cast<std::size_t>(n));
    if (prijato.find('\n') != std::string::npos) return prijato.rfind("připraveno\n", 0) == 0;
  }
}

void ukonciAUklid(pid_t pid) {
  for (int i = 0; i < 40; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    if (i == 20) ::kill(pid, SIGKILL);
    ::usleep(50000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

CekajiciPomocnik::~CekajiciPomocnik() {
  // Deliberately not closed: the helper must see the end of this pipe only when the process has ended, and
  // the kernel closes it then. It is close-on-exec, so no program we start holds it.
}

void CekajiciPomocnik::zrus() {
  if (zapis_ < 0) return;
  const char z = 'z';
  (void)!::write(zapis_, &z, 1);
  ::close(zapis_);
  zapis_ = -1;
}

std::unique_ptr<CekajiciPomocnik> spustPoKonci(const fs::path& pomocnik, std::vector<std::string> argumenty) {
  int zivot[2];
  if (::pipe2(zivot, O_CLOEXEC) != 0) {
    zapisDoLogu(std::string("aktualizace: roura pro pomocníka: ") + std::strerror(errno));
    return nullptr;
  }
  std::vector<std::string> prikaz = {pomocnik.string()};
  prikaz.insert(prikaz.end(), argumenty.begin(), argumenty.end());
  prikaz.insert(prikaz.end(), {"--cekat-fd", "3"});

  std::vector<std::vector<std::string>> pokusy;
  if (sys::najdiProgram("systemd-run")) {
    std::vector<std::string> s = {"systemd-run", "--user", "--scope", "--quiet", "--collect", "--"};
    s.insert(s.end(), prikaz.begin(), prikaz.end());
    pokusy.push_back(std::move(s));
  }
  pokusy.push_back(prikaz);

  std::string duvod;
  for (const auto& argv : pokusy) {
    int ohlaseni[2];
    if (::pipe2(ohlaseni, O_CLOEXEC) != 0) break;
    pid_t pid = -1;
    try {
      pid = sys::spustOdpojene({.argumenty = argv, .deskriptory = {{zivot[0], 3}, {ohlaseni[1], 1}}, .novaRelace = true});
    } catch (const std::exception& e) {
      duvod = e.what();
    }
    ::close(ohlaseni[1]);
    const bool bezi = pid > 0 && pockejNaOhlaseni(ohlaseni[0], 10s);
    ::close(ohlaseni[0]);
    if (bezi) {
      ::close(zivot[0]);
      return std::make_unique<CekajiciPomocnik>(zivot[1]);
    }
    if (pid > 0) {
      duvod = argv.front() + " neohlásil start";
      ukonciAUklid(pid);
    }
  }
  ::close(zivot[0]);
  ::close(zivot[1]);
  zapisDoLogu("aktualizace: pomocníka výměny nejde spustit: " + duvod);
  return nullptr;
}

std::vector<std::string> argumentyVymeny(const Vymena& v, bool spustit) {
  std::vector<std::string> a = {"--nova", v.nova.string(), "--nainstalovana", v.nainstalovana.string(),
                                "--verze", std::to_string(v.verze)};
  if (!v.uklidit.empty()) a.insert(a.end(), {"--uklidit", v.uklidit.string()});
  if (spustit) a.push_back("--spustit");
  return a;
}

KonecVymeny vymenHned(const Vymena& v) {
  std::vector<std::string> argv = {pomocnikVymeny(v.nainstalovana).string()};
  const auto a = argumentyVymeny(v, false);
  argv.insert(argv.end(), a.begin(), a.end());
  try {
    // Not a session of its own: ending the watcher's service ends the swap with it, and the swap is safe
    // to end at any step.
    // Its announcement line stays out of our output (the watcher log).
    const int nic = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = -1;
    try {
      pid = sys::spustOdpojene({.argumenty = argv, .deskriptory = {{nic, 1}}, .novaRelace = false});
    } catch (...) {
      ::close(nic);
      throw;
    }
    ::close(nic);
    const auto kod = sys::pockejNaKonec(pid);
    if (!kod) return KonecVymeny::preruseno;
    return *kod == 0 ? KonecVymeny::hotovo : KonecVymeny::nepovedlo;
  } catch (const std::exception& e) {
    zapisDoLogu(std::string("aktualizace: pomocníka výměny nejde spustit: ") + e.what());
    return KonecVymeny::nepovedlo;
  }
}

bool dokonciPrerusenouVymenu(const fs::path& balicek, std::chrono::milliseconds limitSondy, std::stop_token stop) {
  const fs::path slozka = balicek.parent_path();
  std::error_code chyba;
  std::optional<fs::path> stara;
  for (const auto& nazev : kandidatiAppky()) {
    const fs::path kandidat = slozka / (nazev + ".stara");
    if (!fs::is_directory(fs::symlink_status(kandidat, chyba))) continue;
    // A helper still at work holds it (it waits for the new program's sign of life): not ours to settle.
    const int fd = ::open(kandidat.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    const bool volna = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (!volna) return false;
    stara = kandidat;
    break;
  }
  if (!stara || !fs::is_directory(fs::symlink_status(balicek, chyba))) return false;

  sys::Prikaz sonda;
  sonda.argumenty = {programBalicku(balicek).string(), "--test-motor"};
  sonda.limit = limitSondy;
  sonda.dobehVystupu = std::chrono::milliseconds(500);
  try {
    const auto r = sys::spust(sonda, stop);
    if (r.zruseno || r.uspech()) return false;
  } catch (const std::exception&) {
    // It cannot even be started: as broken as one that fails.
  }
  if (stop.stop_requested()) return false;

  // A launch that showed its bar may have settled it meanwhile.
  if (!fs::is_directory(fs::symlink_status(*stara, chyba))) return false;
  const std::int64_t verze = verzeZInfoPlist(infoBalicku(balicek));
  // Back to the old build: it is complete at every moment, as the new one was.
  const fs::path puvodni = slozka / stara->stem();  // "<name>.stara" → "<name>"
  if (puvodni == balicek) {
    try {
      sys::vymenCesty(*stara, balicek);
    } catch (const std::exception& e) {
      zapisDoLogu(std::string("aktualizace: návrat ke staré verzi se nepovedl: ") + e.what());
      return false;
    }
  } else {
    if (fs::exists(fs::symlink_status(puvodni, chyba))) return false;  // never over a bundle that appeared
    fs::rename(*stara, puvodni, chyba);
    if (chyba) {
      zapisDoLogu("aktualizace: návrat ke staré verzi se nepovedl: " + chyba.message());
      return false;
    }
    fs::rename(balicek, *stara, chyba);
  }
  fs::remove_all(*stara, chyba);
  zapisDoLogu("aktualizace: výměna nebyla dokončena a nová verze " + std::to_string(verze) +
              " se nespustila, vrácena předchozí verze");
  if (verze > 0) OdmitnutiAktualizace().zaznamenej(verze, duvodOdmitnuti::nespustilaSe, std::chrono::system_clock::now());
  return true;
}

}  // namespace tyrka
