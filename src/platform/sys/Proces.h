#pragma once
// Running other programs: by argument list (never through a shell), with captured output,
// a time limit and cancellation. The child runs in its own process group so that a time-out
// or cancellation ends everything it started, not just the first process.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka::sys {

// What to run and how.
struct Prikaz {
  // argumenty[0] is the program: a path when it contains '/', otherwise looked up in PATH.
  std::vector<std::string> argumenty;

  // Without a value the child gets our environment; with one it gets exactly this one.
  std::optional<std::map<std::string, std::string>> prostredi;
  // Set on top of the environment chosen above (replacing variables of the same name).
  std::map<std::string, std::string> pridatProstredi;

  // Working folder of the child; without a value our own.
  std::optional<std::filesystem::path> slozka;

  // Text written to the child's standard input, which is then closed. Without a value the
  // child reads /dev/null. A child that exits without reading it all is not an error.
  std::optional<std::string> vstup;

  // Time limit from start; zero = none. On overrun the child's process group gets SIGTERM and,
  // if anything is still alive after `milost`, SIGKILL.
  std::chrono::milliseconds limit{0};
  std::chrono::milliseconds milost{2000};

  // After the child itself ended, its output is read at most this long more; then the pipes are
  // dropped even when something it started (in or outside its group) still holds them open.
  // Without a value the call waits for every writer to close them (or for the time limit).
  std::optional<std::chrono::milliseconds> dobehVystupu;

  // Called on the calling thread for every line of standard output (without the line feed;
  // a last line without one is passed at the end). The output is still collected in the result
  // unless `uchovatVystup` is false (long-running tools that talk a lot).
  std::function<void(std::string_view radek)> naRadek;
  bool uchovatVystup = true;

  // Standard error goes to this file (created or emptied, 0600) instead of `chyby` of the result, so a
  // tool that writes without end costs disk, not memory. Failing to open it is a ChybaSpusteni.
  std::optional<std::filesystem::path> chybyDo;

  // Added to the child's nice value right after it started (0 = as we run; 10 = background work).
  // Applies to its whole process group as it is at that moment.
  int snizeniPriority = 0;

  // Asked on the calling thread every `intervalHlidani` while the child runs; false ends the child as a
  // stop request does (`zruseno` in the result). An exception from it ends the child like one from
  // `naRadek`.
  std::function<bool()> smiPokracovat;
  std::chrono::milliseconds intervalHlidani{50};
};

// How a run ended.
struct VysledekProcesu {
  int kod = -1;      // exit code; -1 when the child was ended by a signal
  int signal = 0;    // the signal that ended the child; 0 when it exited on its own
  std::string vystup;  // standard output
  std::string chyby;   // standard error
  bool vyprselo = false;  // the time limit ran out and we ended the child
  bool zruseno = false;   // the stop token asked to stop and we ended the child
  std::chrono::milliseconds trvani{0};  // from start to the end of the child

  // Exited on its own with code 0.
  bool uspech() const { return signal == 0 && kod == 0 && !vyprselo && !zruseno; }
};

// Thrown when the child cannot be started at all: what() names the program and carries
// strerror of the reason ("… \"nic-takoveho\": No such file or directory"); kod() is the errno.
class ChybaSpusteni final : public std::runtime_error {
 public:
  ChybaSpusteni(const std::string& zprava, int kod) : std::runtime_error(zprava), kod_(kod) {}
  int kod() const { return kod_; }

 private:
  int kod_;
};

// Runs the command and waits for it to end; reads standard output and error at the same time,
// so any amount of output is fine. Any thread; blocks. Throws ChybaSpusteni when the program
// cannot be started (missing, not executable, bad working folder, empty argument list).
// Everything after a successful start is reported in the result, never thrown, except an
// exception from `naRadek`, which ends the child (SIGKILL to its group) and is passed on.
// Standard input is written without the risk of SIGPIPE: the signal is blocked in the calling
// thread during the call and a pending one we caused is consumed; the process-wide disposition
// is left alone. The child starts with an empty signal mask and default signal handling. Without a stop
// token the thread's current one (sys::aktualniZastaveni()) ends the child when it is stopped.
VysledekProcesu spust(const Prikaz& prikaz, std::stop_token stop = {});

// The executable file a bare program name resolves to through PATH (a name containing '/' is
// checked as it is). Nothing when it does not exist or is not executable. Any thread.
std::optional<std::filesystem::path> najdiProgram(std::string_view nazev);

}  // namespace tyrka::sys
