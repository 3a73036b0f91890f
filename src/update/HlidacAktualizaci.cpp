/*
 * Keeps the systemd user units in step with the installed bundle and carries out the headless
 * update run those units start. nainstaluj() compares the unit files with freshly built texts and
 * touches systemd further only when something differs or the timer is not enabled. spust() takes
 * the one-instance lock to tidy up, gives it back for the long download, and takes it again for
 * the swap, so the bar can start in between. Results reach the user only as lines on standard
 * output, which the service appends to the log.
 */
#include "update/HlidacAktualizaci.h"

#include "base/Sluzba.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Log.h"
#include "platform/sys/Proces.h"
#include "platform/sys/ZamekAplikace.h"
#include "update/Balicek.h"
#include "update/OdmitnutiAktualizace.h"
#include "update/StazeniAktualizace.h"
#include "update/VymenaAppky.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace tyrka {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One argument of ExecStart in double quotes: backslash and quote escaped, "%" (a specifier) doubled,
// "$" (a variable) doubled, line breaks turned into blanks.
std::string argumentJednotky(std::string_view text) {
  // The path "/home/a b/50%/x" becomes "/home/a b/50%%/x" inside double quotes: the quotes keep
  // the blank within one argument, and systemd turns the doubled sign back into one.
  std::string v = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      v += '\\';
      v += c;
    } else if (c == '%') {
      v += "%%";
    } else if (c == '$') {
      v += "$$";
    } else if (c == '\n' || c == '\r') {
      v += ' ';
    } else {
      v += c;
    }
  }
  return v + "\"";
}

// A path after "append:": no quoting there, so only the specifier sign is escaped.
std::string cestaJednotky(const fs::path& p) {
  std::string v;
  for (char c : p.string()) {
    if (c == '%') v += "%%";
    else if (c == '\n' || c == '\r') v += ' ';
    else v += c;
  }
  return v;
}

// A file that cannot be opened gives nothing, which never equals an expected text, so a missing
// unit file counts as outdated.
std::optional<std::string> prectiJednotku(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void vypis(std::int64_t verze, std::string_view text) {
  const std::string r = HlidacAktualizaci::radek(verze, text) + "\n";
  std::fwrite(r.data(), 1, r.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

fs::path HlidacAktualizaci::slozkaJednotek() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An unset, empty or relative XDG_CONFIG_HOME falls back to ".config" in the home folder.
  const fs::path zaklad = config && *config && fs::path(config).is_absolute() ? fs::path(config) : sys::domovskaSlozka() / ".config";
  return zaklad / "systemd/user";
}

fs::path HlidacAktualizaci::logHlidace() { return sys::domovskaSlozka() / "Library/Logs/ZRMTyrka-hlidac.log"; }

std::string HlidacAktualizaci::obsahSluzby(const fs::path& balicek) {
  // The program under the current name beside the running bundle: after a rename or a swap it is that one.
  const fs::path program = programBalicku(balicek.parent_path() / std::string(nazevAppky));
  const std::string log = cestaJednotky(logHlidace());
  return "[Unit]\n"
         "Description=Uxo Týrka: hlídač aktualizací\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" + argumentJednotky(program.string()) + " --hlidac\n"
         "Nice=10\n"
         "IOSchedulingClass=idle\n"
         "StandardOutput=append:" + log + "\n"
         "StandardError=append:" + log + "\n";
}

// OnActiveSec=0 fires as soon as the timer starts, and OnUnitActiveSec=1800 counts from the
// service's last start, so 1800 / 60 = 30 minutes. WantedBy is what "enable" uses to start the
// timer with the user's session.
std::string HlidacAktualizaci::obsahCasovace() {
  return "[Unit]\n"
         "Description=Uxo Týrka: hlídač aktualizací při přihlášení a každých 30 minut\n"
         "\n"
         "[Timer]\n"
         "OnActiveSec=0\n"
         "OnUnitActiveSec=1800\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

int HlidacAktualizaci::systemctl(const std::vector<std::string>& argumenty, std::stop_token stop) {
  sys::Prikaz p;
  p.argumenty = {"systemctl"};
  p.argumenty.insert(p.argumenty.end(), argumenty.begin(), argumenty.end());
  p.limit = 30s;
  try {
    const auto r = sys::spust(p, stop);
    // An exit status counts only when the command ended by itself; a signal, the time limit, a
    // cancellation or an exception gives -1, so a caller testing for 0 sees them all as failure.
    return r.signal == 0 && !r.vyprselo && !r.zruseno ? r.kod : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

void HlidacAktualizaci::nainstaluj(const fs::path& balicek, const Systemctl& systemctl) {
  if (!jeNainstalovany(balicek)) return;
  const std::string casovac = std::string(jmeno) + ".timer";
  const fs::path slozka = slozkaJednotek();
  const fs::path souborSluzby = slozka / (std::string(jmeno) + ".service");
  const fs::path souborCasovace = slozka / casovac;
  const std::string sluzba = obsahSluzby(balicek);
  const std::string cas = obsahCasovace();

  // The service text contains the bundle's path, so moving the bundle to another folder also makes
  // this comparison fail and rewrites the units. With equal files but a disabled timer, the code
  // goes straight to the reload and enable below.
  if (prectiJednotku(souborSluzby) == sluzba && prectiJednotku(souborCasovace) == cas) {
    if (systemctl({"--user", "is-enabled", casovac}) == 0) return;  // current and enabled
  } else {
    try {
      // The log's folder has to exist before the service first runs, because "append:" creates the
      // file but not its folder.
      sys::vytvorSlozky(logHlidace().parent_path(), false);
      sys::zapisAtomicky(souborSluzby, sluzba, {.vytvorSlozky = true});
      sys::zapisAtomicky(souborCasovace, cas, {.vytvorSlozky = true});
    } catch (const std::exception&) {
      return;  // silent: the next launch tries again
    }
    // Stops a timer still running under the old text, since "enable --now" would leave an active
    // one as it is. On a first installation there is nothing to disable and the ignored result
    // does no harm.
    systemctl({"--user", "disable", "--now", casovac});
  }
  // systemd has to read the new texts before the timer is started from them.
  systemctl({"--user", "daemon-reload"});
  systemctl({"--user", "enable", "--now", casovac});
}

std::string HlidacAktualizaci::radek(std::int64_t verze, std::string_view text) {
  return sys::iso8601Utc() + " hlídač " + std::to_string(verze) + ": " + std::string(text);
}

int HlidacAktualizaci::spust(const SluzbaTyrky& sluzba) {
  const std::int64_t verze = verzeTyrky();
  const auto balicek = balicekAplikace();
  if (!balicek) return 0;
  // The bar holds this lock for its whole run: taken means it runs and updates itself.
  std::optional<sys::ZamekAplikace> zamek;
  try {
    zamek.emplace(sys::souborZamkuAplikace());
  } catch (const std::exception&) {
    return 0;
  }
  if (!zamek->zkus()) return 0;
  // Has to precede the cleanup, which deletes the ".stara" bundles and unpack folders that an
  // unfinished swap may still need.
  if (dokonciPrerusenouVymenu(*balicek)) return 0;  // back on the old build; the new one waits a day
  uklidVedleBalicku(*balicek);
  const auto token = sluzba.tokenTed();
  if (!token) return 0;
  // The bar may start while we download; it then wins.
  zamek->uvolni();

  ParametryStazeni p;
  p.server = sluzba.adresa;
  p.token = *token;
  p.balicek = *balicek;
  p.vlastniVerze = verze;
  p.klic = klicAktualizaci(p.server);

  // These three are shared with the worker by reference and are declared outside the block, so
  // they outlive the thread.
  std::mutex m;
  std::condition_variable cv;
  std::optional<VysledekStazeni> vysledek;
  {
    std::jthread prace([&](std::stop_token stop) {
      auto v = stahniAktualizaci(p, stop);
      std::lock_guard l(m);
      vysledek = std::move(v);
      cv.notify_all();
    });
    // Declared after the thread, so it is released before the thread is joined; held during the
    // join, it would keep the worker from storing its result and neither would finish.
    std::unique_lock l(m);
    if (!cv.wait_for(l, 900s, [&] { return vysledek.has_value(); })) {
      l.unlock();
      prace.request_stop();
    }
  }  // joined here
  // The join is over, so no lock is needed here. A result stored after the 900 s ran out, while
  // the worker was stopping, is still used.
  if (!vysledek) return 0;
  if (vysledek->odmitnuti) vypis(verze, *vysledek->odmitnuti);
  if (!vysledek->balicek) return 0;

  const fs::path nova = *vysledek->balicek;
  // The bundle lies at "<unpack folder>/obsah/<name>.app", so two levels up is the whole unpack
  // folder. A successful download leaves it in place, and removing it is up to this function from
  // here on.
  const fs::path rozbaleni = nova.parent_path().parent_path();
  // The bar may have started during the download and now holds the lock; the download is then
  // thrown away and the bar does its own update.
  if (!zamek->zkus()) {
    std::error_code chyba;
    fs::remove_all(rozbaleni, chyba);
    return 0;
  }
  // Read from the verified bundle itself, not from the number the service stated.
  const std::int64_t novaVerze = verzeZInfoPlist(infoBalicku(nova));
  Vymena v;
  v.nova = nova;
  v.nainstalovana = *balicek;
  v.verze = novaVerze;
  v.uklidit = rozbaleni;
  const auto konec = vymenHned(v);
  if (konec == KonecVymeny::hotovo) {
    vypis(verze, "týrka neběžela, nainstalována verze " + std::to_string(novaVerze));
    return 0;
  }
  // Unlike after a failed swap, the unpack folder stays and no refusal is recorded, so this build
  // does not have to wait.
  if (konec == KonecVymeny::preruseno) {
    // Either bundle is in place, complete; the next run finishes the job (or finds it done).
    vypis(verze, "výměna na verzi " + std::to_string(novaVerze) + " přerušena");
    return 1;
  }
  std::error_code chyba;
  fs::remove_all(rozbaleni, chyba);
  // Makes ceka() hold this build back for 24 h while the service offers the same number; at one
  // run every 1800 s that is about 48 runs without another download.
  OdmitnutiAktualizace().zaznamenej(novaVerze, duvodOdmitnuti::vymenaSeNepovedla, std::chrono::system_clock::now());
  vypis(verze, "výměna na verzi " + std::to_string(novaVerze) + " se nepovedla, stará verze vrácena");
  return 1;
}

}  // namespace tyrka
