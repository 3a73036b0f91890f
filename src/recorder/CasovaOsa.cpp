/*
 * Keeps the wall-clock pauses of a recording as a total of finished ones plus the start of a
 * running one, under one mutex, and computes the recorded length from them. A pause joins the
 * total once pokracuj or ukonci closes it.
 */
#include "recorder/CasovaOsa.h"

#include <cmath>

namespace tyrka {

using std::chrono::nanoseconds;

namespace {
constexpr int64_t kNs = 1'000'000'000;
}

void CasovaOsa::zacni(Datum start) {
  std::lock_guard z(zamek_);
  start_ = start;
  pauzaOd_.reset();
  pauzaCelkem_ = 0;
}

void CasovaOsa::posunStart(Datum start) {
  std::lock_guard z(zamek_);
  start_ = start;
}

bool CasovaOsa::pozastav(Datum ted) {
  std::lock_guard z(zamek_);
  if (pauzaOd_) return false;
  pauzaOd_ = ted;
  return true;
}

bool CasovaOsa::pokracuj(Datum ted) {
  std::lock_guard z(zamek_);
  if (!pauzaOd_) return false;
  pauzaCelkem_ += std::chrono::duration<double>(ted - *pauzaOd_).count();
  pauzaOd_.reset();
  return true;
}

void CasovaOsa::ukonci(Datum ted) { (void)pokracuj(ted); }

CasovaOsa::Datum CasovaOsa::start() const {
  std::lock_guard z(zamek_);
  return start_;
}

std::optional<CasovaOsa::Datum> CasovaOsa::pauzaOd() const {
  std::lock_guard z(zamek_);
  return pauzaOd_;
}

double CasovaOsa::pauzaCelkem() const {
  std::lock_guard z(zamek_);
  return pauzaCelkem_;
}

int CasovaOsa::delka(Datum ted) const {
  std::lock_guard z(zamek_);
  double s = std::chrono::duration<double>(ted - start_).count() - pauzaCelkem_;
  // With a start at 0 s, 5 s of finished pauses and one running since 40 s, the length at 60 s is
  // 60 - 5 - 20 = 35.
  if (pauzaOd_) s -= std::chrono::duration<double>(ted - *pauzaOd_).count();
  return static_cast<int>(std::trunc(s));
}

int64_t CasovaOsa::doplnek(nanoseconds uplynulo, int64_t zapsano, int frekvence_hz) {
  // At 48000 Hz a 64-bit product would overflow after about 53 hours, hence 128 bits. Two seconds
  // with 95000 frames written lack 1000.
  const auto ocekavano = static_cast<int64_t>(static_cast<__int128>(uplynulo.count()) * frekvence_hz / kNs);
  return ocekavano - zapsano;
}

}  // namespace tyrka
