#include "speech/ZivyPrepis.h"

namespace tyrka {

ZivyPrepis::ZivyPrepis(std::filesystem::path cil, std::filesystem::path nahravka)
    : cil_(std::move(cil)), nahravka_(std::move(nahravka)) {}

void ZivyPrepis::spust() {
  std::lock_guard z(zamek_);
  zaznam_.spusteno = true;
}

void ZivyPrepis::pridej(int stopa, double cas, const float* vzorky, int64_t pocet) {
  if (stopa < 0 || stopa > 1 || vzorky == nullptr || pocet < 1) return;
  std::lock_guard z(zamek_);
  zaznam_.vzorku[stopa] += pocet;
  zaznam_.konec_s[stopa] = cas + static_cast<double>(pocet) / 48000.0;
}

void ZivyPrepis::dokonci() {
  std::function<void()> konec;
  {
    std::lock_guard z(zamek_);
    if (zaznam_.dokonceno) return;
    zaznam_.dokonceno = true;
    konec = naKonec;
  }
  if (konec) konec();
}

ZivyPrepis::Zaznam ZivyPrepis::zaznam() const {
  std::lock_guard z(zamek_);
  return zaznam_;
}

}  // namespace tyrka
