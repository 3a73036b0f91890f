// deep-filter: the noise-suppression command the cleaning runs on chunks of a track.
//
//   deep-filter [-a <dB>] [-D] -o <output folder> <input.wav>...
//
// Each input (mono, 16-bit PCM WAV) is cleaned and written as a WAV of the same file name into the output
// folder: first under a hidden temporary name, renamed into place only when complete, so a failed or
// killed run never leaves a partial result under the final name. "-a" limits the attenuation of noise in dB
// (default 100; 0 copies the audio unchanged); "-D" compensates the suppressor's delay so that output
// sample i belongs to input sample i. Exit status 0 when every input was cleaned, 1 when one failed (its
// reason on standard error), 2 for a wrong command line.

#include "Potlaceni.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tyrka::deepfilter::Potlacovac;
using tyrka::deepfilter::VolbyPotlaceni;

constexpr std::string_view kPouziti = "použití: deep-filter [-a <útlum dB>] [-D] -o <výstupní složka> <vstup.wav>...\n";

struct Volby {
  int utlum_dB = 100;
  bool kompenzovat = false;
  std::optional<fs::path> vystup;
  std::vector<fs::path> vstupy;
};

struct ChybaPrikazu : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int cislo(std::string_view text) {
  int v = 0;
  const auto [konec, chyba] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (chyba != std::errc() || konec != text.data() + text.size() || v < 0 || v > 200)
    throw ChybaPrikazu("neplatný útlum \"" + std::string(text) + "\"");
  return v;
}

Volby rozeber(int argc, char** argv) {
  Volby v;
  bool jenSoubory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto hodnota = [&](std::string_view jmeno) -> std::string_view {
      if (i + 1 >= argc) throw ChybaPrikazu("volba " + std::string(jmeno) + " potřebuje hodnotu");
      return argv[++i];
    };
    if (jenSoubory || a.empty() || a.front() != '-' || a == "-") {
      v.vstupy.emplace_back(a);
    } else if (a == "--") {
      jenSoubory = true;
    } else if (a == "-a" || a == "--atten-lim") {
      v.utlum_dB = cislo(hodnota(a));
    } else if (a.starts_with("-a")) {
      v.utlum_dB = cislo(a.substr(2));
    } else if (a.starts_with("--atten-lim=")) {
      v.utlum_dB = cislo(a.substr(12));
    } else if (a == "-D" || a == "--compensate-delay") {
      v.kompenzovat = true;
    } else if (a == "-o" || a == "--output-dir") {
      v.vystup = fs::path(hodnota(a));
    } else if (a.starts_with("--output-dir=")) {
      v.vystup = fs::path(a.substr(13));
    } else {
      throw ChybaPrikazu("neznámá volba \"" + std::string(a) + "\"");
    }
  }
  if (!v.vystup || v.vystup->empty()) throw ChybaPrikazu("chybí výstupní složka (-o)");
  if (v.vstupy.empty()) throw ChybaPrikazu("chybí vstupní soubor");
  return v;
}

// An open sound file, closed on every path.
class Soubor final {
 public:
  Soubor(const fs::path& cesta, int rezim, SF_INFO& info) : f_(sf_open(cesta.c_str(), rezim, &info)) {
    if (!f_) throw std::runtime_error(cesta.string() + ": " + sf_strerror(nullptr));
  }
  ~Soubor() { zavri(); }
  Soubor(const Soubor&) = delete;
  Soubor& operator=(const Soubor&) = delete;
  SNDFILE* f() const { return f_; }
  void zavri() {
    if (f_) sf_close(f_);
    f_ = nullptr;
  }
  std::string chyba() const { return sf_strerror(f_); }

 private:
  SNDFILE* f_;
};

// Removes the temporary result unless it was renamed into place.
struct DocasnyVysledek {
  fs::path cesta;
  bool hotovo = false;
  ~DocasnyVysledek() {
    if (!hotovo) ::unlink(cesta.c_str());
  }
};

void vycisti(const fs::path& vstup, const fs::path& slozka, const Volby& volby) {
  SF_INFO info{};
  Soubor in(vstup, SFM_READ, info);
  if (info.channels != 1)
    throw std::runtime_error(vstup.string() + ": čekám jeden kanál, soubor jich má " + std::to_string(info.channels));
  if (!tyrka::deepfilter::podporovanaFrekvence(info.samplerate))
    throw std::runtime_error(vstup.string() + ": nepodporovaná vzorkovací frekvence " +
                             std::to_string(info.samplerate) + " Hz");
  sf_command(in.f(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

  const fs::path cil = slozka / vstup.filename();
  DocasnyVysledek docasny{slozka / ("." + vstup.filename().string() + ".rozdelany-" + std::to_string(::getpid()))};
  SF_INFO infoVen{};
  infoVen.samplerate = info.samplerate;
  infoVen.channels = 1;
  infoVen.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  Soubor out(docasny.cesta, SFM_WRITE, infoVen);

  Potlacovac potlacovac(VolbyPotlaceni{
      .frekvence_hz = info.samplerate, .utlum_dB = volby.utlum_dB, .kompenzovatZpozdeni = volby.kompenzovat});
  std::vector<int16_t> blok(static_cast<std::size_t>(info.samplerate));  // 1 s
  std::vector<int16_t> hotove;
  auto zapis = [&] {
    if (hotove.empty()) return;
    const auto n = static_cast<sf_count_t>(hotove.size());
    if (sf_write_short(out.f(), hotove.data(), n) != n)
      throw std::runtime_error(cil.string() + ": zápis selhal: " + out.chyba());
    hotove.clear();
  };
  for (;;) {
    const sf_count_t n = sf_read_short(in.f(), blok.data(), static_cast<sf_count_t>(blok.size()));
    if (n < 0) throw std::runtime_error(vstup.string() + ": " + in.chyba());
    if (n == 0) break;
    potlacovac.pridej(std::span<const int16_t>(blok.data(), static_cast<std::size_t>(n)), hotove);
    zapis();
  }
  if (sf_error(in.f()) != SF_ERR_NO_ERROR) throw std::runtime_error(vstup.string() + ": " + in.chyba());
  potlacovac.dokonci(hotove);
  zapis();
  sf_write_sync(out.f());
  out.zavri();

  std::error_code ec;
  fs::rename(docasny.cesta, cil, ec);
  if (ec) throw std::runtime_error(cil.string() + ": nejde přejmenovat: " + ec.message());
  docasny.hotovo = true;
}

}  // namespace

int main(int argc, char** argv) {
  Volby volby;
  try {
    volby = rozeber(argc, argv);
  } catch (const ChybaPrikazu& e) {
    std::fprintf(stderr, "deep-filter: %s\n%.*s", e.what(), static_cast<int>(kPouziti.size()), kPouziti.data());
    return 2;
  }
  std::error_code ec;
  fs::create_directories(*volby.vystup, ec);
  if (ec || !fs::is_directory(*volby.vystup)) {
    std::fprintf(stderr, "deep-filter: výstupní složka %s: %s\n", volby.vystup->c_str(),
                 ec ? ec.message().c_str() : "není složka");
    return 1;
  }
  for (const auto& vstup : volby.vstupy) {
    try {
      vycisti(vstup, *volby.vystup, volby);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "deep-filter: %s\n", e.what());
      return 1;
    }
  }
  return 0;
}
