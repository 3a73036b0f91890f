/*
 * Reads and merges JSON object files that several threads and processes may change at once. A
 * merge holds a mutex for the path and then a lock on a neighbouring file while it reads, changes
 * and writes, so changes by others using the same lock are not lost. Plain reading takes no lock
 * and reports a missing or bad file as no value; a merge moves a bad file aside and starts from an
 * empty object.
 */
#include "platform/sys/SdilenyJson.h"

#include "platform/sys/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace tyrka::sys {
namespace {

std::filesystem::path normalni(const std::filesystem::path& cesta) {
  // Makes different spellings share one key and one lock: "/a/b/../c.json" becomes "/a/c.json".
  // This works on the text alone and does not resolve symbolic links.
  return (cesta.is_absolute() ? cesta : std::filesystem::absolute(cesta)).lexically_normal();
}

// One mutex per path while anyone uses it; entries of paths nobody holds are swept on the way. Never
// destroyed: a background thread may still merge a file while the process exits.
std::shared_ptr<std::mutex> mutexCesty(const std::string& klic) {
  static auto& mapaMutex = *new std::mutex;
  static auto& mapa = *new std::unordered_map<std::string, std::weak_ptr<std::mutex>>;
  std::lock_guard l(mapaMutex);
  // The map holds weak pointers, so a mutex lives as long as some caller holds it; an expired
  // entry simply gets a new one.
  auto& slot = mapa[klic];
  auto m = slot.lock();
  if (!m) {
    m = std::make_shared<std::mutex>();
    slot = m;
  }
  // Sweeping starts above 64 entries to spare small maps the walk. The entry just used survives,
  // because `m` still holds its mutex.
  if (mapa.size() > 64) {
    for (auto it = mapa.begin(); it != mapa.end();) it = it->second.expired() ? mapa.erase(it) : std::next(it);
  }
  return m;
}

class ZamekSouboru final {
 public:
  explicit ZamekSouboru(const std::filesystem::path& cestaZamku) {
    fd_ = ::open(cestaZamku.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      throw std::runtime_error("zámek " + cestaZamku.string() + ": nelze otevřít: " + std::strerror(errno));
    }
    // Waits without a time limit until the other holder lets go; a signal merely restarts the
    // waiting.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int chyba = errno;
      ::close(fd_);
      throw std::runtime_error("zámek " + cestaZamku.string() + ": flock selhal: " + std::strerror(chyba));
    }
  }
  ~ZamekSouboru() { ::close(fd_); }  // closing the only descriptor releases the lock
  ZamekSouboru(const ZamekSouboru&) = delete;
  ZamekSouboru& operator=(const ZamekSouboru&) = delete;

 private:
  int fd_ = -1;
};

enum class Cteni { ok, chybi, chyba };

// Reads the whole file; `chyba` carries errno on failure.
Cteni prectiSoubor(const std::filesystem::path& cesta, std::string& obsah, int& chyba) {
  const int fd = ::open(cesta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    chyba = errno;
    // A missing file is kept apart from other failures because a merge treats it as a normal empty
    // start, with nothing to move aside.
    return chyba == ENOENT ? Cteni::chybi : Cteni::chyba;
  }
  obsah.clear();
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      chyba = errno;
      ::close(fd);
      return Cteni::chyba;
    }
    if (n == 0) break;
    obsah.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return Cteni::ok;
}

}  // namespace

std::filesystem::path SdilenyJson::cestaZamku(const std::filesystem::path& cesta) {
  const auto p = normalni(cesta);
  // "/a/c.json" is guarded by "/a/.c.json.zamek". A separate file is needed because a lock on the
  // data file would travel with it when it is renamed aside.
  return p.parent_path() / ("." + p.filename().string() + ".zamek");
}

std::string SdilenyJson::naText(const nlohmann::json& objekt) {
  // Invalid UTF-8 is replaced, where the default handler would throw; other non-ASCII text stays
  // unescaped.
  return objekt.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void SdilenyJson::podZamkem(const std::filesystem::path& cesta, const std::function<void()>& prace) {
  const auto p = normalni(cesta);
  const auto m = mutexCesty(p.string());
  // Threads are held back first, then processes, and the release runs in reverse, also when
  // `prace` throws. The mutex is not recursive, so `prace` must not call back here for the same
  // path.
  std::lock_guard vlakna(*m);
  ZamekSouboru procesy(cestaZamku(p));
  prace();
}

std::optional<nlohmann::json> SdilenyJson::precti(const std::filesystem::path& cesta) {
  std::string obsah;
  int chyba = 0;
  if (prectiSoubor(cesta, obsah, chyba) != Cteni::ok) return std::nullopt;
  // With exceptions switched off, a syntax error yields a discarded value, which has to be tested
  // before use.
  auto j = nlohmann::json::parse(obsah, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

namespace {
// prectiPodZamkem, also telling whether the file held a valid object.
nlohmann::json nactiPodZamkem(const std::filesystem::path& cesta, const std::string& oblastLogu, bool& platny) {
  platny = false;
  std::string obsah;
  int chyba = 0;
  std::string duvod;
  switch (prectiSoubor(cesta, obsah, chyba)) {
    case Cteni::chybi:
      return nlohmann::json::object();
    case Cteni::chyba:
      duvod = std::string("nelze číst: ") + std::strerror(chyba);
      break;
    case Cteni::ok: {
      auto j = nlohmann::json::parse(obsah, nullptr, false);
      if (!j.is_discarded() && j.is_object()) {
        platny = true;
        return j;
      }
      duvod = j.is_discarded() ? "není platný JSON" : "není objekt JSON";
      break;
    }
  }
  // Keep the damaged bytes for whoever wants to look at them instead of writing over them.
  std::filesystem::path stranou = cesta;
  // "c.json" becomes "c.json.poskozeny" in the same folder. The rename replaces an earlier file of
  // that name, so the latest damaged one is kept.
  stranou += ".poskozeny";
  if (::rename(cesta.c_str(), stranou.c_str()) == 0) {
    zapisDoLogu(oblastLogu + ": poškozený soubor " + cesta.string() + " (" + duvod + ") odložen jako " +
                stranou.filename().string());
  } else {
    zapisDoLogu(oblastLogu + ": poškozený soubor " + cesta.string() + " (" + duvod +
                ") nelze odložit: " + std::strerror(errno));
  }
  return nlohmann::json::object();
}

}  // namespace

nlohmann::json SdilenyJson::prectiPodZamkem(const std::filesystem::path& cesta, const std::string& oblastLogu) {
  bool platny = false;
  return nactiPodZamkem(cesta, oblastLogu, platny);
}

nlohmann::json SdilenyJson::sloucit(const std::filesystem::path& cesta, const Zmena& zmena,
                                    const MoznostiSlouceni& moznosti) {
  const auto p = normalni(cesta);
  // Has to come before locking, since the lock file lies in the same folder.
  if (moznosti.zapis.vytvorSlozky) vytvorSlozky(p.parent_path(), moznosti.zapis.jenProVlastnika);
  nlohmann::json vysledek;
  podZamkem(p, [&] {
    bool platny = false;
    nlohmann::json objekt = nactiPodZamkem(p, moznosti.oblastLogu, platny);
    // Serialised before `zmena` alters the object in place. Both sides of the comparison come from
    // naText, so a file that differs just in spacing is not rewritten.
    const std::string puvodni = platny ? naText(objekt) : std::string();
    zmena(objekt);
    if (!objekt.is_object()) throw std::logic_error("sloučení " + p.string() + ": změna nahradila objekt jiným typem");
    // An unchanged valid file is left alone: no write, no fsync. Texts are compared, not values,
    // because JSON equality takes 5 and 5.0 for the same.
    std::string text = naText(objekt);
    // A missing or damaged file is written even if `zmena` did nothing, so an empty object ends up
    // on disk as "{}".
    if (!platny || text != puvodni) zapisAtomicky(p, text, moznosti.zapis);
    vysledek = std::move(objekt);
  });
  return vysledek;
}

bool SdilenyJson::doplnExistujici(const std::filesystem::path& cesta, const nlohmann::json& nove) noexcept {
  std::error_code ec;
  // Tested before locking, so a missing file does not leave a lock file behind. The error-code
  // overload keeps the test itself from throwing.
  if (!nove.is_object() || !std::filesystem::is_regular_file(cesta, ec)) return false;
  bool zapsano = false;
  try {
    podZamkem(cesta, [&] {
      // Read again under the lock, as the file may have changed since the test. A damaged file is
      // left where it is, unlike in sloucit.
      auto objekt = precti(cesta);
      if (!objekt) return;
      // Whole top-level values are replaced: {"a":{"x":1}} with {"a":{"y":2}} gives {"a":{"y":2}}.
      for (const auto& [klic, hodnota] : nove.items()) (*objekt)[klic] = hodnota;
      zapisAtomicky(cesta, naText(*objekt));
      zapsano = true;
    });
  } catch (...) {
    return false;
  }
  return zapsano;
}

}  // namespace tyrka::sys
