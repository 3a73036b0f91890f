#include "platform/media/VyberKanalu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sys/Log.h"

namespace tyrka {

namespace {
int indexNejvetsiho(const std::vector<float>& hodnoty) {
  int nejlepsi = 0;
  for (int i = 1; i < static_cast<int>(hodnoty.size()); ++i) {
    if (hodnoty[i] > hodnoty[nejlepsi]) nejlepsi = i;  // the first of equal values wins
  }
  return nejlepsi;
}
}  // namespace

std::string VyberKanalu::db(const std::vector<float>& energie) {
  std::string text;
  for (size_t i = 0; i < energie.size(); ++i) {
    if (i > 0) text += " / ";
    char kus[32];
    std::snprintf(kus, sizeof kus, "%.0f dB", 10.0 * std::log10(std::max<double>(energie[i], 1e-12)));
    text += kus;
  }
  return text;
}

float VyberKanalu::energie(long long snimku, const std::function<float(long long)>& vzorek) {
  if (snimku <= 0) return 0.0f;
  float soucet = 0.0f;
  for (long long i = 0; i < snimku; i += 4) {
    const float x = vzorek(i);
    soucet += x * x;
  }
  return soucet / static_cast<float>(std::max<long long>(1, snimku / 4));
}

int VyberKanalu::vyber(int kanaly, double sekund, const std::function<float(int)>& energie) {
  if (kanaly < 2) {
    prumer_.clear();
    kanal_ = 0;
    return 0;
  }
  std::vector<float> nove(static_cast<size_t>(kanaly));
  for (int k = 0; k < kanaly; ++k) nove[static_cast<size_t>(k)] = energie(k);

  if (static_cast<int>(prumer_.size()) != kanaly) {
    prumer_ = std::move(nove);
    kanal_ = indexNejvetsiho(prumer_);
    zapisDoLogu(nazev_ + ": " + std::to_string(kanaly) + " kanály, beru kanál " + std::to_string(kanal_ + 1) + " (" +
                db(prumer_) + ")");
    return kanal_;
  }

  const float a = static_cast<float>(std::min(sekund / 3.0, 1.0));
  for (size_t i = 0; i < prumer_.size(); ++i) prumer_[i] += (nove[i] - prumer_[i]) * a;

  const int nejlepsi = indexNejvetsiho(prumer_);
  if (nejlepsi == kanal_) return kanal_;
  if (prumer_[static_cast<size_t>(nejlepsi)] > 2.0f * prumer_[static_cast<size_t>(kanal_)]) {
    kanal_ = nejlepsi;
    zapisDoLogu(nazev_ + ": přepínám na kanál " + std::to_string(kanal_ + 1) + " (" + db(prumer_) + ")");
  }
  return kanal_;
}

}  // namespace tyrka
