#pragma once
// The recorder's neighbours as a test plugs them in: a live transcript and a live cleaning that count what
// they are fed, and a cleaning queue that records what it is given.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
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

class FalesneCisteniZive final : public CisteniZiveNahravky {
 public:
  void pridej(int stopa, double, const float*, int64_t pocet) override {
    std::lock_guard z(zamek_);
    zaznam_.vzorku[stopa == 0 ? 0 : 1] += pocet;
  }
  void pridej(const media::ZvukovyBlok&, int stopa, std::chrono::nanoseconds) override {
    std::lock_guard z(zamek_);
    ++zaznam_.bloku[stopa == 0 ? 0 : 1];
  }
  void dokonci(const std::filesystem::path& slozka) override {
    std::lock_guard z(zamek_);
    zaznam_.dokonceno = slozka;
    zaznam_.metadataPriDokonceni = std::filesystem::exists(slozka / "metadata.json");
  }
  void zrus() override {
    std::lock_guard z(zamek_);
    zaznam_.zruseno = true;
  }

  struct Zaznam {
    std::optional<std::filesystem::path> dokonceno;  // the folder dokonci() was given
    bool metadataPriDokonceni = false;               // "metadata.json" existed when it was called
    bool zruseno = false;
    int64_t vzorku[2] = {0, 0};                      // samples per track handed as samples
    int64_t bloku[2] = {0, 0};                       // blocks per track handed as blocks
  };
  Zaznam zaznam() const {
    std::lock_guard z(zamek_);
    return zaznam_;
  }

 private:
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
  // The same with live cleaning of every meeting.
  Nahravac::Zavislosti zapojSCistenimZive(Nahravac::Zavislosti z) {
    z = zapoj(std::move(z));
    z.cisteniZive = [this](const std::filesystem::path&) -> std::shared_ptr<CisteniZiveNahravky> {
      auto c = std::make_shared<FalesneCisteniZive>();
      std::lock_guard l(zamek_);
      cisteni_.push_back(c);
      return c;
    };
    return z;
  }
  // The live cleanings started so far, in order.
  std::vector<std::shared_ptr<FalesneCisteniZive>> cisteni() const {
    std::lock_guard l(zamek_);
    return cisteni_;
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
  std::vector<std::shared_ptr<FalesneCisteniZive>> cisteni_;
};

}  // namespace tyrka::test
