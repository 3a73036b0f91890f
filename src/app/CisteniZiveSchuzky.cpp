#include "app/CisteniZiveSchuzky.h"

#include <chrono>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Cas.h"
#include "cleaning/CisteniFronta.h"
#include "platform/sys/Log.h"

namespace tyrka {

namespace fs = std::filesystem;

CisteniZiveSchuzky::CisteniZiveSchuzky(std::shared_ptr<CisteniZive> cisteni,
                                       std::function<void(const fs::path&)> zaradCisteni)
    : cisteni_(std::move(cisteni)), zaradCisteni_(std::move(zaradCisteni)) {}

void CisteniZiveSchuzky::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  cisteni_->pridej(stopa, cas, vzorky, pocet);
}

void CisteniZiveSchuzky::pridej(const media::ZvukovyBlok& blok, int stopa, std::chrono::nanoseconds od) {
  cisteni_->pridej(blok, stopa, od);
}

void CisteniZiveSchuzky::dokonci(const fs::path& slozka) {
  if (dokoncuje_.exchange(true)) return;
  cisteni_->dokonci(slozka / "smichano.m4a", [this, slozka](std::optional<CisteniZive::Vysledek> v) {
    if (v) {
      ulozVysledek(slozka, *v);
    } else if (zaradCisteni_) {
      zaradCisteni_(slozka);  // switched off, cancelled or failed: the queue cleans the whole meeting
    }
    dobehlo_ = true;
  });
}

void CisteniZiveSchuzky::zrus() {
  cisteni_->zrus();
  if (!dokoncuje_.exchange(true)) dobehlo_ = true;
}

void CisteniZiveSchuzky::ulozVysledek(const fs::path& slozka, const CisteniZive::Vysledek& v) {
  nlohmann::json klice = {{"cisteni", 1},
                          {"cisteni_cas", casIso(std::chrono::system_clock::now())},
                          {"cisteni_popis", v.popis},
                          {"cisteni_trvani", static_cast<int64_t>(v.trvaniPoStopce)},
                          {"cisteni_zive", true}};
  // The transcript of the cleaned blocks serves the upload as the meeting's transcript; a piece that failed
  // leaves it to the upload's own transcription.
  if (v.prepis) {
    klice["prepis_lokalni"] = *v.prepis;
    klice["prepis_vycisteny"] = true;
  }
  CisteniFronta::doplnMeta(slozka, klice);
}

}  // namespace tyrka
