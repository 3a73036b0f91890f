#pragma once
// A value loaded once and then kept, shared by callers that arrive while it loads. A failed load is
// remembered for a while: until `odstup` has passed on the given clock every caller gets the same error at
// once, without a new load (a model that cannot be fetched or loaded is not fetched again on every dictation);
// the first call after that loads anew.

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

namespace tyrka::rec {

template <class T>
class JednoNacteni final {
 public:
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;
  // How long a failed load answers for the next ones.
  static constexpr std::chrono::steady_clock::duration kOdstup = std::chrono::minutes(10);

  // `hodiny` empty: the steady clock.
  explicit JednoNacteni(std::chrono::steady_clock::duration odstup = kOdstup, Hodiny hodiny = {})
      : odstup_(odstup), hodiny_(std::move(hodiny)) {
    if (!hodiny_) hodiny_ = [] { return std::chrono::steady_clock::now(); };
  }

  // The kept value, or the result of the load in progress, or the remembered failure while it is fresh, or
  // the result of a new load by `nacti` in the calling thread. Blocking; any thread. The load's exception
  // reaches every caller that waited for it.
  T ziskej(const std::function<T()>& nacti) {
    std::shared_future<T> f;
    std::optional<std::promise<T>> moje;
    {
      std::lock_guard l(mutex_);
      if (hodnota_) return *hodnota_;
      if (nacitani_) {
        f = *nacitani_;
      } else {
        if (selhani_ && hodiny_() - kdySelhalo_ < odstup_) std::rethrow_exception(selhani_);
        moje.emplace();
        f = moje->get_future().share();
        nacitani_ = f;
      }
    }
    if (!moje) return f.get();
    try {
      T v = nacti();
      {
        std::lock_guard l(mutex_);
        hodnota_ = v;
        selhani_ = nullptr;
        nacitani_.reset();
      }
      moje->set_value(v);
      return v;
    } catch (...) {
      {
        std::lock_guard l(mutex_);
        selhani_ = std::current_exception();
        kdySelhalo_ = hodiny_();
        nacitani_.reset();
      }
      moje->set_exception(std::current_exception());
      throw;
    }
  }

  // The kept value, if the load succeeded; starts nothing. Any thread.
  std::optional<T> hotove() const {
    std::lock_guard l(mutex_);
    return hodnota_;
  }

 private:
  const std::chrono::steady_clock::duration odstup_;
  Hodiny hodiny_;
  mutable std::mutex mutex_;
  std::optional<T> hodnota_;                       // guarded by mutex_
  std::optional<std::shared_future<T>> nacitani_;  // guarded by mutex_
  std::exception_ptr selhani_;                     // the last failed load; guarded by mutex_
  std::chrono::steady_clock::time_point kdySelhalo_;  // guarded by mutex_
};

}  // namespace tyrka::rec
