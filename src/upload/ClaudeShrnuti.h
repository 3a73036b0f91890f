#pragma once
// Summaries through the user's own `claude` command-line tool: the summary switch, finding the tool,
// judging whether it is usable (found, answering, signed in) with a one-hour cache, the environment it
// runs in, the one runner of its child processes, the JSON object in what it prints, and the summary of
// a transcript (prompt from the service, one tool run, shape check).
//
// Static state (the tool found last, the judged state, the login shell's PATH) is process-wide behind
// one lock; no lock is held while a child process runs. Everything here blocks its calling thread:
// call it from worker threads, never the main thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tyrka {

class ClaudeShrnuti final {
 public:
  ClaudeShrnuti() = delete;

  // The judged state of the tool.
  struct Stav {
    enum Druh { nalezen, nenalezen, neprihlasen };
    Druh druh = nenalezen;
    std::string verze;  // nalezen only: what "--version" printed, trimmed
    bool operator==(const Stav& o) const { return druh == o.druh && (druh != nalezen || verze == o.verze); }
  };

  // One finished child process.
  struct Vystup {
    std::int32_t kod = 0;  // exit status; the signal number when a signal ended it
    std::string out;       // standard output as UTF-8 (invalid sequences replaced)
    std::string err;       // standard error, the same
  };

  using Prostredi = std::map<std::string, std::string>;
  using Hodiny = std::function<std::chrono::system_clock::time_point()>;

  // What tests replace: the clock of the state cache, the grace periods of the runner (after the
  // terminate request, after the kill, and for output still held open once the child ended), and the
  // login shell (the user's shell from the password database when empty). Any thread.
  struct Okoli {
    Hodiny hodiny;
    std::chrono::milliseconds milost{5000};
    std::string prihlasovaciShell;
  };
  static void nastavOkoli(Okoli okoli);
  // Forgets the tool found, the judged state and the login shell's PATH (tests). Any thread.
  static void zapomen();

  // ---- the summary switch ("shrnutiPresClaude", "shrnutiPresClaudeOd") ----
  // Off when absent.
  static bool zapnuto();
  // Stores the switch; switching on (also when already on) stores the moment under
  // "shrnutiPresClaudeOd". Either way the judged state is forgotten.
  static void nastavZapnuto(bool zapnuto);
  // When summaries were last switched on; the far future when never (or not a date).
  static std::chrono::system_clock::time_point zapnutoOd();

  // ---- the tool ----
  // The path of a usable `claude`: the login shell's "command -v claude" (when its last line is an
  // absolute path), then eight fixed places. A file that others may write to, or that belongs to
  // another user than us or root, is passed over (logged).
  static std::optional<std::string> najdi();
  // Our environment without "CLAUDECODE" and "CLAUDE_CODE_ENTRYPOINT", PATH built from the tool's
  // resolved folder, its own folder, "/opt/homebrew/bin", "/usr/local/bin", the login shell's PATH and
  // ours (empty parts left out).
  static Prostredi prostredi(const std::string& nastroj);
  // Runs one child in a fresh working folder "uxo-claude-<UUID>" (removed afterwards), its own process
  // group, with the input written while it runs. Low priority runs it through "/usr/bin/nice -n 15".
  // Nothing when it cannot start or overruns `timeout_s` (then the group gets SIGTERM, SIGKILL after
  // the grace period, and "claude: vypršel čas <n> s" is logged).
  static std::optional<Vystup> spustSync(const std::string& program, const std::vector<std::string>& argumenty,
                                         const std::optional<std::string>& vstup,
                                         const std::optional<Prostredi>& env, double timeout_s,
                                         bool nizkaPriorita);
  // The JSON object from the first "{" to the last "}" of the text; nothing when there is none.
  static std::optional<nlohmann::json> vytahniJson(std::string_view text);
  // The tool's state: from the cache when younger than an hour and `znovu` is false, else judged anew
  // (version run, sign-in status run) and logged.
  static Stav zjisti(bool znovu);
  // The path the last successful discovery found.
  static std::optional<std::string> binarka();

  // ---- the summary of a transcript ----
  // Asks the service at `adresa` for the prompt and the model (POST "/api/shrnuti/prompt"); nothing on any
  // failure.
  static std::optional<std::pair<std::string, std::string>> prompt(const std::string& druh, const std::string& id,
                                                                    const std::string& nazev, std::int64_t delka,
                                                                    const std::string& prepis,
                                                                    const std::string& adresa,
                                                                    const std::string& token);
  // Runs the tool once with the prompt on standard input; the accepted summary object or nothing.
  static std::optional<nlohmann::json> spust(const std::string& prompt, const std::string& model, double timeout_s);
  // The object when it has the accepted shape ("nazev" and "shrnuti" non-blank strings, the three
  // lists absent/array/null, "s_kym" absent/string/null), else nothing. Other members stay as they are.
  static std::optional<nlohmann::json> over(const std::optional<nlohmann::json>& objekt);
  // The whole chain for an upload step: switch on, transcript of 80 characters or more, tool usable,
  // prompt from the service, one run with a 600 s limit.
  static std::optional<nlohmann::json> shrn(const std::string& druh, const std::string& id, const std::string& nazev,
                                            std::int64_t delka, const std::string& prepis, const std::string& adresa,
                                            const std::string& token);

  // ---- summaries of shared screen videos ----
  // The movies of "videa" under the root that wait for a summary, oldest first: shared as a link (the
  // ".odkaz" side file's time) strictly after the later of `zapnutoOd()` and `ted` minus 3 days, and whose
  // ".shrnuti-cc" marker is neither "hotovo" nor a count of 2 or more failed attempts.
  static std::vector<std::filesystem::path> cekajiciVidea(const std::filesystem::path& koren,
                                                          std::chrono::system_clock::time_point ted);
  // POST "/api/video/<id>/shrnuti" with {"prepis", "shrnuti"} and the video's organisation (120 s): the
  // answer's status, 0 when none came.
  static int posliVideo(const std::string& id, const std::string& prepis, const nlohmann::json& shrnuti,
                        const std::string& adresa, const std::string& token);

  // The model passed to the tool when the service names none, or names one that is not a plain name.
  static constexpr std::string_view kVychoziModel = "sonnet";
  // A plain model name: letters, digits, '.', '_', ':', '-', not starting with '-'.
  static bool jeProsteJmenoModelu(std::string_view model);

  // User-perceived characters (grapheme clusters) of UTF-8 text / its first n of them.
  static std::size_t pocetZnaku(std::string_view text);
  static std::string prvnichZnaku(std::string_view text, std::size_t n);
};

}  // namespace tyrka
