/*
 * Turns a transcript into a summary object by running a command-line tool as a child process and
 * accepting its output only in a checked shape. shrn drives the chain: it checks the switch and
 * the transcript length, asks zjisti for the state, fetches prompt and model over HTTP, and passes
 * both to spust, which runs the child through spustSync and filters its output through vytahniJson
 * and over. zjisti also stores the path found by najdi in the shared Pamet, and spust reads it
 * from there, so the state has to be judged before a path can be expected. Failures along the
 * chain end in an empty optional.
 */
#include "upload/ClaudeShrnuti.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "base/Koren.h"
#include "base/OrgNahravky.h"
#include "base/Sluzba.h"
#include "platform/net/Http.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Log.h"
#include "platform/sys/Proces.h"
#include "platform/sys/UlozisteNastaveni.h"

extern char** environ;

namespace tyrka {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::string_view kKlicZapnuto = "shrnutiPresClaude";
constexpr std::string_view kKlicZapnutoOd = "shrnutiPresClaudeOd";
// The age is compared with a strict less-than, so a state exactly 3600 seconds old is judged
// again.
constexpr auto kPlatnostStavu = std::chrono::seconds(3600);

// One mutex guards every other field. It is not recursive, so code that holds it must not call
// ted(), milost(), prihlasovaciShell() or zapomenStav(), which lock it themselves.
struct Pamet {
  std::mutex mutex;
  ClaudeShrnuti::Okoli okoli;
  // A later discovery that finds nothing leaves this path in place. A value here therefore does
  // not mean the tool is usable now; the judged state has to be asked as well.
  std::optional<std::string> binarka;
  std::optional<std::pair<ClaudeShrnuti::Stav, std::chrono::system_clock::time_point>> stavCache;
  // Absent means the shell has not been asked yet. An empty string means it was asked and gave
  // nothing, which is remembered too, so the shell is not started again until zapomen().
  std::optional<std::string> shellPath;
};

Pamet& pamet() {
  static Pamet p;
  return p;
}

std::chrono::system_clock::time_point ted() {
  // The clock is copied out under the lock and called after it is released, so a replaced clock
  // may itself use functions that take the lock.
  ClaudeShrnuti::Hodiny h;
  {
    std::lock_guard z(pamet().mutex);
    h = pamet().okoli.hodiny;
  }
  return h ? h() : std::chrono::system_clock::now();
}

std::chrono::milliseconds milost() {
  std::lock_guard z(pamet().mutex);
  return pamet().okoli.milost;
}

// Drops the verdict alone. The path found and the shell's PATH stay, as a changed sign-in says
// nothing about them.
void zapomenStav() {
  std::lock_guard z(pamet().mutex);
  pamet().stavCache.reset();
}

std::string orizni(std::string_view s) {
  constexpr std::string_view bile = " \t\r\n\v\f";
  const auto a = s.find_first_not_of(bile);
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(bile);
  return std::string(s.substr(a, b - a + 1));
}

// Only blanks and tabs, as the shape check of a summary wants (line ends stay).
std::string_view orizniMezery(std::string_view s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Text from the tool in a log line: the log keeps one line per event, so line breaks become blanks and
// the ends are trimmed.
std::string naJedenRadek(std::string_view text) {
  std::string r = orizni(text);
  std::replace_if(r.begin(), r.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return r;
}

// The length is passed on, so a zero byte in the output does not cut the text short. Later JSON
// and log code can then rely on valid UTF-8.
std::string platneUtf8(const std::string& bajty) {
  return QString::fromUtf8(bajty.data(), static_cast<qsizetype>(bajty.size())).toStdString();
}

// The user's login shell: the password database's entry when it names a program we can run, else /bin/sh.
std::string prihlasovaciShell() {
  {
    std::lock_guard z(pamet().mutex);
    if (!pamet().okoli.prihlasovaciShell.empty()) return pamet().okoli.prihlasovaciShell;
  }
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell && pw->pw_shell[0] == '/' &&
                                                 ::access(pw->pw_shell, X_OK) == 0)
    return pw->pw_shell;
  return "/bin/sh";
}

// A tool we may run: an executable regular file that only we (or root) can change.
bool spustitelny(const std::string& cesta) {
  struct stat st {};
  return ::stat(cesta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cesta.c_str(), X_OK) == 0;
}

// stat follows symbolic links, so the owner and mode judged are those of the file that would
// really run. A root-owned file with mode 0755 passes; the same file with 0775 is refused for its
// group write bit. A file that cannot be examined is refused without a log line.
bool bezpecny(const std::string& cesta) {
  struct stat st {};
  if (::stat(cesta.c_str(), &st) != 0) return false;
  const bool vlastnik = st.st_uid == ::getuid() || st.st_uid == 0;
  const bool zapisOstatnich = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (vlastnik && !zapisOstatnich) return true;
  zapisDoLogu("claude: " + cesta + " se nespouští (" +
              (vlastnik ? std::string("smí ho měnit i jiní") : std::string("patří jinému uživateli")) + ")");
  return false;
}

ClaudeShrnuti::Prostredi naseProstredi() {
  ClaudeShrnuti::Prostredi p;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view radek(*e);
    // The first equals sign separates name and value, so "A=b=c" becomes "A" with "b=c". An entry
    // without one is skipped, and of two entries with the same name emplace keeps the first.
    const auto rovno = radek.find('=');
    if (rovno == std::string_view::npos) continue;
    p.emplace(std::string(radek.substr(0, rovno)), std::string(radek.substr(rovno + 1)));
  }
  return p;
}

std::string textStavu(ClaudeShrnuti::Stav::Druh d) {
  switch (d) {
    case ClaudeShrnuti::Stav::nalezen:
      return "Nalezen";
    case ClaudeShrnuti::Stav::nenalezen:
      return "Nenalezen";
    case ClaudeShrnuti::Stav::neprihlasen:
      return "Nepřihlášen";
  }
  return "Nenalezen";
}

// The organisation of the recording a prompt is asked for: the video's side file, or the meeting folder's.
std::optional<std::string> orgZaznamu(const std::string& druh, const std::string& id) {
  if (druh == "video") return OrgNahravky::video(id);
  // The id becomes one component of a path. An empty id, a dot name or a slash would lead to some
  // folder other than a direct child of "schuzky", so these give no organisation.
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) return std::nullopt;
  return OrgNahravky::org(koren() / "schuzky" / id);
}

}  // namespace

// Replaces the surroundings but keeps what was already cached under the old ones; zapomen() has to
// follow when a new shell or clock should affect those results.
void ClaudeShrnuti::nastavOkoli(Okoli okoli) {
  std::lock_guard z(pamet().mutex);
  pamet().okoli = std::move(okoli);
}

void ClaudeShrnuti::zapomen() {
  std::lock_guard z(pamet().mutex);
  pamet().binarka.reset();
  pamet().stavCache.reset();
  pamet().shellPath.reset();
}

bool ClaudeShrnuti::zapnuto() {
  return sys::UlozisteNastaveni::sdilene().logicka(std::string(kKlicZapnuto)).value_or(false);
}

void ClaudeShrnuti::nastavZapnuto(bool zapnuto) {
  auto& u = sys::UlozisteNastaveni::sdilene();
  u.nastav(std::string(kKlicZapnuto), zapnuto);
  // Switching off leaves the stored moment alone, while switching on again moves it forward, so
  // recordings from the time in between stay before the boundary.
  if (zapnuto) u.nastav(std::string(kKlicZapnutoOd), ted());
  zapomenStav();
}

std::chrono::system_clock::time_point ClaudeShrnuti::zapnutoOd() {
  return sys::UlozisteNastaveni::sdilene()
      .datum(std::string(kKlicZapnutoOd))
      .value_or(std::chrono::system_clock::time_point::max());
}

std::optional<std::string> ClaudeShrnuti::najdi() {
  const std::string h = sys::domovskaSlozka().string();
  std::vector<std::string> kandidati{h + "/.local/bin/claude",  h + "/.claude/local/claude",
                                     "/opt/homebrew/bin/claude", "/usr/local/bin/claude",
                                     h + "/.npm-global/bin/claude", h + "/.bun/bin/claude",
                                     h + "/.volta/bin/claude",   h + "/bin/claude"};
  // The login option makes the shell read its profile, where additions to PATH usually live. A
  // shell that fails, or takes over 8 seconds, just leaves the fixed places.
  if (const auto v = spustSync(prihlasovaciShell(), {"-lc", "command -v claude"}, std::nullopt, std::nullopt, 8,
                               false);
      v && v->kod == 0) {
    // A profile may print text of its own before the answer, so the last line counts:
    // "Hello\n/opt/x/claude\n" gives "/opt/x/claude". An alias or function answer does not start
    // with a slash and is passed over.
    const std::string text = orizni(v->out);
    const auto nl = text.rfind('\n');
    const std::string posledni = nl == std::string::npos ? text : text.substr(nl + 1);
    // Placed first, the shell's own choice wins over the fixed places, yet it goes through the
    // same checks as they do.
    if (!posledni.empty() && posledni.front() == '/') kandidati.insert(kandidati.begin(), posledni);
  }
  for (const auto& k : kandidati) {
    if (spustitelny(k) && bezpecny(k)) return k;
  }
  return std::nullopt;
}

ClaudeShrnuti::Prostredi ClaudeShrnuti::prostredi(const std::string& nastroj) {
  Prostredi env = naseProstredi();
  env.erase("CLAUDECODE");
  env.erase("CLAUDE_CODE_ENTRYPOINT");

  std::optional<std::string> shellPath;
  {
    std::lock_guard z(pamet().mutex);
    shellPath = pamet().shellPath;
  }
  // The shell runs without the lock, so two threads may both get here and ask it. The first to
  // store its answer wins and both go on with the stored one, which keeps PATH the same for later
  // runs.
  if (!shellPath) {
    const auto v = spustSync(prihlasovaciShell(), {"-lc", "echo $PATH"}, std::nullopt, std::nullopt, 8, false);
    std::lock_guard z(pamet().mutex);
    if (!pamet().shellPath) pamet().shellPath = v ? orizni(v->out) : std::string();
    shellPath = pamet().shellPath;
  }

  std::error_code chyba;
  // The tool is often a symbolic link, so the folder of the real file goes first in PATH and the
  // link's own folder second. When resolving fails, both parts are simply the folder of the path
  // as given.
  fs::path vyreseny = fs::canonical(nastroj, chyba);
  if (chyba) vyreseny = nastroj;
  const auto nasPath = env.find("PATH");
  const std::vector<std::string> casti{vyreseny.parent_path().string(),
                                       fs::path(nastroj).parent_path().string(),
                                       "/opt/homebrew/bin",
                                       "/usr/local/bin",
                                       *shellPath,
                                       nasPath != env.end() ? nasPath->second : std::string("/usr/bin:/bin")};
  std::string path;
  for (const auto& c : casti) {
    // An empty element in PATH stands for the current folder, so empty parts must not leave a
    // leading, trailing or double colon.
    if (c.empty()) continue;
    if (!path.empty()) path += ':';
    path += c;
  }
  env["PATH"] = path;
  return env;
}

std::optional<ClaudeShrnuti::Vystup> ClaudeShrnuti::spustSync(const std::string& program,
                                                              const std::vector<std::string>& argumenty,
                                                              const std::optional<std::string>& vstup,
                                                              const std::optional<Prostredi>& env, double timeout_s,
                                                              bool nizkaPriorita) {
  sys::Prikaz p;
  // Here nice becomes the program started, and the tool with its arguments follows as nice's
  // arguments. The exit status is still the tool's, as nice replaces itself with it.
  if (nizkaPriorita) p.argumenty = {"/usr/bin/nice", "-n", "15"};
  p.argumenty.push_back(program);
  p.argumenty.insert(p.argumenty.end(), argumenty.begin(), argumenty.end());
  p.prostredi = env;
  p.vstup = vstup;
  // The limit is raised to at least one millisecond, so zero or a negative value still gives a
  // positive limit. For example 0.5 becomes 500 ms and 600 becomes 600000 ms.
  p.limit = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(0.001, timeout_s) * 1000.0));
  p.milost = milost();
  p.dobehVystupu = p.milost;

  std::optional<fs::path> slozka;
  try {
    // A new UUID for each run keeps parallel children apart, and the removal at the end cannot
    // take away a folder that another run still works in.
    slozka = sys::docasnaSlozka() /
             ("uxo-claude-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    std::error_code chyba;
    fs::create_directories(*slozka, chyba);
    p.slozka = slozka;
  } catch (const std::exception&) {
    // No temporary folder: the child then runs in ours.
  }

  std::optional<Vystup> vysledek;
  try {
    const sys::VysledekProcesu v = sys::spust(p);
    // Output collected before the limit is dropped, so a caller never mistakes a partial answer
    // for a finished one.
    if (v.vyprselo) {
      zapisDoLogu("claude: vypršel čas " + std::to_string(static_cast<long long>(std::floor(timeout_s))) + " s");
    } else {
      // A signal takes the place of the exit status: a child ended by signal 9 reports 9. As
      // signal numbers are not zero, callers that test for zero treat it as a failure.
      vysledek = Vystup{v.signal != 0 ? v.signal : v.kod, platneUtf8(v.vystup), platneUtf8(v.chyby)};
    }
  } catch (const std::exception&) {
    // Could not start: nothing, as for a missing tool.
  }
  // Both blocks above swallow standard exceptions, so this point is also reached after a failed
  // start or a timeout.
  if (slozka) {
    std::error_code chyba;
    fs::remove_all(*slozka, chyba);
  }
  return vysledek;
}

std::optional<json> ClaudeShrnuti::vytahniJson(std::string_view text) {
  // Text around the object is tolerated: 'Here: {"a":1} done' gives {"a":1}. Two separate objects
  // are taken as one span, which does not parse and so gives nothing; "}{" is stopped by the
  // position check.
  const auto a = text.find('{');
  const auto b = text.rfind('}');
  if (a == std::string_view::npos || b == std::string_view::npos || a >= b) return std::nullopt;
  try {
    json j = json::parse(text.substr(a, b - a + 1));
    if (j.is_object()) return j;
  } catch (const json::exception&) {
  }
  return std::nullopt;
}

ClaudeShrnuti::Stav ClaudeShrnuti::zjisti(bool znovu) {
  if (!znovu) {
    // The cache is copied out first because ted() takes the same lock.
    std::optional<std::pair<Stav, std::chrono::system_clock::time_point>> ulozeny;
    {
      std::lock_guard z(pamet().mutex);
      ulozeny = pamet().stavCache;
    }
    if (ulozeny && ted() - ulozeny->second < kPlatnostStavu) return ulozeny->first;
  }

  Stav stav;
  if (const auto nalezeny = najdi()) {
    {
      std::lock_guard z(pamet().mutex);
      pamet().binarka = nalezeny;
    }
    const Prostredi env = prostredi(*nalezeny);
    const auto verze = spustSync(*nalezeny, {"--version"}, std::nullopt, env, 20, false);
    if (verze && verze->kod == 0) {
      // The tool has answered, so from here the worst verdict is "not signed in". It improves only
      // when the status output holds a boolean true under "loggedIn"; the exit status of that run
      // is not consulted.
      stav.druh = Stav::neprihlasen;
      if (const auto prihlaseni = spustSync(*nalezeny, {"auth", "status", "--json"}, std::nullopt, env, 20, false)) {
        const auto objekt = vytahniJson(prihlaseni->out);
        if (objekt && objekt->contains("loggedIn") && (*objekt)["loggedIn"].is_boolean() &&
            (*objekt)["loggedIn"].get<bool>()) {
          stav.druh = Stav::nalezen;
          stav.verze = orizni(verze->out);
        }
      }
    }
  }
  // Taken after the child runs, so time spent judging does not shorten the life of the cached
  // state. Unfavourable verdicts are cached just like a good one.
  const auto kdy = ted();
  std::string cesta;
  {
    std::lock_guard z(pamet().mutex);
    pamet().stavCache = std::make_pair(stav, kdy);
    cesta = pamet().binarka.value_or("");
  }
  zapisDoLogu("claude: " + textStavu(stav.druh) + " " + cesta);
  return stav;
}

std::optional<std::string> ClaudeShrnuti::binarka() {
  std::lock_guard z(pamet().mutex);
  return pamet().binarka;
}

std::optional<std::pair<std::string, std::string>> ClaudeShrnuti::prompt(const std::string& druh,
                                                                         const std::string& id,
                                                                         const std::string& nazev, std::int64_t delka,
                                                                         const std::string& prepis,
                                                                         const std::string& adresa,
                                                                         const std::string& token) {
  std::string telo;
  try {
    const json j{{"druh", druh}, {"id", id}, {"nazev", nazev}, {"delka", delka}, {"prepis", prepis}};
    telo = j.dump();
  } catch (const json::exception&) {
    return std::nullopt;  // not UTF-8: nothing the service could read
  }
  try {
    net::Pozadavek p = pozadavekTyrky(net::pripojCestu(adresa, "api/shrnuti/prompt"), 60);
    p.metoda = net::Metoda::post;
    p.celkovyLimit_s = 60;
    p.nastavHlavicku("Authorization", "Bearer " + token);
    p.nastavHlavicku("Content-Type", "application/json");
    OrgNahravky::pridej(p, orgZaznamu(druh, id));
    p.telo = std::move(telo);
    const net::Odpoved o = net::proved(p);
    if (o.stav != 200) return std::nullopt;
    const json j = json::parse(o.telo);
    if (!j.is_object() || !j.contains("prompt") || !j["prompt"].is_string()) return std::nullopt;
    std::string text = j["prompt"].get<std::string>();
    if (text.empty()) return std::nullopt;
    // The default stands in when the model is absent or not a string. An empty string passes
    // through here and is replaced later in spust, where the name check refuses it.
    std::string model(kVychoziModel);
    if (j.contains("model") && j["model"].is_string()) model = j["model"].get<std::string>();
    return std::make_pair(std::move(text), std::move(model));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool ClaudeShrnuti::jeProsteJmenoModelu(std::string_view model) {
  if (model.empty() || model.front() == '-') return false;
  // Plain ASCII ranges keep the result independent of the locale, and bytes of non-ASCII letters
  // fail. So "abc-1.2" passes, while "a b" does not.
  return std::all_of(model.begin(), model.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '-';
  });
}

std::optional<json> ClaudeShrnuti::spust(const std::string& prompt, const std::string& model, double timeout_s) {
  if (zjisti(false).druh != Stav::nalezen) return std::nullopt;
  const auto nastroj = binarka();
  // The state may come from a cache almost an hour old, and the file can have changed owner or
  // mode since, so it is examined again right before the run.
  if (!nastroj || !bezpecny(*nastroj)) return std::nullopt;

  // A steady clock, so setting the system time during the run does not distort the logged
  // duration. Judging the tool is not included in it.
  const auto zacatek = std::chrono::steady_clock::now();
  std::string zvoleny;
  if (const char* z = std::getenv("ZRM_CLAUDE_MODEL")) {
    zvoleny = z;
  } else if (jeProsteJmenoModelu(model)) {
    zvoleny = model;
  } else {
    // A name that could pass for an option of the tool never reaches its command line.
    zapisDoLogu("claude: model ze serveru není prosté jméno, použit " + std::string(kVychoziModel));
    zvoleny = kVychoziModel;
  }

  // The prompt carries a whole transcript, so it travels on standard input, clear of the system's
  // limit on the size of command-line arguments.
  const auto v = spustSync(*nastroj,
                           {"-p", "--model", zvoleny, "--tools", "", "--strict-mcp-config", "--no-session-persistence",
                            "--setting-sources", "local"},
                           prompt, prostredi(*nastroj), timeout_s, true);
  if (!v) return std::nullopt;

  if (v->kod != 0) {
    zapisDoLogu("claude: skončil " + std::to_string(v->kod) + ": " +
                naJedenRadek(prvnichZnaku(v->err.empty() ? v->out : v->err, 300)));
    auto maLogin = [](std::string s) {
      // The character type is unsigned because tolower is undefined for negative values, which
      // bytes of non-ASCII text may have where char is signed.
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return s.find("login") != std::string::npos;
    };
    // A mention of login suggests that the sign-in has lapsed. Dropping the cached verdict makes
    // the next call ask the tool again instead of relying on the old answer for the rest of the
    // hour.
    if (maLogin(v->err) || maLogin(v->out)) zapomenStav();
    return std::nullopt;
  }

  auto shrnuti = over(vytahniJson(v->out));
  if (!shrnuti) {
    zapisDoLogu("claude: neplatný JSON: " + naJedenRadek(prvnichZnaku(v->out, 200)));
    return std::nullopt;
  }
  const auto sekund = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - zacatek);
  // over() has already made sure that "nazev" is a string, so reading it for the log cannot throw.
  zapisDoLogu("claude: shrnuto (" + zvoleny + ") za " + std::to_string(sekund.count()) +
              " s: " + naJedenRadek((*shrnuti)["nazev"].get<std::string>()));
  return shrnuti;
}

std::optional<json> ClaudeShrnuti::over(const std::optional<json>& objekt) {
  if (!objekt || !objekt->is_object() || objekt->empty()) return std::nullopt;
  const json& o = *objekt;
  for (const char* klic : {"nazev", "shrnuti"}) {
    const auto it = o.find(klic);
    // Only blanks and tabs are trimmed, so a value of three blanks is refused while a lone line
    // break still counts as content.
    if (it == o.end() || !it->is_string() || orizniMezery(it->get_ref<const std::string&>()).empty())
      return std::nullopt;
  }
  for (const char* klic : {"klicove_body", "namitky", "dalsi_kroky"}) {
    const auto it = o.find(klic);
    // Only the outer type is checked. Whoever reads these lists cannot assume anything about the
    // type of their elements.
    if (it != o.end() && !it->is_array() && !it->is_null()) return std::nullopt;
  }
  if (const auto it = o.find("s_kym"); it != o.end() && !it->is_string() && !it->is_null()) return std::nullopt;
  return o;
}

std::optional<json> ClaudeShrnuti::shrn(const std::string& druh, const std::string& id, const std::string& nazev,
                                        std::int64_t delka, const std::string& prepis, const std::string& adresa,
                                        const std::string& token) {
  // The cheap local checks come first: with the switch off, or with 79 characters, no child is
  // started and nothing is sent. With 80 characters the chain goes on.
  if (!zapnuto() || pocetZnaku(prepis) < 80) return std::nullopt;
  // Judged before the request, so the transcript is not sent for a prompt that no tool here could
  // use. spust asks again, normally from the cache.
  if (zjisti(false).druh != Stav::nalezen) return std::nullopt;
  const auto p = prompt(druh, id, nazev, delka, prepis, adresa, token);
  if (!p) {
    zapisDoLogu("claude: prompt ze serveru nepřišel");
    return std::nullopt;
  }
  return spust(p->first, p->second, 600);
}

// The finder starts at position 0 and each step ends one cluster, so the number of steps is the
// count. An "e" followed by a combining accent is 3 bytes but counts as 1; empty text gives 0.
std::size_t ClaudeShrnuti::pocetZnaku(std::string_view text) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, q);
  std::size_t n = 0;
  while (f.toNextBoundary() != -1) ++n;
  return n;
}

std::string ClaudeShrnuti::prvnichZnaku(std::string_view text, std::size_t n) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, q);
  // The end moves only to cluster boundaries, so the cut never splits a character or its accent.
  // When the text has fewer than n clusters, the loop stops early and the whole text is returned.
  qsizetype konec = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const qsizetype dalsi = f.toNextBoundary();
    if (dalsi == -1) break;
    konec = dalsi;
  }
  return q.left(konec).toStdString();
}

}  // namespace tyrka
