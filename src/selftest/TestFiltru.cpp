#include "selftest/TestFiltru.h"

#include <exception>

#include "cleaning/Ctecka.h"
#include "cleaning/Filtr.h"
#include "cleaning/Pole.h"
#include "cleaning/Zapis.h"
#include "selftest/Samotest.h"

namespace tyrka::samotest {

int testFiltru(const std::vector<std::string>& argumenty) {
  if (argumenty.size() < 2) return 1;
  try {
    CisteniZvuku::Ctecka c(argumenty[0]);
    const int64_t n = c.delka();
    CisteniZvuku::Pole vzorky(n);
    c.cti(n, vzorky.p);
    auto filtr = CisteniZvuku::Filtr::rec();
    filtr.proved(vzorky.p, n);
    CisteniZvuku::Zapis z(argumenty[1], CisteniZvuku::Zapis::Typ::caf);
    z.zapis(vzorky.p, n);
    z.zavri();
    return 0;
  } catch (const std::exception& e) {
    vypis(std::string("CHYBA: ") + e.what());
    return 1;
  }
}

}  // namespace tyrka::samotest
