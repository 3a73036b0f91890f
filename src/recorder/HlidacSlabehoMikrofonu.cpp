/*
 * Reduces sound blocks to distinct whole seconds, then weighs one side's recent seconds against
 * the other side's silence. mikrofon and system feed the lists and counters; zkontroluj and
 * chybiDruhaStrana trim a list and decide. A true answer also changes state, so asking twice gives
 * different results.
 */
#include "recorder/HlidacSlabehoMikrofonu.h"

#include <algorithm>
#include <cmath>

namespace tyrka {

namespace {

void pridejSekundu(std::vector<double>& sekundy, double s) {
  // Only the newest entry is compared, so blocks must come in time order for a second to count
  // once.
  if (sekundy.empty() || sekundy.back() != s) sekundy.push_back(s);
}

void zahodStarsi(std::vector<double>& sekundy, double hranice) {
  std::erase_if(sekundy, [hranice](double s) { return s < hranice; });
}

}  // namespace

HlidacSlabehoMikrofonu HlidacSlabehoMikrofonu::novy(double ted) {
  HlidacSlabehoMikrofonu h;
  h.posledniHlas = ted;
  h.posledniSystem = ted;
  return h;
}

void HlidacSlabehoMikrofonu::mikrofon(float rms, double cas) {
  const double s = std::floor(cas);
  if (rms >= kZvuk) pridejSekundu(sekundyMluveni, s);
  if (rms >= kHlas) {
    posledniHlas = cas;
    if (s != posledniSekundaHlasu) {
      posledniSekundaHlasu = s;
      ++sekundyHlasu;
    }
  }
}

void HlidacSlabehoMikrofonu::system(float rms, double cas) {
  const double s = std::floor(cas);
  if (rms >= kZvuk) {
    // The mark may lie in the future after chybiDruhaStrana; max keeps new sound from pulling it
    // back.
    posledniSystem = std::max(posledniSystem, cas);
    if (s != posledniSekundaKlienta) {
      posledniSekundaKlienta = s;
      ++sekundyKlienta;
    }
  }
  if (rms >= kHlas) pridejSekundu(sekundySystemu, s);
}

bool HlidacSlabehoMikrofonu::zkontroluj(double cas) {
  zahodStarsi(sekundySystemu, cas - kOkno_s);
  const double limit = sekundyHlasu < 5 ? 90.0 : 300.0;
  // The negated comparison also rejects a NaN time.
  if (!(cas - posledniHlas >= limit) || sekundySystemu.size() < 9) return false;
  posledniHlas = cas;
  posledniSystem = cas;
  sekundySystemu.clear();
  sekundyMluveni.clear();
  return true;
}

bool HlidacSlabehoMikrofonu::chybiDruhaStrana(double cas) {
  zahodStarsi(sekundyMluveni, cas - kOkno_s);
  const double limit = sekundyKlienta < 5 ? 90.0 : 300.0;
  if (!(cas - posledniSystem >= limit) || sekundyMluveni.size() < 20) return false;
  // With limit 90 the mark becomes cas + 210, so 90 more silent seconds end at cas + 300.
  posledniSystem = cas + 300.0 - limit;
  return true;
}

void HlidacSlabehoMikrofonu::vynuluj(double ted) {
  posledniHlas = ted;
  posledniSystem = ted;
  sekundySystemu.clear();
  sekundyMluveni.clear();
}

float rmsVzorku(const float* vzorky, int64_t pocet) {
  if (!vzorky || pocet <= 0) return 0.0f;
  double soucet = 0;
  // 4096 samples give 1024 squares, divided by 1024 below.
  for (int64_t i = 0; i < pocet; i += 4) soucet += static_cast<double>(vzorky[i]) * vzorky[i];
  return static_cast<float>(std::sqrt(soucet / static_cast<double>(std::max<int64_t>(1, pocet / 4))));
}

}  // namespace tyrka
