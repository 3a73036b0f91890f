#include "cleaning/CisteniFronta.h"

#include <mutex>

namespace tyrka {

namespace {
struct Zaznam {
  std::mutex zamek;
  std::vector<CisteniFronta::Zadost> zadosti;
};
// Never destroyed: background makers may still queue while the process exits.
Zaznam& zaznam() {
  static auto* z = new Zaznam;
  return *z;
}
}  // namespace

void CisteniFronta::zarad(const Polozka& polozka, bool prednost) {
  auto& z = zaznam();
  std::lock_guard lock(z.zamek);
  z.zadosti.push_back({polozka, prednost});
}

std::vector<CisteniFronta::Zadost> CisteniFronta::zadosti() {
  auto& z = zaznam();
  std::lock_guard lock(z.zamek);
  return z.zadosti;
}

void CisteniFronta::vymazZadosti() {
  auto& z = zaznam();
  std::lock_guard lock(z.zamek);
  z.zadosti.clear();
}

}  // namespace tyrka
