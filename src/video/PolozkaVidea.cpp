// A screen video with its levelled sound, for the library's player: the media framework has no compositions, so
// the movie's picture and the side file's sound are copied into one movie of their own.

#include "video/ZvukVidea.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/media/ChybaMedia.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/Remux.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;

// Path, size and modification time of a file, folded into 64 bits (FNV-1a).
void pridejIdentitu(std::uint64_t& h, const fs::path& soubor) {
  struct stat st {};
  std::string text = soubor.string();
  if (::stat(soubor.c_str(), &st) == 0) {
    text += "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec);
  }
  text.push_back('\0');
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
}

// The first stream of the kind in container order, or -1.
int prvniStopa(const media::InfoSouboru& info, media::DruhStopy druh) {
  for (const auto& s : info.stopy)
    if (s.druh == druh) return s.index;
  return -1;
}

bool jePolozka(const fs::path& soubor) {
  std::error_code ec;
  const auto slozka = fs::weakly_canonical(ZvukVidea::slozkaPolozek(), ec);
  if (ec) return false;
  return fs::weakly_canonical(soubor, ec).parent_path() == slozka && !ec;
}

}  // namespace

fs::path ZvukVidea::slozkaPolozek() { return sys::slozkaMezipameti("polozky"); }

std::optional<fs::path> ZvukVidea::polozka(const fs::path& video, const fs::path& zvuk, std::stop_token zastavit) {
  const std::string jmeno = "video " + video.filename().string();
  try {
    const auto infoVidea = media::zjistiInfo(video);
    const int obraz = prvniStopa(infoVidea, media::DruhStopy::video);
    if (obraz < 0) {
      zapisDoLogu(jmeno + ": film nemá obraz, přehrává se s vlastním zvukem");
      return std::nullopt;
    }
    const auto infoZvuku = media::zjistiInfo(zvuk);
    const int stopa = prvniStopa(infoZvuku, media::DruhStopy::zvuk);
    if (stopa < 0) {
      zapisDoLogu(jmeno + ": vyrovnaný zvuk nemá zvukovou stopu, přehrává se vlastní zvuk");
      return std::nullopt;
    }
    std::uint64_t h = 14695981039346656037ull;
    pridejIdentitu(h, video);
    pridejIdentitu(h, zvuk);
    static std::atomic<unsigned> citac{0};
    char nazev[64];
    std::snprintf(nazev, sizeof nazev, "%016llx-%d-%u.mov", static_cast<unsigned long long>(h),
                  static_cast<int>(::getpid()), citac.fetch_add(1));
    const fs::path cil = slozkaPolozek() / nazev;
    media::remux({{video, {obraz}}, {zvuk, {stopa}}}, cil, {.zastavit = zastavit});
    return cil;
  } catch (const std::exception& e) {
    if (!zastavit.stop_requested())
      zapisDoLogu(jmeno + ": přehrání s vyrovnaným zvukem se nepovedlo, hraje vlastní zvuk (" + e.what() + ")");
    return std::nullopt;
  }
}

void ZvukVidea::odstranPolozku(const fs::path& polozka) {
  if (!jePolozka(polozka)) return;
  std::error_code ec;
  fs::remove(polozka, ec);
}

void ZvukVidea::uklidPolozky() {
  std::error_code ec;
  fs::path slozka;
  try {
    slozka = slozkaPolozek();
  } catch (const std::exception&) {
    return;
  }
  // This run's own items (named with its process id) may already play.
  const std::string vlastni = "-" + std::to_string(::getpid()) + "-";
  for (const auto& e : fs::directory_iterator(slozka, ec)) {
    std::error_code ec2;
    if (e.path().filename().string().find(vlastni) != std::string::npos) continue;
    if (e.is_regular_file(ec2)) fs::remove(e.path(), ec2);
  }
}

}  // namespace tyrka
