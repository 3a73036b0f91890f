#pragma once
// A temporary home for the uploader's video and track steps: the fake service, a stored token, the log, a
// clock the test moves, and movies made by ffmpeg with a chosen number of sound tracks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "base/Sluzba.h"
#include "platform/media/ZapisZvuku.h"
#include "support/DomovSeSluzbou.h"
#include "support/Prikaz.h"
#include "upload/Odesilac.h"

namespace tyrka::test {

// The track decoder the application takes from the video subsystem, here straight on the media layer.
inline bool vytahniPrimo(const std::filesystem::path& film, int stopa, const std::filesystem::path& cil) {
  try {
    media::VolbyCteniZvuku v;
    v.stopa = stopa;
    media::CteckaZvuku c(film, v);
    media::ZapisZvuku z(cil);
    while (auto kus = c.dalsi()) z.zapis(std::span<const float>(kus->vzorky.data(), kus->vzorky.size()));
    if (z.zapsanoSnimku() == 0) return false;
    z.dokonci();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A small movie of `delka_s` seconds with `stop` sound tracks of different tones (none: picture only).
inline std::filesystem::path udelejFilm(const std::filesystem::path& film, int stop, double delka_s = 3) {
  std::filesystem::create_directories(film.parent_path());
  const std::string d = std::to_string(delka_s);
  std::vector<std::string> a{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=160x120:rate=10:duration=" + d};
  for (int i = 0; i < stop; ++i) {
    a.insert(a.end(), {"-f", "lavfi", "-i",
                       "sine=frequency=" + std::to_string(300 + 200 * i) + ":sample_rate=48000:duration=" + d});
  }
  a.insert(a.end(), {"-map", "0:v"});
  for (int i = 0; i < stop; ++i) a.insert(a.end(), {"-map", std::to_string(i + 1) + ":a"});
  a.insert(a.end(), {"-c:v", "mpeg4", "-c:a", "aac", "-ac", "1", "-f", "mov", film.string()});
  spustPrikaz(a);
  return film;
}

class VideaOdesilaceTest : public DomovSeSluzbou {
 protected:
  using Cas = std::chrono::system_clock::time_point;
  static constexpr auto kDen = std::chrono::hours(24);

  void SetUp() override {
    DomovSeSluzbou::SetUp();
    std::filesystem::create_directories(videa());
  }

  std::filesystem::path koren() const { return domov / "Movies/zrm-nahravky"; }
  std::filesystem::path videa() const { return koren() / "videa"; }

  Cas ted() {
    std::lock_guard z(mutex_);
    return ted_;
  }
  void posunCas(std::chrono::system_clock::duration o) {
    std::lock_guard z(mutex_);
    ted_ += o;
  }
  // Dependencies with the test's clock; the rest as the test sets them.
  Odesilac::Zavislosti zavislosti() {
    Odesilac::Zavislosti z;
    z.sluzba = SluzbaTyrky::zeSouboru();
    z.hodiny = [this] { return ted(); };
    z.naPozadi = [](Odesilac::Priorita, std::function<void()> prace) {
      prace();
      return true;
    };
    return z;
  }

  static void nastavCas(const std::filesystem::path& soubor, Cas cas) {
    std::filesystem::last_write_time(
        soubor, std::chrono::file_clock::from_sys(cas));
  }
  // A file with that text, modified at `cas`.
  static std::filesystem::path soubor(const std::filesystem::path& cesta, const std::string& text, Cas cas) {
    std::filesystem::create_directories(cesta.parent_path());
    std::ofstream(cesta, std::ios::binary) << text;
    nastavCas(cesta, cas);
    return cesta;
  }
  static std::string precti(const std::filesystem::path& cesta) {
    std::ifstream f(cesta, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // The requests of that method, oldest first.
  std::vector<ZaznamPozadavku> pozadavky(const std::string& metoda) const {
    std::vector<ZaznamPozadavku> v;
    for (auto& z : sluzba.pozadavky())
      if (z.metoda == metoda) v.push_back(std::move(z));
    return v;
  }
  // The folders "tyrka-stopy-*" in the temporary folder.
  std::size_t docasnychSlozekStop() const {
    std::size_t n = 0;
    std::error_code chyba;
    for (std::filesystem::recursive_directory_iterator it(domov.tmp(), chyba), konec; !chyba && it != konec;
         it.increment(chyba)) {
      if (it->path().filename().string().rfind("tyrka-stopy-", 0) == 0) ++n;
    }
    return n;
  }

 private:
  std::mutex mutex_;
  Cas ted_{std::chrono::sys_days{std::chrono::year{2025} / 3 / 10} + std::chrono::hours(12)};
};

}  // namespace tyrka::test
