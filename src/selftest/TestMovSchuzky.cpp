// "--test-mov-schuzky": the meeting movie writer fed 25 s of synthetic sound faster than real time, with a
// one-second hole in the microphone; a copy of the growing movie is read as a crash would leave it.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/media/InfoMedia.h"
#include "platform/media/ZvukovyBlok.h"
#include "recorder/ZapisSchuzky.h"
#include "selftest/Samotest.h"
#include "selftest/ZvukoveTesty.h"

namespace tyrka::samotest {

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kBlok = 4800;

std::string formatuj(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}
}  // namespace

int testMovSchuzky(const std::vector<std::string>& argumenty) {
  if (argumenty.empty()) return 1;
  const fs::path slozka = argumenty[0];
  std::error_code chyba;
  fs::create_directories(slozka, chyba);

  std::vector<std::string> radky;
  bool vseProslo = true;
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
  ZapisSchuzky zapis(slozka / "schuzka.mov", t0);

  std::vector<float> system(kBlok);
  std::vector<float> mikrofon(kBlok);
  for (int b = 0; b < 250; ++b) {
    // The sound goes in many times faster than real time: give the encoder time to keep up (bounded), as a
    // real source's pace would, so a dropped block means a fault, not a slow machine.
    for (int cekani = 0; cekani < 5000 && !zapis.pripraven() && !zapis.selhal(); ++cekani) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int64_t s = static_cast<int64_t>(kBlok) * b;
    for (int i = 0; i < kBlok; ++i) {
      const double t = static_cast<double>(s + i) / kRate;
      system[static_cast<size_t>(i)] = static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
      mikrofon[static_cast<size_t>(i)] = static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * 220.0 * t));
    }
    media::ZvukovyBlok blok =
        media::ZvukovyBlok::monoFloat(system, kRate, t0 + std::chrono::nanoseconds(s * 1'000'000'000LL / kRate));
    blok.prokladany = false;
    zapis.system(blok);
    if (b < 120 || b > 129) zapis.mikrofon(static_cast<double>(s) / kRate, mikrofon.data(), kBlok);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));

    if (b == 199) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const fs::path kopie = slozka / "po-padu.mov";
      fs::remove(kopie, chyba);
      fs::copy_file(zapis.url(), kopie, chyba);
      const double d1 = spustAPockej([&] { return media::delkaSouboru(kopie).value_or(0.0); });
      overDoSeznamu(d1 >= 10.0, "A: rozepsaný soubor jde přečíst, " + formatuj("%.1f", d1) + " s", radky, vseProslo);
    }
  }

  const bool hotovo = spustAPockej([&] { return zapis.dokonci(); });
  struct Mereni {
    double delka = 0;
    int stop = 0;
  };
  const Mereni m = spustAPockej([&] {
    Mereni v;
    try {
      const media::InfoSouboru info = media::zjistiInfo(zapis.url());
      v.stop = static_cast<int>(info.zvukoveStopy().size());
    } catch (const std::exception&) {
    }
    v.delka = media::delkaSouboru(zapis.url()).value_or(0.0);
    return v;
  });
  overDoSeznamu(hotovo, "B: dokonci() = celý soubor (zahozeno " + std::to_string(zapis.zahozeno()) + ")", radky,
                vseProslo);
  overDoSeznamu(m.stop == 2 && std::fabs(m.delka - 25.0) < 0.6,
                "B: " + std::to_string(m.stop) + " zvukové stopy, " + formatuj("%.2f", m.delka) + " s", radky, vseProslo);

  std::string vse;
  for (size_t i = 0; i < radky.size(); ++i) vse += (i ? "\n" : "") + radky[i];
  vypis(vse);
  return vseProslo ? 0 : 1;
}

}  // namespace tyrka::samotest
