/*
 * Turns tones into words with predictable text and times, so what consumes a transcript can be
 * checked without a model. prepis() walks the whole frames, joins neighbouring loud ones into a
 * run, narrows it to its loud samples and measures the frequency there; each run feeds both the
 * text and the timed words. zProstredi() picks between this and an engine that fails.
 */
#include "speech/TestovaciMotor.h"

#include "platform/dsp/Vektory.h"
#include "speech/ChybaDiktatu.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tyrka {

namespace {

constexpr std::size_t kRamec = 1600;  // 100 ms at 16 kHz
constexpr float kZvuk = 0.02f;

}  // namespace

PrepisSCasy TestovaciMotor::prepis(const std::vector<float>& v) {
  if (selhava_) throw ChybaDiktatu("sherpa", 1, "testovací motor selhal");
  PrepisSCasy r;
  // An incomplete last frame is ignored, so 1599 samples give no word.
  const std::size_t ramcu = v.size() / kRamec;
  std::size_t i = 0;
  while (i < ramcu) {
    auto hlasity = [&](std::size_t k) {
      return std::sqrt(dsp::sumaCtvercu(v.data() + k * kRamec, kRamec) / static_cast<float>(kRamec)) > kZvuk;
    };
    if (!hlasity(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < ramcu && hlasity(j)) ++j;
    // The word spans its first to its last sample above the threshold; its frequency is taken between its
    // first and last zero crossing, so silence inside the frames changes neither.
    std::size_t prvni = i * kRamec, posledni = j * kRamec - 1;
    while (prvni < posledni && std::fabs(v[prvni]) <= kZvuk) ++prvni;
    while (posledni > prvni && std::fabs(v[posledni]) <= kZvuk) --posledni;
    std::size_t pruchodu = 0, prvniPruchod = 0, posledniPruchod = 0;
    for (std::size_t k = prvni + 1; k <= posledni; ++k) {
      // Zero counts as positive here, so touching it from above is no crossing.
      if ((v[k - 1] < 0.0f) == (v[k] < 0.0f)) continue;
      if (pruchodu++ == 0) prvniPruchod = k;
      posledniPruchod = k;
    }
    long f = 0;
    // Neighbouring crossings are half a cycle apart: crossings at samples 20, 40 and 60 make (3 -
    // 1) / 2 = 1 cycle in 40 samples, 0.0025 s, hence "tón400". Fewer than two give "tón0".
    if (pruchodu >= 2)
      f = std::lround(static_cast<double>(pruchodu - 1) / 2.0 /
                      (static_cast<double>(posledniPruchod - prvniPruchod) / 16000.0) / 10.0) * 10;
    SlovoSCasem s{"tón" + std::to_string(f), static_cast<double>(prvni) / 16000.0,
                  static_cast<double>(posledni + 1) / 16000.0};
    if (!r.text.empty()) r.text += ' ';
    r.text += s.slovo;
    r.slova.push_back(std::move(s));
    i = j;
  }
  return r;
}

std::shared_ptr<MotorZarizeni> TestovaciMotor::zProstredi() {
  const char* h = std::getenv("ZRM_TEST_MOTOR");
  if (!h) return nullptr;
  const std::string_view hodnota(h);
  if (hodnota == "tony") return std::make_shared<TestovaciMotor>(false);
  if (hodnota == "selhani") return std::make_shared<TestovaciMotor>(true);
  return nullptr;
}

}  // namespace tyrka
