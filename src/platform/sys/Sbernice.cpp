/*
 * Delivers named notices to handlers through a queue on the main thread. Recipients are looked up
 * when a notice is delivered, not when it is posted, and are called with the mutex released.
 * Queued notices share ownership of the bus state, while subscriptions refer to it weakly, so
 * either side may go first.
 */
#include "platform/sys/Sbernice.h"

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

namespace tyrka::sys {

struct Odber::Zaznam {
  std::weak_ptr<Sbernice::Stav> sbernice;
  std::string nazev;
  Sbernice::Obsluha obsluha;
  std::atomic<bool> aktivni{true};
};

struct Sbernice::Stav {
  std::mutex mutex;
  std::multimap<std::string, std::shared_ptr<Odber::Zaznam>> odbery;  // per name in subscription order

  // Several subscriptions can share a name, so the record's address decides which one goes.
  void odeber(const Odber::Zaznam* z) {
    std::lock_guard l(mutex);
    auto [od, po] = odbery.equal_range(z->nazev);
    for (auto it = od; it != po; ++it) {
      if (it->second.get() == z) {
        odbery.erase(it);
        return;
      }
    }
  }
};

void Odber::zrus() {
  if (!zaznam_) return;
  // Cleared before the removal, because a delivery in progress may already have copied this record
  // into its list.
  zaznam_->aktivni.store(false);
  if (auto s = zaznam_->sbernice.lock()) s->odeber(zaznam_.get());
  zaznam_.reset();
}

bool Odber::aktivni() const { return zaznam_ && zaznam_->aktivni.load(); }

Sbernice& Sbernice::sdilena() {
  static Sbernice s;
  return s;
}

Sbernice::Sbernice() : stav_(std::make_shared<Stav>()) {}
Sbernice::~Sbernice() = default;

void Sbernice::posli(std::string nazev, nlohmann::json data) {
  naHlavnimVlakne([stav = stav_, nazev = std::move(nazev), data = std::move(data)] {
    // Shared pointers keep the records alive during the calls; handlers can subscribe or
    // unsubscribe without deadlock or broken iterators.
    std::vector<std::shared_ptr<Odber::Zaznam>> prijemci;
    {
      std::lock_guard l(stav->mutex);
      auto [od, po] = stav->odbery.equal_range(nazev);
      for (auto it = od; it != po; ++it) prijemci.push_back(it->second);
    }
    for (const auto& z : prijemci) {
      // A handler may unsubscribe itself or others; those are skipped from then on.
      if (!z->aktivni.load()) continue;
      // One failing handler must not deprive the others of the notice.
      try {
        z->obsluha(data);
      } catch (const std::exception& e) {
        zapisDoLogu("Sbernice: obsluha oznámení " + nazev + " selhala: " + e.what());
      } catch (...) {
        zapisDoLogu("Sbernice: obsluha oznámení " + nazev + " selhala");
      }
    }
  });
}

Odber Sbernice::prihlas(std::string nazev, Obsluha obsluha) {
  auto z = std::make_shared<Odber::Zaznam>();
  z->sbernice = stav_;
  z->nazev = std::move(nazev);
  z->obsluha = std::move(obsluha);
  {
    std::lock_guard l(stav_->mutex);
    stav_->odbery.emplace(z->nazev, z);
  }
  return Odber(std::move(z));
}

}  // namespace tyrka::sys
