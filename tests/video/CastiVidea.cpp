/*
 * Builds movie files on disk for tests and returns their paths. One route assembles a single
 * ffmpeg command; the other feeds a movie writer in-process, with sound and picture interleaved on
 * one timeline, and turns a refused start, a 10 s wait for room or a failed finish into an
 * exception. A third helper makes a file with no media in it.
 */
#include "CastiVidea.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/media/ZapisFilmu.h"
#include "platform/media/ZvukovyBlok.h"
#include "support/Cekani.h"
#include "support/Prikaz.h"

namespace tyrka::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path castFfmpeg(const fs::path& slozka, const std::string& nazev, const CastVidea& c) {
  const auto soubor = slozka / nazev;
  const std::string d = std::to_string(c.delka_s);
  std::vector<std::string> a{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=size=" + std::to_string(c.sirka) + "x" + std::to_string(c.vyska) +
                                 ":rate=" + std::to_string(c.snimkovaFrekvence) + ":duration=" + d};
  for (int i = 0; i < c.zvuku; ++i) {
    a.insert(a.end(), {"-f", "lavfi", "-i", "sine=f=" + std::to_string(300 * (i + 1)) + ":r=48000:d=" + d});
  }
  a.insert(a.end(), {"-map", "0:v"});
  // Input 0 is the picture, so sound i is input i + 1: two sounds map as 1:a and 2:a.
  for (int i = 0; i < c.zvuku; ++i) a.insert(a.end(), {"-map", std::to_string(i + 1) + ":a"});
  a.insert(a.end(), {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-tag:v", "hvc1",
                     "-pix_fmt", "yuv420p"});
  if (c.zvuku > 0) a.insert(a.end(), {"-c:a", "aac", "-b:a", "64k", "-ac", "1"});
  a.push_back(soubor.string());
  spustPrikaz(a);
  return soubor;
}

// Times are computed from t0, not paced by the clock, so a part is written as fast as the inputs
// accept data.
fs::path castZapisovacem(const fs::path& slozka, const std::string& nazev, const CastVidea& c) {
  const auto soubor = slozka / nazev;
  media::ZapisFilmu w(soubor);
  auto* v = w.pridejVideo({.sirka = c.sirka, .vyska = c.vyska, .snimkovaFrekvence = c.snimkovaFrekvence});
  std::vector<media::ZapisFilmu::VstupZvuku*> zvuky;
  for (int i = 0; i < c.zvuku; ++i) zvuky.push_back(w.pridejZvuk({.frekvence_hz = c.frekvence_hz}));
  if (!v || !w.zacni()) throw std::runtime_error("zapisovač nezačal");
  const auto t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  w.zacniRelaci(t0);
  auto px = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(c.sirka) * c.vyska * 4);
  // 20 ms audio blocks; a frame every 1/fps.
  const int bloku = static_cast<int>(std::lround(c.delka_s * 50));
  const auto snimek = std::chrono::nanoseconds(1'000'000'000LL / c.snimkovaFrekvence);
  int snimku = 0;
  for (int i = 0; i < bloku; ++i) {
    const auto t = t0 + i * std::chrono::nanoseconds(20ms);
    for (int j = 0; j < c.zvuku; ++j) {
      // Samples per 20 ms block, 960 at 48000 Hz; i * n + k below keeps the sine's phase unbroken
      // across blocks.
      const int n = c.frekvence_hz / 50;
      std::vector<float> vz(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k)
        vz[static_cast<size_t>(k)] =
            0.3f * static_cast<float>(std::sin(2 * M_PI * 300.0 * (j + 1) * (i * n + k) / c.frekvence_hz));
      if (!pockejNa([&] { return zvuky[j]->pripravenNaData(); }, 10s)) throw std::runtime_error("zvuk nepřijat");
      zvuky[j]->pripoj(media::ZvukovyBlok::monoFloat(vz, c.frekvence_hz, t));
    }
    // Appends the frames due by this block's start. At 24 fps frame 1 is due at 41.7 ms, so it
    // goes in with block 3 (60 ms); 2 s gives 100 blocks and 48 frames.
    while (t0 + snimku * snimek <= t) {
      for (auto& b : *px) b = static_cast<uint8_t>(b + 3 + snimku);
      if (!pockejNa([&] { return v->pripravenNaData(); }, 10s)) throw std::runtime_error("snímek nepřijat");
      // Each frame gets its own copy, since px is changed in place for the next one.
      v->pripoj({c.sirka, c.vyska, c.sirka * 4, std::make_shared<std::vector<uint8_t>>(*px), t0 + snimku * snimek});
      ++snimku;
    }
  }
  if (!w.dokonci()) throw std::runtime_error("zapisovač nedokončil");
  return soubor;
}

fs::path nesmysl(const fs::path& slozka, const std::string& nazev, std::uintmax_t bajtu) {
  const auto soubor = slozka / nazev;
  { std::ofstream f(soubor, std::ios::binary); }
  // resize_file needs an existing file, hence the empty stream opened and closed first.
  fs::resize_file(soubor, bajtu);
  return soubor;
}

}  // namespace tyrka::test
