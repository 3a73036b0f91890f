#include "SchuzkaFixtura.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisZvuku.h"
#include "support/MediaFixtury.h"
#include "support/Prikaz.h"

namespace fs = std::filesystem;

namespace tyrka::test {
namespace {

constexpr int kHz = 48000;
constexpr double kPerioda = 12.0;

std::vector<float> hlas(const fs::path& slozka, const std::string& nazev, const std::string& text) {
  const fs::path f = udelejRec(slozka, nazev, {.text = text, .delka_s = 5.0});
  auto v = media::nactiZvuk(f, {.frekvence_hz = kHz, .kanaly = 1});
  v.resize(static_cast<std::size_t>(5.0 * kHz), 0.0f);
  fs::remove(f);
  return v;
}

}  // namespace

Schuzka udelejSchuzku(const fs::path& slozka, double delka_s) {
  fs::create_directories(slozka);
  const auto a = hlas(slozka, ".a.wav", "Dobrý den, tady je klient. Posílám vám nabídku na nový projekt.");
  const auto b = hlas(slozka, ".b.wav", "Děkuji, nabídku jsem dostal a podívám se na ni zítra ráno.");
  Schuzka s{slozka, {}, {}};
  media::ZapisZvuku system(slozka / "system.m4a", {.bitovyTok_bps = 96000});
  media::ZapisZvuku mic(slozka / "mic.m4a", {.bitovyTok_bps = 96000});
  std::mt19937 gen(7);
  std::normal_distribution<float> sum(0.0f, 0.002f);
  const std::size_t perioda = static_cast<std::size_t>(kPerioda * kHz);
  const std::size_t zpozdeni = static_cast<std::size_t>(0.030 * kHz);
  const std::size_t celkem = static_cast<std::size_t>(delka_s * kHz);
  std::vector<float> sys(perioda), m(perioda);
  for (std::size_t od = 0; od < celkem; od += perioda) {
    const double t0 = static_cast<double>(od) / kHz;
    std::fill(sys.begin(), sys.end(), 0.0f);
    std::fill(m.begin(), m.end(), 0.0f);
    const std::size_t zacA = static_cast<std::size_t>(0.5 * kHz), zacB = static_cast<std::size_t>(6.5 * kHz);
    for (std::size_t i = 0; i < a.size(); ++i) {
      sys[zacA + i] = a[i];
      if (zacA + zpozdeni + i < perioda) m[zacA + zpozdeni + i] += 0.1f * a[i];
      m[zacB + i] += b[i];
    }
    for (float& x : m) x += sum(gen);
    const std::size_t n = std::min(perioda, celkem - od);
    system.zapis(std::span<const float>(sys.data(), n));
    mic.zapis(std::span<const float>(m.data(), n));
    s.mluviA.emplace_back(t0 + 0.5, std::min(t0 + 5.5, delka_s));
    if (t0 + 6.5 < delka_s) s.mluviB.emplace_back(t0 + 6.5, std::min(t0 + 11.5, delka_s));
  }
  system.dokonci();
  mic.dokonci();
  fs::copy_file(slozka / "mic.m4a", slozka / "smichano.m4a", fs::copy_options::overwrite_existing);
  std::ofstream(slozka / "metadata.json") << R"({"status": "completed"})";
  return s;
}

double urovenUseku(const fs::path& soubor, const std::vector<std::pair<double, double>>& useky) {
  const auto v = media::nactiZvuk(soubor, {.frekvence_hz = kHz, .kanaly = 1});
  double s = 0;
  std::size_t n = 0;
  for (const auto& [od, po] : useky) {
    const auto a = static_cast<std::size_t>((od + 0.2) * kHz), b = std::min(v.size(), static_cast<std::size_t>((po - 0.2) * kHz));
    for (std::size_t i = a; i < b; ++i) s += static_cast<double>(v[i]) * v[i];
    n += b > a ? b - a : 0;
  }
  return n == 0 ? -180.0 : 10.0 * std::log10(std::max(s / static_cast<double>(n), 1e-18));
}

std::string obsah(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

double ebur128(const fs::path& soubor) {
  const auto v = spustPrikaz(
      {"ffmpeg", "-hide_banner", "-nostats", "-i", soubor.string(), "-filter_complex", "ebur128", "-f", "null", "-"});
  const auto souhrn = v.chyby.rfind("Integrated loudness:");
  std::smatch m;
  const std::string zbytek = v.chyby.substr(souhrn == std::string::npos ? 0 : souhrn);
  if (!std::regex_search(zbytek, m, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) return 0;
  return std::stod(m[1]);
}

const std::regex& popisDvouStop() {
  static const std::regex r(
      "předzesílení mikrofon [+-][0-9]+\\.[0-9] dB, zvuk počítače [+-][0-9]+\\.[0-9] dB"
      "; repro→mikrofon [0-9]+ ms / [01]\\.[0-9]{3}, mikrofon→zvuk počítače [0-9]+ ms / [01]\\.[0-9]{3}"
      "; AEC (mikrofon|zvuk počítače|mikrofon \\+ zvuk počítače|nic)"
      "(; pojistka: (mikrofon|zvuk počítače) ztratil [0-9]+ % řeči(, [^;]+)*)*"
      "(; sluchátka|; reproduktor[^;]*|; přesah: [^;]*)?"
      "; hlasitost před srovnáním -?[0-9]+\\.[0-9] LUFS");
  return r;
}

}  // namespace tyrka::test
