#include "recorder/SlozkaSchuzky.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/media/InfoMedia.h"
#include "platform/sys/Log.h"
#include "platform/sys/SdilenyJson.h"

namespace tyrka::slozkaSchuzky {

namespace fs = std::filesystem;

namespace {
constexpr const char* kZamek = ".nahravani.zamek";
}  // namespace

namespace {

int zamkniSoubor(const fs::path& zamek) {
  const int fd = ::open(zamek.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void odemkniSoubor(const fs::path& zamek, int fd) {
  if (fd < 0) return;
  ::unlink(zamek.c_str());
  ::close(fd);
}

}  // namespace

namespace {
constexpr std::string_view kPriponaRezervy = ".rezerva-mista";
}  // namespace

fs::path rezerva(const fs::path& slozka) { return slozka / kPriponaRezervy; }

fs::path rezervaVidea(const fs::path& film) {
  return film.parent_path() / ("." + film.filename().string() + std::string(kPriponaRezervy));
}

std::optional<fs::path> filmRezervy(const fs::path& soubor) {
  const std::string nazev = soubor.filename().string();
  if (nazev.size() <= 1 + kPriponaRezervy.size() || nazev[0] != '.' || !nazev.ends_with(kPriponaRezervy))
    return std::nullopt;
  return soubor.parent_path() / nazev.substr(1, nazev.size() - 1 - kPriponaRezervy.size());
}

int zamkni(const fs::path& slozka) { return zamkniSoubor(slozka / kZamek); }

void odemkni(const fs::path& slozka, int fd) { odemkniSoubor(slozka / kZamek, fd); }

fs::path zamekVidea(const fs::path& film) {
  return film.parent_path() / ("." + film.filename().string() + ".nahravani");
}

int zamkniVideo(const fs::path& film) { return zamkniSoubor(zamekVidea(film)); }

void odemkniVideo(const fs::path& film, int fd) { odemkniSoubor(zamekVidea(film), fd); }

void zapisMetadata(const fs::path& slozka, const nlohmann::json& klice) {
  try {
    sys::SdilenyJson::sloucit(slozka / "metadata.json", [&](nlohmann::json& objekt) {
      for (auto it = klice.begin(); it != klice.end(); ++it) objekt[it.key()] = it.value();
    });
  } catch (const std::exception& e) {
    log(slozka, std::string("metadata.json nejde zapsat (") + e.what() + ")");
  }
}

std::optional<double> delkaMedia(const fs::path& soubor) {
  std::error_code ec;
  if (!fs::exists(soubor, ec)) return std::nullopt;
  auto d = media::delkaSouboru(soubor);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

void log(const fs::path& slozka, const std::string& text) {
  zapisDoLogu("schůzka " + slozka.filename().string() + ": " + text);
}

}  // namespace tyrka::slozkaSchuzky
