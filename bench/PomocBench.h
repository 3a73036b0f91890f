#pragma once
// What the benchmarks that set our job beside the ffmpeg tool's share: pinning to cores, starting the tool
// by argument list, the CPU a process has used, the median of the runs, the folder their generated media stay in.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace tyrka::bench {

// Pins this process (and so every thread and child it starts later) to its first `jader` allowed cores;
// 0 leaves the affinity alone. Returns the cores it may use.
inline int pripniNaJadra(int jader) {
  cpu_set_t moje;
  CPU_ZERO(&moje);
  sched_getaffinity(0, sizeof moje, &moje);
  if (jader > 0) {
    cpu_set_t vyber;
    CPU_ZERO(&vyber);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < jader; ++c)
      if (CPU_ISSET(c, &moje)) {
        CPU_SET(c, &vyber);
        ++n;
      }
    sched_setaffinity(0, sizeof vyber, &vyber);
    moje = vyber;
  }
  return CPU_COUNT(&moje);
}

// Starts a program by argument list, standard input (and with `bezVystupu` standard output) on /dev/null.
// Returns its pid, or -1.
inline pid_t spustProgram(const std::vector<std::string>& argumenty, bool bezVystupu = false) {
  std::vector<char*> argv;
  for (const auto& a : argumenty) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t akce;
  posix_spawn_file_actions_init(&akce);
  posix_spawn_file_actions_addopen(&akce, 0, "/dev/null", O_RDONLY, 0);
  if (bezVystupu) posix_spawn_file_actions_addopen(&akce, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, argv[0], &akce, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&akce);
  return r == 0 ? pid : -1;
}

// CPU seconds a running process has used (user + system), from /proc/<pid>/stat; 0 when it is gone.
inline double cpuProcesu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  const std::string s((std::istreambuf_iterator<char>(f)), {});
  const auto konec = s.rfind(')');
  if (konec == std::string::npos) return 0;
  std::istringstream z(s.substr(konec + 2));
  std::vector<std::string> pole;
  for (std::string p; z >> p;) pole.push_back(p);
  if (pole.size() < 13) return 0;  // utime and stime, fields 14 and 15, are 11 and 12 after the name
  return static_cast<double>(std::stoll(pole[11]) + std::stoll(pole[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs the ffmpeg tool quietly ("-nostdin -loglevel error -y" before the arguments) and waits for it. True when it
// ended with status 0.
inline bool ffmpeg(std::vector<std::string> argumenty) {
  argumenty.insert(argumenty.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
  const pid_t pid = spustProgram(argumenty);
  if (pid < 0) return false;
  int stav = 0;
  while (::waitpid(pid, &stav, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(stav) && WEXITSTATUS(stav) == 0;
}

// A per-user folder for media the benchmarks make once and reuse between runs: "tyrka-bench" in $XDG_CACHE_HOME,
// else "tyrka-bench-<uid>" in the temporary folder; 0700.
inline std::filesystem::path slozkaCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path p = xdg && *xdg ? std::filesystem::path(xdg) / "tyrka-bench"
                                        : std::filesystem::temp_directory_path() / ("tyrka-bench-" + std::to_string(getuid()));
  std::filesystem::create_directories(p);
  std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  return p;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The machine's load over the last minute, printed beside every result.
inline double zatizeni() {
  double z[3] = {0, 0, 0};
  getloadavg(z, 3);
  return z[0];
}

// The three counters every run beside the ffmpeg tool reports: our seconds, the tool's, and their ratio
// (0 when the tool took no measurable time).
inline void zapisPomer(benchmark::State& stav, double nase, double ff) {
  stav.counters["nase_s"] = nase;
  stav.counters["ffmpeg_s"] = ff;
  stav.counters["pomer"] = ff > 0 ? nase / ff : 0;
}

}  // namespace tyrka::bench
