#pragma once
// Named notices inside the program ("cz.zubrovnik.tyrka.prihlaseni", …): anyone posts a notice
// with optional JSON data from any thread; subscribers receive it on the main thread.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace tyrka::sys {

class Sbernice;

// A subscription; destroying it (or calling zrus) unsubscribes. Move-only.
// Unsubscribing on the main thread guarantees the handler is not called again, not even for
// notices already posted. From another thread, a call that has already started may finish.
class Odber final {
 public:
  Odber() = default;
  ~Odber() { zrus(); }
  Odber(Odber&& o) noexcept = default;
  Odber& operator=(Odber&& o) noexcept {
    if (this != &o) {
      zrus();
      zaznam_ = std::move(o.zaznam_);
    }
    return *this;
  }
  Odber(const Odber&) = delete;
  Odber& operator=(const Odber&) = delete;

  // Any thread.
  void zrus();
  // True until unsubscribed. Any thread.
  bool aktivni() const;

  struct Zaznam;

 private:
  friend class Sbernice;
  explicit Odber(std::shared_ptr<Zaznam> z) : zaznam_(std::move(z)) {}
  std::shared_ptr<Zaznam> zaznam_;
};

class Sbernice final {
 public:
  using Obsluha = std::function<void(const nlohmann::json& data)>;

  // The program's bus. Any thread.
  static Sbernice& sdilena();

  // A separate bus (tests). Subscriptions may outlive it safely.
  Sbernice();
  ~Sbernice();
  Sbernice(const Sbernice&) = delete;
  Sbernice& operator=(const Sbernice&) = delete;

  // Queues the notice for delivery on the main thread; returns at once, also on the main
  // thread (the handlers then run later, never inside this call). Notices posted from one
  // thread arrive in the order posted. Every handler subscribed to the name when the notice
  // is delivered is called, in the order of subscription. Any thread.
  void posli(std::string nazev, nlohmann::json data = {});

  // Subscribes to notices of the name. Keep the result: dropping it unsubscribes. Any thread.
  [[nodiscard]] Odber prihlas(std::string nazev, Obsluha obsluha);

  struct Stav;

 private:
  std::shared_ptr<Stav> stav_;
};

}  // namespace tyrka::sys
