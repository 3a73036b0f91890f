// "--test-prevod-zvuku": synthetic captured buffers in seven formats through PrevodZvuku.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/ZvukovyBlok.h"
#include "platform/media/PrevodZvuku.h"
#include "selftest/Samotest.h"
#include "selftest/ZvukoveTesty.h"

namespace tyrka::samotest {

namespace {

struct Pripad {
  int frekvence;
  int kanaly;
  bool prokladany;
  bool cela;  // 16-bit signed integer
};

constexpr Pripad kPripady[] = {
    {48000, 1, false, false}, {48000, 2, true, false}, {48000, 3, true, false},  {96000, 1, false, false},
    {44100, 2, false, false}, {24000, 2, true, true},  {48000, 2, false, false},
};

media::ZvukovyBlok blokPripadu(const Pripad& p, int j, int n) {
  media::ZvukovyBlok b;
  b.format = p.cela ? media::FormatVzorku::int16 : media::FormatVzorku::float32;
  b.prokladany = p.prokladany;
  b.frekvence_hz = p.frekvence;
  b.kanaly = p.kanaly;
  b.snimku = n;
  b.cas = std::chrono::nanoseconds(static_cast<int64_t>(j) * n * 1'000'000'000LL / p.frekvence);
  const size_t bajtu = b.bajtuNaVzorek();
  const int signal = p.kanaly == 3 ? 2 : 0;
  if (p.prokladany) {
    b.roviny.emplace_back(static_cast<size_t>(n) * p.kanaly * bajtu);
  } else {
    for (int k = 0; k < p.kanaly; ++k) b.roviny.emplace_back(static_cast<size_t>(n) * bajtu);
  }
  for (int m = 0; m < n; ++m) {
    const int64_t t = static_cast<int64_t>(j) * n + m;
    for (int c = 0; c < p.kanaly; ++c) {
      const double hodnota =
          c == signal ? 0.5 * std::sin(static_cast<double>(t) * 2.0 * std::numbers::pi * 440.0 / p.frekvence) : 0.1;
      const size_t index = p.prokladany ? static_cast<size_t>(m) * p.kanaly + c : static_cast<size_t>(m);
      auto& rovina = b.roviny[p.prokladany ? 0 : static_cast<size_t>(c)];
      if (p.cela) {
        const int16_t s = static_cast<int16_t>(hodnota * 32767.0);  // cut toward zero
        std::memcpy(rovina.data() + index * 2, &s, 2);
      } else {
        const float f = static_cast<float>(hodnota);
        std::memcpy(rovina.data() + index * 4, &f, 4);
      }
    }
  }
  return b;
}

}  // namespace

int testPrevoduZvuku(const std::vector<std::string>& /*argumenty*/) {
  std::vector<std::string> radky;
  bool vseOk = true;
  for (const Pripad& p : kPripady) {
    PrevodZvuku prevod("test");
    const int n = p.frekvence / 100;
    int64_t celkem = 0;
    int64_t zmen = 0;
    float predchozi = 0.0f;
    for (int j = 0; j < 200; ++j) {
      const media::ZvukovyBlok vstup = blokPripadu(p, j, n);
      prevod.preved(vstup, [&](media::ZvukovyBlok ven) {
        if (ven.frekvence_hz != 48000 || ven.kanaly != 1 || ven.format != media::FormatVzorku::float32) return;
        celkem += ven.snimku;
        const float* x = ven.floaty(0);
        for (int64_t i = 0; i < ven.snimku; ++i) {
          if ((x[i] < 0.0f) != (predchozi < 0.0f)) ++zmen;
          predchozi = x[i];
        }
      });
    }
    const double delka = static_cast<double>(celkem) / 48000.0;
    const double ton = static_cast<double>(zmen) * 0.5 / std::max(delka, 0.001);
    const bool ok = std::fabs(delka - 2.0) < 0.05 && std::fabs(ton - 440.0) < 10.0;
    vseOk = vseOk && ok;
    char text[160];
    std::snprintf(text, sizeof text, "%d Hz %d kan. %s %s: délka %.3f s, tón %d Hz %s", p.frekvence, p.kanaly,
                  p.prokladany ? "prokl." : "odděl.", p.cela ? "int16" : "float", delka, static_cast<int>(ton),
                  ok ? "OK" : "CHYBA");
    radky.emplace_back(text);
  }
  radky.emplace_back(vseOk ? "VŠE OK" : "CHYBA");
  std::string vse;
  for (size_t i = 0; i < radky.size(); ++i) vse += (i ? "\n" : "") + radky[i];
  vypis(vse);
  return vseOk ? 0 : 1;
}

}  // namespace tyrka::samotest
