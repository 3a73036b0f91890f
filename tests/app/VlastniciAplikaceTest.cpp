// The application's own owners of threads follow the three-step stop: the meeting probes' queue.
#include "app/SondySchuzky.h"
#include "platform/sys/Vlakna.h"
#include "support/ZkouskaVlastnika.h"

#include <gtest/gtest.h>

#include <mutex>

namespace tyrka {
namespace {

// The work under test is the microphone question of a round; the queue's stop token is current there.
class ZkouseneSondy final : public test::ZkousenyVlastnik {
 public:
  ZkouseneSondy() {
    SondySchuzky::Otazky o;
    o.mikrofonPouzivan = [this] {
      std::function<void(const test::Zastaveno&)> prace;
      {
        std::lock_guard l(m_);
        prace = std::move(prace_);
        prace_ = nullptr;
      }
      const auto stop = sys::aktualniZastaveni();
      if (prace) prace([stop] { return stop.stop_requested(); });
      return false;
    };
    o.hovorovaAplikace = [] { return std::optional<std::string>(); };
    o.crmNahrava = [] { return false; };
    sondy_ = std::make_unique<SondySchuzky>(std::move(o));
  }
  sys::VlastnikVlaken& vlastnik() override { return *sondy_; }
  bool pridej(std::function<void(const test::Zastaveno&)> prace) override {
    {
      std::lock_guard l(m_);
      prace_ = std::move(prace);
    }
    sondy_->obnov();
    return true;
  }
  bool rekneOdmitnuti() const override { return false; }  // obnov() answers nothing

 private:
  std::mutex m_;
  std::function<void(const test::Zastaveno&)> prace_;
  std::unique_ptr<SondySchuzky> sondy_;
};

const std::vector<test::PripadVlastnika> kVlastnici = {
    {"SondySchuzky", [] { return std::make_unique<ZkouseneSondy>(); }},
};

}  // namespace
}  // namespace tyrka

TYRKA_ZKOUSKA_VLASTNIKU(VlastniciAplikace, tyrka::kVlastnici);
