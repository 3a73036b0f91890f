/*
 * Runs a separate pulseaudio process from a configuration the constructor writes into the given
 * folder. spust() runs it on a background thread that lasts as long as the process, then polls
 * until it answers. zastav() ends it through the stop token and zabij() through the pid file; both
 * then join that thread.
 */
#include "support/VlastniZvukovyServer.h"

#include <signal.h>
#include <sys/types.h>

#include <fstream>

#include "platform/sys/Proces.h"
#include "support/Cekani.h"

namespace tyrka::test {

VlastniServer::VlastniServer(const std::filesystem::path& slozka, const std::vector<std::string>& radky)
    : slozka_(slozka) {
  std::filesystem::create_directories(slozka_ / "run");
  std::filesystem::permissions(slozka_ / "run", std::filesystem::perms::owner_all);
  std::ofstream pa(slozka_ / "server.pa");
  pa << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << soket() << "\n";
  for (const auto& r : radky) pa << r << "\n";
}

VlastniServer::~VlastniServer() { zastav(); }

bool VlastniServer::spust() {
  std::error_code ec;
  // A killed server can leave its socket file behind; the error is ignored because a first start
  // has none to remove.
  std::filesystem::remove(soket(), ec);
  beh_ = std::jthread([this](std::stop_token stop) {
    sys::Prikaz p;
    // The pid file (in the runtime folder below) lets zabij() find the server.
    p.argumenty = {"pulseaudio",          "-n",          "--daemonize=no",
                   "--use-pid-file=yes",  "--system=no", "--exit-idle-time=-1",
                   "--log-target=stderr", "-F",          (slozka_ / "server.pa").string()};
    p.pridatProstredi = {{"HOME", slozka_.string()},
                         {"XDG_CONFIG_HOME", slozka_.string()},
                         {"XDG_STATE_HOME", slozka_.string()},
                         {"PULSE_STATE_PATH", slozka_.string()},
                         {"PULSE_RUNTIME_PATH", (slozka_ / "run").string()}};
    p.uchovatVystup = false;
    sys::spust(p, stop);
  });
  using namespace std::chrono_literals;
  return pockejNa(
      [&] {
        sys::Prikaz dotaz;
        dotaz.argumenty = {"pactl", prepinac(), "info"};
        // Each try is capped so that one hanging pactl cannot use up the whole 10 s.
        dotaz.limit = 2s;
        return sys::spust(dotaz).uspech();
      },
      10s);
}

void VlastniServer::zabij() {
  if (!beh_.joinable()) return;
  std::ifstream soubor(slozka_ / "run" / "pid");
  pid_t pid = 0;
  // kill() with 0 or a negative pid addresses process groups, and 1 is init, so such values are
  // not signalled.
  if (soubor >> pid && pid > 1) ::kill(pid, SIGKILL);
  beh_.join();  // the run ends with the server
  std::error_code ec;
  std::filesystem::remove(slozka_ / "run" / "pid", ec);
}

void VlastniServer::zastav() {
  if (!beh_.joinable()) return;
  beh_.request_stop();
  beh_.join();
}

}  // namespace tyrka::test
