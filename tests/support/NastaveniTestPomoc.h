#pragma once
// A temporary home with a fresh settings store, log lines captured, and a way to wait for notices.

#include "platform/sys/Log.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka::test {

class ShellTest : public DocasnyDomovFixture {
 protected:
  void SetUp() override {
    sys::UlozisteNastaveni::nahradSdilene(nullptr);  // the next use opens the store in this home
    domov.zrusPromennou("ZRM_TYRKA_TOKEN_SOUBOR");
    sys::nastavLogSink([this](std::string_view r) {
      std::lock_guard l(logMutex_);
      log_.emplace_back(r.substr(21, r.size() - 22));  // without the time, the blank and the line feed
    });
  }
  void TearDown() override {
    sys::nastavLogSink(nullptr);
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
  }

  sys::UlozisteNastaveni& uloziste() { return sys::UlozisteNastaveni::sdilene(); }

  std::vector<std::string> logy() {
    std::lock_guard l(logMutex_);
    return log_;
  }

  // Every notice posted on the shared bus before this call from this thread has been delivered once
  // this returns (notices from one thread arrive in order).
  static void dorucPredchozi() {
    auto hotovo = std::make_shared<std::atomic<bool>>(false);
    auto odber = sys::Sbernice::sdilena().prihlas("test.zarazka", [hotovo](const nlohmann::json&) { *hotovo = true; });
    sys::Sbernice::sdilena().posli("test.zarazka");
    ASSERT_TRUE(pockejNa([&] { return hotovo->load(); }));
  }

 private:
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

// Counts notices of one name on the shared bus.
class PocitadloOznameni {
 public:
  explicit PocitadloOznameni(std::string nazev)
      : pocet_(std::make_shared<std::atomic<int>>(0)),
        odber_(sys::Sbernice::sdilena().prihlas(std::move(nazev), [p = pocet_](const nlohmann::json&) { ++*p; })) {}
  int pocet() const { return pocet_->load(); }

 private:
  std::shared_ptr<std::atomic<int>> pocet_;
  sys::Odber odber_;
};

}  // namespace tyrka::test
