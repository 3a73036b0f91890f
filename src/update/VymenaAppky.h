#pragma once
// Starting the swap helper ("Contents/Helpers/vymena-appky" of the installed bundle, see tools/vymena-appky).
//
// For the running bar the helper is started so that it outlives the program: in a session of its own and,
// where the user's systemd runs, in a scope of its own (`systemd-run --user --scope`), so that nothing that
// ends the bar's processes ends it. It waits for the end of a pipe that only this process holds: the kernel
// closes it when the process ends, however it ends. The bar then quits; or, when the moment passed,
// cancels the helper.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyrka {

// A helper that waits for this process to end. Destroying the object keeps the helper waiting (the pipe
// stays open until the process ends); zrus() tells it to do nothing and end.
class CekajiciPomocnik final {
 public:
  explicit CekajiciPomocnik(int zapis) : zapis_(zapis) {}
  ~CekajiciPomocnik();
  CekajiciPomocnik(const CekajiciPomocnik&) = delete;
  CekajiciPomocnik& operator=(const CekajiciPomocnik&) = delete;
  void zrus();

 private:
  int zapis_;
};

// Starts `pomocnik` with `argumenty` plus "--cekat-fd 3" and waits (at most 10 s) until it says it runs.
// Nothing when it could not be started (logged with the reason). Blocking; any thread.
std::unique_ptr<CekajiciPomocnik> spustPoKonci(const std::filesystem::path& pomocnik, std::vector<std::string> argumenty);

struct Vymena {
  std::filesystem::path nova;           // the verified new bundle (in its unpack folder)
  std::filesystem::path nainstalovana;  // the installed bundle
  std::int64_t verze = 0;               // the new bundle's build
  std::filesystem::path uklidit;        // the unpack folder, removed at the end
};

// The helper's arguments for a swap.
std::vector<std::string> argumentyVymeny(const Vymena& v, bool spustit);

// How the watcher's swap ended.
enum class KonecVymeny {
  hotovo,     // the new bundle is in place
  nepovedlo,  // the helper did not start or could not swap; the old bundle is in place
  preruseno,  // the helper was killed: either bundle may be in place, complete; the next run finishes
};

// A swap the helper did not finish (it was killed after the exchange): a "<name>.stara" bundle beside
// `balicek` that no helper holds. Settled by the installed build's start probe ("--test-motor" ending with 0
// within `limitSondy`): a build that passes stays (the ".stara" one goes with the usual cleanup once a launch
// shows its bar, or with the watcher's); one that fails is exchanged back for the old build, removed, logged
// and kept from being downloaded again for a day. Returns true when it went back. Called by the watcher and
// at the program's launch, before the cleanup beside the bundle. Blocking; never on the main thread.
bool dokonciPrerusenouVymenu(const std::filesystem::path& balicek,
                             std::chrono::milliseconds limitSondy = std::chrono::seconds(30),
                             std::stop_token stop = {});

// The watcher's swap: runs the helper now (the bar is not running), without starting the new program, and
// waits for it. Its standard error is ours. Blocking.
KonecVymeny vymenHned(const Vymena& v);

}  // namespace tyrka
