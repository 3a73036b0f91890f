// The cleaning queue follows the owners' three steps: no item is queued once it takes none, a running job is
// interrupted through its watchdog, and the deadline wait answers without waiting for a job that ignores it.
#include "cleaning/CisteniFronta.h"
#include "cleaning/Hlidac.h"
#include "support/DocasnyDomov.h"
#include "support/ZkouskaVlastnika.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace tyrka {
namespace {

class ZkousenaCisteniFronta final : public test::ZkousenyVlastnik {
 public:
  ZkousenaCisteniFronta() {
    CisteniFronta::Zavislosti z;
    z.smiTed = [] { return true; };
    z.zapnuto = [] { return true; };
    z.maNastroj = [] { return true; };
    z.naHlavnim = [](std::function<void()> f) { f(); };
    z.koren = [this] { return domov_.cesta() / "koren"; };
    z.uloha = [this](const CisteniFronta::Polozka& p, CisteniZvuku::Hlidac& h) {
      std::function<void(const test::Zastaveno&)> prace;
      {
        std::lock_guard l(zamek_);
        prace = std::move(prace_[p.soubor]);
      }
      if (prace)
        prace([&h] {
          try {
            h.over();
            return false;
          } catch (const CisteniZvuku::Preruseno&) {
            return true;
          }
        });
    };
    fronta_ = std::make_unique<CisteniFronta>(std::move(z));
  }
  sys::VlastnikVlaken& vlastnik() override { return *fronta_; }
  bool pridej(std::function<void(const test::Zastaveno&)> prace) override {
    const auto polozka = CisteniFronta::Polozka::schuzka("/k/schuzky/" + std::to_string(++pocet_));
    {
      std::lock_guard l(zamek_);
      prace_[polozka.soubor] = std::move(prace);
    }
    fronta_->zarad(polozka, false);
    return fronta_->jeVeFronte(polozka);
  }

 private:
  test::DocasnyDomov domov_;
  std::mutex zamek_;
  std::map<std::filesystem::path, std::function<void(const test::Zastaveno&)>> prace_;
  int pocet_ = 0;
  std::unique_ptr<CisteniFronta> fronta_;  // last: ends first
};

const std::vector<test::PripadVlastnika> kVlastnici = {
    {"CisteniFronta", [] { return std::make_unique<ZkousenaCisteniFronta>(); }},
};

}  // namespace
}  // namespace tyrka

TYRKA_ZKOUSKA_VLASTNIKU(VlastnikCisteni, tyrka::kVlastnici);
