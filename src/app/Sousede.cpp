#include "app/Sousede.h"

#include <mutex>
#include <set>

#include "platform/sys/Log.h"

namespace tyrka {

namespace {

// Logs the first call of each entry point; every call goes to `zaznam`.
struct Zapisovac {
  std::function<void(std::string_view)> zaznam;
  std::set<std::string> zapsane;
  void operator()(std::string_view nazev) {
    if (zaznam) zaznam(nazev);
    if (zapsane.insert(std::string(nazev)).second)
      zapisDoLogu(std::string(nazev) + ": zatím není k dispozici");
  }
};

}  // namespace

Sousede Sousede::vychozi(std::function<void(std::string_view)> zaznam) {
  auto z = std::make_shared<Zapisovac>();
  z->zaznam = zaznam;
  auto nic = [z](const char* nazev) { return [z, nazev] { (*z)(nazev); }; };
  Sousede s;
  s.zaznam = std::move(zaznam);
  s.prejmenuj = [z] {
    (*z)("Prejmenovani.zkus");
    return false;
  };
  s.spustAktualizace = nic("Aktualizace.spust");
  s.nainstalujHlidace = nic("HlidacAktualizaci.nainstaluj");
  s.aktualizujTed = [z](std::function<void(const std::string&)>) { (*z)("Aktualizace.zkontrolujTed"); };
  return s;
}

}  // namespace tyrka
