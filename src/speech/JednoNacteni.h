#pragma once
// A value loaded once and then kept, shared by callers that arrive while it loads. A failed load is not
// remembered: every caller waiting for it gets its error, and the next call loads anew.

#include <functional>
#include <future>
#include <mutex>
#include <optional>

namespace tyrka::rec {

template <class T>
class JednoNacteni final {
 public:
  // The kept value, or the result of the load in progress, or of a new load by `nacti` in the calling
  // thread. Blocking; any thread. The load's exception reaches every caller that waited for it.
  T ziskej(const std::function<T()>& nacti) {
    std::shared_future<T> f;
    std::optional<std::promise<T>> moje;
    {
      std::lock_guard l(mutex_);
      if (hodnota_) return *hodnota_;
      if (nacitani_) {
        f = *nacitani_;
      } else {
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
        nacitani_.reset();
      }
      moje->set_value(v);
      return v;
    } catch (...) {
      {
        std::lock_guard l(mutex_);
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
  mutable std::mutex mutex_;
  std::optional<T> hodnota_;                       // guarded by mutex_
  std::optional<std::shared_future<T>> nacitani_;  // guarded by mutex_
};

}  // namespace tyrka::rec
