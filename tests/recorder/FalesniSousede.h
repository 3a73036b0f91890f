#pragma once
// The recorder's neighbours as a test plugs them in: a live transcript that counts what it is fed, and a
// cleaning queue that records what it is given.

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "recorder/Nahravac.h"

namespace tyrka::test {

class FalesnyZivyPrepis final : public ZivyPrepisNahravky {
 public:
  explicit FalesnyZivyPrepis(ZacatekZivehoPrepisu zacatek) : zacatek_(std::move(zacatek)) {}

  void pridej(int stopa, double, const float*, int64_t pocet) override {
    std::lock_guard z(zamek_);
    zaznam_.vzorku[stopa == 0 ? 0 : 1] += pocet;
  }
  void dokonci() override {
    std::lock_guard z(zamek_);
    zaznam_.dokonceno = true;
  }

  struct Zaznam {
    bool dokonceno = false;
    int64_t vzorku[2] = {0, 0};  // per track: 0 the microphone, 1 the computer's sound
  };
  Zaznam zaznam() const {
    std::lock_guard z(zamek_);
    return zaznam_;
  }
  const ZacatekZivehoPrepisu& zacatek() const { return zacatek_; }
  const std::filesystem::path& cil() const { return zacatek_.cil; }

 private:
  const ZacatekZivehoPrepisu zacatek_;
  mutable std::mutex zamek_;
  Zaznam zaznam_;  // guarded by zamek_
};

class FalesniSousede final {
 public:
  struct Zadost {
    std::filesystem::path slozka;
    bool prednost = false;
    bool operator==(const Zadost&) const = default;
  };

  // `z` with the live transcript and the cleaning queue of this object (which must outlive the recorder).
  Nahravac::Zavislosti zapoj(Nahravac::Zavislosti z) {
    z.zivyPrepis = [this](const ZacatekZivehoPrepisu& zacatek) -> std::shared_ptr<ZivyPrepisNahravky> {
      auto p = std::make_shared<FalesnyZivyPrepis>(zacatek);
      std::lock_guard l(zamek_);
      prepisy_.push_back(p);
      return p;
    };
    z.zaradCisteni = [this](const std::filesystem::path& slozka, bool prednost) {
      std::lock_guard l(zamek_);
      zadosti_.push_back({slozka, prednost});
    };
    return z;
  }

  // Every folder queued for cleaning, in call order.
  std::vector<Zadost> zadosti() const {
    std::lock_guard l(zamek_);
    return zadosti_;
  }
  // The live transcripts started so far, in order.
  std::vector<std::shared_ptr<FalesnyZivyPrepis>> prepisy() const {
    std::lock_guard l(zamek_);
    return prepisy_;
  }
  // The recorder's current live transcript as this object made it; nullptr when there is none.
  static std::shared_ptr<FalesnyZivyPrepis> zivy(const Nahravac& n) {
    return std::dynamic_pointer_cast<FalesnyZivyPrepis>(n.zivy());
  }

 private:
  mutable std::mutex zamek_;
  std::vector<Zadost> zadosti_;
  std::vector<std::shared_ptr<FalesnyZivyPrepis>> prepisy_;
};

}  // namespace tyrka::test
