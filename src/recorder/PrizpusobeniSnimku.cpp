#include "recorder/PrizpusobeniSnimku.h"

#include "platform/capture/ZasobaSnimku.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tyrka {

namespace {

struct Oblast {
  int x = 0, y = 0, sirka = 0, vyska = 0;
};

Oblast oblastObsahu(int zw, int zh, int w, int h, Prizpusobeni jak) {
  switch (jak) {
    case Prizpusobeni::roztahnout:
      return {0, 0, w, h};
    case Prizpusobeni::bezMeritka:
      return {0, 0, std::min(zw, w), std::min(zh, h)};
    case Prizpusobeni::vejitSe: {
      const double meritko = std::min(double(w) / zw, double(h) / zh);
      const int cw = std::clamp(int(std::lround(zw * meritko)), 1, w);
      const int ch = std::clamp(int(std::lround(zh * meritko)), 1, h);
      return {(w - cw) / 2, (h - ch) / 2, cw, ch};
    }
  }
  return {0, 0, w, h};
}

// For each target coordinate: the two source neighbours and the weight of the second (0…256).
struct Vzorkovani {
  std::vector<int> a, b;
  std::vector<uint32_t> vaha;
};

Vzorkovani vzorkovani(int zdroj, int cil) {
  Vzorkovani v;
  v.a.resize(size_t(cil));
  v.b.resize(size_t(cil));
  v.vaha.resize(size_t(cil));
  const double krok = double(zdroj) / cil;
  for (int i = 0; i < cil; ++i) {
    double s = (i + 0.5) * krok - 0.5;
    s = std::clamp(s, 0.0, double(zdroj - 1));
    const int s0 = int(s);
    v.a[size_t(i)] = s0;
    v.b[size_t(i)] = std::min(s0 + 1, zdroj - 1);
    v.vaha[size_t(i)] = uint32_t(std::lround((s - s0) * 256.0));
  }
  return v;
}

void vyplnCernou(uint8_t* radek, int pixelu) {
  for (int i = 0; i < pixelu; ++i) {
    radek[i * 4 + 0] = 0;
    radek[i * 4 + 1] = 0;
    radek[i * 4 + 2] = 0;
    radek[i * 4 + 3] = 255;
  }
}

}  // namespace

media::SnimekVidea prizpusobSnimek(const media::SnimekVidea& snimek, int sirka, int vyska, Prizpusobeni jak,
                                   capture::ZasobaSnimku* zasoba) {
  if (!snimek.platny() || sirka < 1 || vyska < 1) return {};
  if (snimek.sirka == sirka && snimek.vyska == vyska) return snimek;

  const size_t radek = size_t(sirka) * 4;
  std::shared_ptr<std::vector<uint8_t>> pixely =
      zasoba ? zasoba->vezmi(radek * size_t(vyska)) : std::make_shared<std::vector<uint8_t>>(radek * size_t(vyska));
  uint8_t* cil = pixely->data();

  const Oblast o = oblastObsahu(snimek.sirka, snimek.vyska, sirka, vyska, jak);
  const uint8_t* zdroj = snimek.pixely->data();
  const size_t zradek = size_t(snimek.radek_bajtu);
  // Unscaled placement, or a content area of the picture's own size: rows are copied as they are.
  const bool meritko1 = jak == Prizpusobeni::bezMeritka || (o.sirka == snimek.sirka && o.vyska == snimek.vyska);
  const Vzorkovani sx = meritko1 ? Vzorkovani{} : vzorkovani(snimek.sirka, o.sirka);
  const Vzorkovani sy = meritko1 ? Vzorkovani{} : vzorkovani(snimek.vyska, o.vyska);

  for (int y = 0; y < vyska; ++y) {
    uint8_t* r = cil + size_t(y) * radek;
    if (y < o.y || y >= o.y + o.vyska) {
      vyplnCernou(r, sirka);
      continue;
    }
    vyplnCernou(r, o.x);
    vyplnCernou(r + size_t(o.x + o.sirka) * 4, sirka - o.x - o.sirka);
    uint8_t* ven = r + size_t(o.x) * 4;
    const int ty = y - o.y;
    if (meritko1) {
      std::memcpy(ven, zdroj + size_t(ty) * zradek, size_t(o.sirka) * 4);
      for (int x = 0; x < o.sirka; ++x) ven[x * 4 + 3] = 255;
      continue;
    }
    const uint8_t* r0 = zdroj + size_t(sy.a[size_t(ty)]) * zradek;
    const uint8_t* r1 = zdroj + size_t(sy.b[size_t(ty)]) * zradek;
    const uint32_t fy = sy.vaha[size_t(ty)];
    for (int x = 0; x < o.sirka; ++x) {
      const size_t a = size_t(sx.a[size_t(x)]) * 4, b = size_t(sx.b[size_t(x)]) * 4;
      const uint32_t fx = sx.vaha[size_t(x)];
      for (int k = 0; k < 3; ++k) {
        const uint32_t horni = r0[a + k] * (256 - fx) + r0[b + k] * fx;
        const uint32_t dolni = r1[a + k] * (256 - fx) + r1[b + k] * fx;
        ven[x * 4 + k] = uint8_t((horni * (256 - fy) + dolni * fy + (1u << 15)) >> 16);
      }
      ven[x * 4 + 3] = 255;
    }
  }

  media::SnimekVidea v;
  v.sirka = sirka;
  v.vyska = vyska;
  v.radek_bajtu = int(radek);
  v.pixely = std::move(pixely);
  v.cas = snimek.cas;
  return v;
}

}  // namespace tyrka
