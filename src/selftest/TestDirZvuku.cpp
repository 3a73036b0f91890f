// "--test-diry-zvuku": a 2 s hole in the timeline comes out of the converter as silence of full length
// (stereo 48 kHz, mono 24 kHz, and raw stereo blocks with the silence filler), and an overlap is trimmed.

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/media/CteckaZvuku.h"
#include "platform/media/ZapisFilmu.h"
#include "platform/media/ZvukovyBlok.h"
#include "platform/sys/DocasnaSlozka.h"
#include "platform/media/PrevodZvuku.h"
#include "selftest/Samotest.h"
#include "selftest/ZvukoveTesty.h"

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;

constexpr int kKusu = 220;
constexpr double kOcekavanaDelka = 22.0;

bool vDire(int i) { return i >= 100 && i <= 119; }

// A float32 planar block of `kanaly` channels at `frekvence`, starting at `t` s, filled with the 440 Hz test
// tone (amplitude 0.3, the same on every channel, continuous across pieces).
media::ZvukovyBlok kus(int frekvence, int kanaly, int desetiny, int64_t snimku) {
  media::ZvukovyBlok b;
  b.format = media::FormatVzorku::float32;
  b.prokladany = false;
  b.frekvence_hz = frekvence;
  b.kanaly = kanaly;
  b.snimku = snimku;
  b.cas = nanoseconds(static_cast<int64_t>(desetiny) * 100'000'000LL);
  const int64_t prvni = static_cast<int64_t>(frekvence) * desetiny / 10;  // ⌊rate · t⌋
  std::vector<float> x(static_cast<size_t>(snimku));
  for (int64_t j = 0; j < snimku; ++j) {
    x[static_cast<size_t>(j)] = static_cast<float>(
        std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(j + prvni) / frekvence) * 0.3);
  }
  for (int k = 0; k < kanaly; ++k) {
    b.roviny.emplace_back(x.size() * sizeof(float));
    std::memcpy(b.roviny.back().data(), x.data(), x.size() * sizeof(float));
  }
  return b;
}

using Vstup = media::ZapisFilmu::VstupZvuku;

// Waits (1 ms polls) until the input takes more data; false when the writer stopped writing.
bool pockejNaVstup(const media::ZapisFilmu& w, const Vstup& vstup) {
  while (!vstup.pripravenNaData()) {
    if (w.stav() != media::StavZapisu::zapisuje) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Writes a QuickTime movie with one AAC track (10 s fragments) fed by `krmeni`; the file when completed.
std::optional<fs::path> zapis(const fs::path& slozka, const std::string& jmeno, int kanaly,
                              const std::function<void(media::ZapisFilmu&, Vstup&)>& krmeni) {
  const fs::path soubor = slozka / jmeno;
  std::error_code chyba;
  fs::remove(soubor, chyba);
  media::VolbyZapisuFilmu volby;
  volby.kontejner = media::KontejnerFilmu::quickTime;
  volby.fragment = std::chrono::milliseconds(10000);
  media::ZapisFilmu w(soubor, volby);
  media::VolbyZvukoveStopy stopa;
  stopa.frekvence_hz = 48000;
  stopa.kanaly = kanaly;
  stopa.bitovyTok_bps = 64000;
  Vstup* vstup = w.pridejZvuk(stopa);
  if (!vstup || !w.zacni()) return std::nullopt;
  w.zacniRelaci(nanoseconds(0));
  krmeni(w, *vstup);
  vstup->oznacHotovo();
  if (!w.dokonci() || w.stav() != media::StavZapisu::dokonceno) {
    std::fprintf(stderr, "%s: %s\n", jmeno.c_str(), (w.chyba() ? w.chyba()->text() : std::string("?")).c_str());
    return std::nullopt;
  }
  return soubor;
}

struct Namereno {
  double delka = 0;
  std::vector<float> urovne;
};

Namereno zmer(const fs::path& soubor, const std::vector<double>& casy) {
  Namereno n;
  std::vector<float> x;
  try {
    media::VolbyCteniZvuku v;
    v.stopa = 0;
    v.frekvence_hz = 48000;
    v.kanaly = 1;
    x = media::nactiZvuk(soubor, v);
  } catch (const std::exception&) {
    return n;
  }
  n.delka = static_cast<double>(x.size()) / 48000.0;
  for (double t : casy) {
    const int64_t od = std::max<int64_t>(0, static_cast<int64_t>(std::floor((t - 0.2) * 48000)));
    const int64_t po = std::min<int64_t>(static_cast<int64_t>(x.size()), static_cast<int64_t>(std::floor((t + 0.2) * 48000)));
    double soucet = 0;
    for (int64_t i = od; i < po; ++i) soucet += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    n.urovne.push_back(po > od ? static_cast<float>(std::sqrt(soucet / static_cast<double>(po - od))) : 0.0f);
  }
  return n;
}

// The shortest text that reads back as the same 32-bit float ("0.21213204", "0.0", "1e-05").
std::string kratce(float v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  std::string s(text, r.ptr);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

bool kontrola(const std::string& popisek, const std::optional<fs::path>& soubor) {
  if (!soubor) {
    vypis(popisek + ": zápis selhal CHYBA");
    return false;
  }
  const Namereno n = zmer(*soubor, {5, 11, 15, 21});
  const bool ok = std::fabs(n.delka - kOcekavanaDelka) < 0.1 && n.urovne.size() == 4 && n.urovne[0] > 0.1f &&
                  n.urovne[1] < 0.001f && n.urovne[2] > 0.1f && n.urovne[3] > 0.1f;
  auto uroven = [&](size_t i) { return i < n.urovne.size() ? kratce(n.urovne[i]) : std::string("0.0"); };
  char delka[32];
  std::snprintf(delka, sizeof delka, "%.2f", n.delka);
  vypis(popisek + ": délka " + delka + " s (má být 22.0), hlasitost 5 s " + uroven(0) + ", díra 11 s " + uroven(1) +
        ", 15 s " + uroven(2) + ", 21 s " + uroven(3) + " " + (ok ? "OK" : "CHYBA"));
  return ok;
}

}  // namespace

bool samotestDirZvuku(const fs::path& slozka) {
  bool vseOk = true;

  // The converter over a hole, for two input formats.
  const struct {
    int frekvence;
    int kanaly;
  } radky[] = {{48000, 2}, {24000, 1}};
  for (const auto& r : radky) {
    PrevodZvuku prevod("test");
    const std::string popisek = "převod " + std::to_string(r.frekvence) + " Hz " + std::to_string(r.kanaly) + " kan.";
    const auto soubor = zapis(slozka, "diry-" + std::to_string(r.frekvence) + ".mov", 1,
                              [&](media::ZapisFilmu& w, Vstup& vstup) {
                                for (int i = 0; i < kKusu; ++i) {
                                  if (vDire(i)) continue;
                                  if (!pockejNaVstup(w, vstup)) return;
                                  prevod.preved(kus(r.frekvence, r.kanaly, i, r.frekvence / 10),
                                                [&](media::ZvukovyBlok ven) {
                                                  if (pockejNaVstup(w, vstup)) vstup.pripoj(ven);
                                                });
                                }
                              });
    vseOk = kontrola(popisek, soubor) && vseOk;
  }

  // An overlap of 0.2 s is trimmed from the second piece.
  {
    PrevodZvuku prevod("test");
    int64_t soucet = 0;
    auto secti = [&](media::ZvukovyBlok ven) { soucet += ven.snimku; };
    prevod.preved(kus(48000, 1, 0, 48000), secti);
    prevod.preved(kus(48000, 1, 8, 48000), secti);
    const bool ok = soucet == 86400;
    vypis("překryv: " + std::to_string(soucet) + " vzorků " + (ok ? "OK" : "CHYBA"));
    vseOk = vseOk && ok;
  }

  // Raw stereo blocks as the system-audio track takes them, holes closed by the silence filler. The track
  // has the blocks' own two channels: the writer takes blocks of its track's format only.
  {
    const auto soubor = zapis(slozka, "diry-system.mov", 2, [&](media::ZapisFilmu& w, Vstup& vstup) {
      std::optional<nanoseconds> predchozi;
      for (int i = 0; i < kKusu; ++i) {
        if (vDire(i)) continue;
        if (!pockejNaVstup(w, vstup)) return;
        const media::ZvukovyBlok blok = kus(48000, 2, i, 4800);
        if (predchozi) {
          const nanoseconds od = *predchozi + nanoseconds(4800LL * 1'000'000'000LL / 48000);
          PrevodZvuku::tichoDoDiry(blok, od, [&](media::ZvukovyBlok ticho) {
            if (pockejNaVstup(w, vstup)) vstup.pripoj(ticho);
          });
        }
        if (pockejNaVstup(w, vstup)) vstup.pripoj(blok);
        predchozi = blok.cas;
      }
    });
    vseOk = kontrola("system.m4a stereo", soubor) && vseOk;
  }

  vypis(vseOk ? "VŠE OK" : "CHYBA");
  return vseOk;
}

int testDirZvuku(const std::vector<std::string>& argumenty) {
  fs::path slozka;
  if (!argumenty.empty()) {
    slozka = argumenty[0];
  } else {
    try {
      slozka = sys::docasnaSlozka();
    } catch (const std::exception& e) {
      vypis(std::string("CHYBA: ") + e.what());
      return 1;
    }
  }
  return samotestDirZvuku(slozka) ? 0 : 1;
}

}  // namespace tyrka::samotest
